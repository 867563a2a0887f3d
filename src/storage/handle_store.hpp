#pragma once
// The Handle store "quavel-fs": the remembered local file (its path), the
// record of its name and path, and the private copy of the image kept when no
// file can be written directly. The two small entries live in the Local
// settings store as JSON; the private copy is a file of its own in the
// program's data folder, since a ledger image does not belong in a settings
// table.
#include "storage/bytes.hpp"

#include <optional>
#include <span>
#include <string>

namespace quavel::platform {
class KeyValueStore;
}

namespace quavel::storage {

class FileSystem;

struct LocalFileInfo {
    std::string fileName;
    std::string path;
    bool operator==(const LocalFileInfo&) const = default;
};

class HandleStore {
public:
    // `privateFolder` holds the private copy (created 0700 on first write).
    HandleStore(platform::KeyValueStore& settings, FileSystem& files, std::string privateFolder);

    // Entries in the settings store (call on the interface thread).
    std::optional<std::string> readHandle() const; // the remembered file's path
    void writeHandle(const std::string& path);
    std::optional<LocalFileInfo> readInfo() const;
    void writeInfo(const LocalFileInfo& info);

    // The private copy (blocking; call off the interface thread).
    std::optional<Bytes> readBytes() const;
    void writeBytes(std::span<const std::uint8_t> bytes);

    // Forgets all three entries; failures are ignored.
    void clear() noexcept;

    const std::string& privateFolder() const { return folder_; }

    static constexpr const char* kHandleKey = "quavel-fs:handles:local-file";
    static constexpr const char* kInfoKey = "quavel-fs:handles:local-file-info";
    static constexpr const char* kBytesFileName = "local-file-bytes";

private:
    std::string bytesPath() const;

    platform::KeyValueStore& settings_;
    FileSystem& files_;
    std::string folder_;
};

} // namespace quavel::storage
