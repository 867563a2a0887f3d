/*
 * Takes an exclusive, non-blocking flock on "server.lock" in the data folder and keeps the
 * descriptor open for the object's lifetime; closing it releases the lock.
 */
#include "core/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace quavel::server {

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const auto file = folder / "server.lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + file.string());
    // Released by the system when the process ends, however it ends.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close() can change it. EWOULDBLOCK means another process holds the
        // lock.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK)
            throw std::runtime_error("the data folder " + folder.string() + " is in use by another quavel-server");
        throw std::system_error(error, std::generic_category(), "lock " + file.string());
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace quavel::server
