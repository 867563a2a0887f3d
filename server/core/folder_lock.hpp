#pragma once
// Holds the data folder for this process only. A second quavel-server on the
// same folder would find the first one's unfinished files and remove them as
// leftovers, so it is refused at start instead.
#include <filesystem>

namespace quavel::server {

class FolderLock {
public:
    // Throws std::runtime_error when another process holds the folder.
    explicit FolderLock(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    int fd_ = -1;
};

} // namespace quavel::server
