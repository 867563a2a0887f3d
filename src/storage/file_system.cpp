/*
 * Carries out the POSIX file steps behind FileSystem and builds replaceFileAtomically from them,
 * calling only through the FileSystem interface so a substituted implementation can fail any
 * single step. A save resolves the real target, creates a hidden temporary file beside it, writes,
 * syncs and closes it, renames it over the target, then syncs the folder. Temporary names follow
 * one pattern that isTemporaryNameFor recognises, and FolderLock keeps saves (shared) and
 * clean-ups (exclusive, non-blocking) apart.
 */
#include "storage/file_system.hpp"

#include "storage/storage_error.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quavel::storage {

namespace {

std::string systemError(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Closes a descriptor on every path out of a scope unless handed back.
class FdGuard {
public:
    // Closes the temporary file's descriptor if a write or sync throws; close errors in the
    // destructor are swallowed because an exception leaving a destructor would end the program.
    FdGuard(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            try {
                fs_.closeFile(fd_);
            } catch (...) {
            }
        }
    }
    // Disarms the guard, so a closeFile that throws is not followed by a second close of the same
    // descriptor.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    FileSystem& fs_;
    int fd_;
};

constexpr std::size_t kTemporarySuffixLength = 6; // mkstemp's "XXXXXX"

bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

bool isTemporaryNameFor(std::string_view name, std::string_view baseName) {
    // The name must be exactly "." + baseName + "." + six characters: for "ledger" that is 14
    // characters, such as ".ledger.a1B2c3". An empty baseName never matches.
    if (baseName.empty() || name.size() != baseName.size() + 2 + kTemporarySuffixLength) return false;
    if (name.front() != '.' || name.substr(1, baseName.size()) != baseName || name[baseName.size() + 1] != '.')
        return false;
    const auto suffix = name.substr(name.size() - kTemporarySuffixLength);
    return std::all_of(suffix.begin(), suffix.end(), isAsciiLetterOrDigit);
}

std::string saveTargetOf(const std::string& path) {
    std::error_code ec;
    // weakly_canonical makes the path absolute and resolves links in the part that exists; on any
    // error the path is used as given.
    std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (ec || target.empty()) return path;
    return target.string();
}

FolderLock::FolderLock(const std::string& folder, Kind kind) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A save waits while a clean-up holds the lock; a clean-up asks without waiting and is left
    // not held if any save holds it. flock is retried after a signal interruption.
    const int operation = kind == Kind::Save ? LOCK_SH : LOCK_EX | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    // fd_ stays -1, so held() reports false and the destructor has nothing to close; the
    // descriptor is closed here instead.
    if (rc != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_); // closing the folder releases the lock
}

int PosixFileSystem::createTemporary(const std::string& folder, const std::string& baseName, unsigned mode,
                                     std::string& tempPath) {
    // The name isTemporaryNameFor recognises.
    std::string pattern = folder + "/." + baseName + "." + std::string(kTemporarySuffixLength, 'X');
    // mkostemp replaces the six X in `pattern` in place, so it ends as the real path, and creates
    // the file exclusively with mode 0600.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw StorageError(systemError("Could not create a temporary file", errno));
    // fchmod then applies the wanted mode, such as 0644 for a new file. errno is copied before
    // close and unlink can change it, and the half-made file is removed.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        throw StorageError(systemError("Could not create a temporary file", err));
    }
    tempPath = pattern;
    return fd;
}

void PosixFileSystem::writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    // write may store fewer bytes than asked; the loop resumes from `done`.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StorageError(systemError("Could not write the file", errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void PosixFileSystem::syncFile(int fd) {
    if (::fsync(fd) != 0) throw StorageError(systemError("Could not write the file", errno));
}

void PosixFileSystem::closeFile(int fd) {
    if (::close(fd) != 0) throw StorageError(systemError("Could not write the file", errno));
}

void PosixFileSystem::renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw StorageError(systemError("Could not replace the file", errno));
}

void PosixFileSystem::syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw StorageError(systemError("Could not sync the folder", errno));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw StorageError(systemError("Could not sync the folder", err));
}

void PosixFileSystem::removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

Bytes PosixFileSystem::readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw StorageError(systemError("Could not read the file", errno));
    Bytes out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw StorageError(systemError("Could not read the file", err));
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

bool PosixFileSystem::canReadAndWrite(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK | W_OK) == 0;
    // Any stat failure other than a missing file gives false. A missing file needs a folder that
    // can be written and searched; a bare name such as "ledger.db" checks ".".
    if (errno != ENOENT) return false;
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::int64_t> PosixFileSystem::modifiedMs(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 2 s and 999999999 ns give 2999.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

void replaceFileAtomically(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes,
                           unsigned mode) {
    const std::filesystem::path target = saveTargetOf(path);
    const std::string targetPath = target.string();
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    const std::string baseName = target.filename().string();

    // Keep the permissions of the file being replaced (mkstemp makes 0600).
    struct stat st {};
    // Only the existing file's permission bits (07777) are kept; when stat fails, as for a file
    // not yet present, `mode` is used.
    const unsigned wanted = ::stat(targetPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode;

    // A folder that cannot be locked (not readable) cannot be cleaned either:
    // the save goes ahead without the lock.
    const FolderLock saving(folder, FolderLock::Kind::Save);

    std::string tempPath;
    // The save lock, held until this function returns, keeps a clean-up from taking this temporary
    // file for a leftover.
    const int rawFd = fs.createTemporary(folder, baseName, wanted, tempPath);
    try {
        FdGuard fd(fs, rawFd);
        fs.writeAll(rawFd, bytes);
        fs.syncFile(rawFd);
        fs.closeFile(fd.release());
        fs.renameFile(tempPath, targetPath);
    } catch (...) {
        // Runs after the guard has closed the descriptor, so after any failed step the temporary
        // file is unlinked, the target is untouched and the error is rethrown unchanged.
        fs.removeFile(tempPath);
        throw;
    }
    // The new file is in place; syncing the folder makes the rename itself
    // survive a power loss. A failure here is reported, yet the file is whole.
    fs.syncFolder(folder);
}

} // namespace quavel::storage
