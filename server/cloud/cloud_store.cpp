/*
 * Keeps each account's cloud file as "<id>.bin" in one folder, with its tag, size and time as a
 * row in cloud_files. write() fills a fresh temporary file, syncs, closes and renames it over the
 * target, syncs the folder, and only then upserts the row. read() needs both the row and the file.
 * remove() deletes the row before the file, and removeLeftovers() clears temporary files that no
 * rename consumed.
 */
#include "cloud/cloud_store.hpp"

#include "core/secrets.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace quavel::server {

namespace {
// Owns one descriptor and closes it on destruction unless it is negative; release() hands it over,
// so a close the caller makes itself is not repeated here.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// "<account id>.bin.tmp-<12 hex>": the names write() gives its temporary files.
constexpr std::size_t kTemporarySuffixLength = 12;
// Built once, on first use. It matches only a whole name made of a uuid-shaped id, ".bin.tmp-" and
// twelve lower-case hex characters.
const std::regex& temporaryName() {
    static const std::regex pattern(
        "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.bin\\.tmp-[0-9a-f]{12}");
    return pattern;
}

// Reads errno when it throws, so it must directly follow the failing call, with nothing in between
// that can change errno.
[[noreturn]] void failWith(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int fd, std::string_view bytes) {
    // write() may take fewer bytes than offered, so the written part is dropped and the rest
    // offered again; an interrupted call is retried.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failWith("write cloud file");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
} // namespace

DiskCloudStore::DiskCloudStore(Database& db, const Clock& clock, std::filesystem::path folder)
    : db_(db), clock_(clock), folder_(std::move(folder)) {
    // create_directories returns true only when it made the folder, so an existing folder keeps
    // its permissions and only a new one is set to owner-only.
    if (std::filesystem::create_directories(folder_))
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::filesystem::path DiskCloudStore::fileFor(const std::string& accountId) const {
    // Account ids are made by this server (hex and dashes), never by a client.
    return folder_ / (accountId + ".bin");
}

std::optional<CloudFileInfo> DiskCloudStore::info(const std::string& accountId) {
    auto statement = db_.prepare("SELECT etag, size, modified_at FROM cloud_files WHERE account_id = ?1");
    statement.bind(1, accountId);
    if (!statement.step()) return std::nullopt;
    return CloudFileInfo{statement.text(0), statement.integer(1), statement.integer(2)};
}

std::optional<CloudFile> DiskCloudStore::read(const std::string& accountId) {
    auto stored = info(accountId);
    if (!stored) return std::nullopt;
    std::ifstream in(fileFor(accountId), std::ios::binary);
    // A row without its file reads as no file, the same as no row.
    if (!in) return std::nullopt;
    return CloudFile{std::move(*stored),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

CloudFileInfo DiskCloudStore::write(const std::string& accountId, std::string_view bytes) {
    const auto target = fileFor(accountId);
    auto temporary = target;
    // Each write gets its own temporary name, and O_EXCL below makes a clash with an existing file
    // fail instead of sharing it.
    temporary += ".tmp-" + secrets::randomToken().substr(0, kTemporarySuffixLength);
    {
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) failWith("create cloud file");
        // Any failure from here unlinks the temporary file before rethrowing.
        try {
            writeAll(fd.get(), bytes);
            if (::fsync(fd.get()) != 0) failWith("sync cloud file");
            // Released before closing, so the destructor does not close the same number again,
            // even when close() fails.
            if (::close(fd.release()) != 0) failWith("close cloud file");
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // unlink() may overwrite errno, and failWith() reports errno, so the rename's error is
        // kept and restored.
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        failWith("replace cloud file");
    }
    // Syncing the folder makes the rename itself durable. When the folder cannot be opened, this
    // step is skipped and the write still succeeds.
    FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());

    // The tag is the first 32 characters of the content's SHA-256 text, so equal bytes give an
    // equal tag. The row is written only once the file is in place.
    CloudFileInfo stored{secrets::sha256Hex(bytes).substr(0, 32), static_cast<std::int64_t>(bytes.size()),
                         clock_.nowMs()};
    db_.prepare("INSERT INTO cloud_files (account_id, etag, size, modified_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (account_id) DO UPDATE SET etag = excluded.etag, size = excluded.size, "
                "modified_at = excluded.modified_at")
        .bind(1, accountId)
        .bind(2, stored.etag)
        .bind(3, stored.size)
        .bind(4, stored.modifiedAt)
        .run();
    return stored;
}

void DiskCloudStore::remove(const std::string& accountId) {
    db_.prepare("DELETE FROM cloud_files WHERE account_id = ?1").bind(1, accountId).run();
    // The row is already gone at this point. A file that is already missing (ENOENT) counts as
    // removed.
    if (::unlink(fileFor(accountId).c_str()) != 0 && errno != ENOENT) failWith("remove cloud file");
}

std::size_t DiskCloudStore::removeLeftovers() {
    std::size_t removed = 0;
    std::error_code error;
    // Because an error code is passed, a folder that cannot be listed yields no entries and a
    // count of 0 instead of a throw.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::error_code ignored;
        // Not followed: a link or folder with such a name is not ours to delete.
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        if (!std::regex_match(entry.path().filename().string(), temporaryName())) continue;
        if (std::filesystem::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

} // namespace quavel::server
