#include "storage/save_leftovers.hpp"

#include "storage/file_system.hpp"
#include "storage/sealed_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <span>

namespace quavel::storage {

namespace {

// The first bytes of SQLite's file format: a plain image is stored when no key
// is in force.
constexpr std::array<std::uint8_t, 16> kSqliteHeader{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                     'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

bool startsLike(std::span<const std::uint8_t> head, std::span<const std::uint8_t> expected) {
    const std::size_t n = std::min(head.size(), expected.size());
    return std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(n), expected.begin());
}

// Whether the open file begins as a stored image does; a save killed before
// writing anything leaves an empty file.
bool holdsOurImage(int fd) {
    std::array<std::uint8_t, kSqliteHeader.size()> head{};
    ssize_t n;
    do {
        n = ::pread(fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    const std::span<const std::uint8_t> read(head.data(), static_cast<std::size_t>(n));
    return startsLike(read, kLedgerFileMagic) || startsLike(read, kSqliteHeader);
}

bool isOurLeftover(int folderFd, const std::string& name) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && holdsOurImage(fd);
    ::close(fd);
    return ours;
}

std::vector<std::string> namesIn(int folderFd) {
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd); // closedir closes its own descriptor
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

} // namespace

std::vector<std::string> removeSaveLeftovers(const std::vector<std::string>& ledgerFiles) {
    // Saves write beside the file a link names, so that is where to look.
    std::map<std::string, std::set<std::string>> baseNamesByFolder;
    for (const auto& file : ledgerFiles) {
        const std::filesystem::path target = saveTargetOf(file);
        if (target.has_filename() && target.has_parent_path())
            baseNamesByFolder[target.parent_path().string()].insert(target.filename().string());
    }
    std::vector<std::string> removed;
    for (const auto& [folder, baseNames] : baseNamesByFolder) {
        const FolderLock cleaning(folder, FolderLock::Kind::CleanUp);
        if (!cleaning.held()) continue; // a save is under way there: next start
        for (const auto& name : namesIn(cleaning.folderFd())) {
            const bool temporary = std::any_of(baseNames.begin(), baseNames.end(),
                                               [&](const std::string& base) { return isTemporaryNameFor(name, base); });
            if (!temporary || !isOurLeftover(cleaning.folderFd(), name)) continue;
            if (::unlinkat(cleaning.folderFd(), name.c_str(), 0) == 0) removed.push_back(folder + "/" + name);
        }
    }
    return removed;
}

} // namespace quavel::storage
