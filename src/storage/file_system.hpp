#pragma once
// The file steps the local storage place needs, behind a seam so a test can
// make any single step fail (a full disk, a crash between steps). Everything
// here blocks: call it off the interface thread.
#include "storage/bytes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quavel::storage {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Low-level steps of an atomic replacement; each throws StorageError.
    // Creates an empty, exclusive temporary file in `folder` with `mode`.
    virtual int createTemporary(const std::string& folder, const std::string& baseName, unsigned mode,
                                std::string& tempPath) = 0;
    virtual void writeAll(int fd, std::span<const std::uint8_t> bytes) = 0;
    virtual void syncFile(int fd) = 0;
    virtual void closeFile(int fd) = 0;
    virtual void renameFile(const std::string& from, const std::string& to) = 0;
    virtual void syncFolder(const std::string& folder) = 0;
    virtual void removeFile(const std::string& path) noexcept = 0;

    virtual Bytes readAll(const std::string& path) = 0;
    // Whether the program may read and replace `path`: an existing file must be
    // readable and writable; a missing one needs a writable folder.
    virtual bool canReadAndWrite(const std::string& path) const = 0;
    // Modification time in ms since 1970, none when the file is missing.
    virtual std::optional<std::int64_t> modifiedMs(const std::string& path) const = 0;
};

// The real POSIX steps.
class PosixFileSystem : public FileSystem {
public:
    int createTemporary(const std::string& folder, const std::string& baseName, unsigned mode,
                        std::string& tempPath) override;
    void writeAll(int fd, std::span<const std::uint8_t> bytes) override;
    void syncFile(int fd) override;
    void closeFile(int fd) override;
    void renameFile(const std::string& from, const std::string& to) override;
    void syncFolder(const std::string& folder) override;
    void removeFile(const std::string& path) noexcept override;

    Bytes readAll(const std::string& path) override;
    bool canReadAndWrite(const std::string& path) const override;
    std::optional<std::int64_t> modifiedMs(const std::string& path) const override;
};

// The file a save of `path` really replaces: a symbolic link is written
// through to the file it names, never replaced itself.
std::string saveTargetOf(const std::string& path);

// Whether `name` is the name of a temporary file written while saving a file
// named `baseName`: "." + baseName + "." + six letters or digits, as
// PosixFileSystem::createTemporary makes them.
bool isTemporaryNameFor(std::string_view name, std::string_view baseName);

// An advisory lock on a folder ledger files are saved in. A save holds it
// shared from creating its temporary file until the rename; removing the
// leftovers of interrupted saves takes it exclusively, and only when it is
// free, so a temporary file still being written is never taken for a
// leftover, whether this run or another run of the program writes it. The
// lock belongs to the open folder, so two locks in one process exclude each
// other as well, and a killed run leaves none behind.
class FolderLock {
public:
    enum class Kind {
        Save,   // shared; waits for a clean-up to finish
        CleanUp // exclusive; not held when any save is under way
    };
    FolderLock(const std::string& folder, Kind kind);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // The open folder, while held.
    int folderFd() const { return fd_; }

private:
    int fd_ = -1;
};

// Replaces `path` with `bytes` so that a reader sees either the old file or
// the new one, never a torn mix: a temporary file in the same folder is
// written and synced, renamed over the target, and the folder is synced. On
// any failure the temporary file is removed and the old file is untouched.
// `mode` is used for a file that does not exist yet; an existing file keeps
// its permissions. Holds the folder's save lock throughout.
void replaceFileAtomically(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes,
                           unsigned mode = 0644);

} // namespace quavel::storage
