#pragma once
// One opaque file per account (normally a sealed ledger), with an entity tag
// and modification time: where the files are kept (the data folder or an
// object store's bucket) and the data folder's own store.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::server {

struct CloudFileInfo {
    std::string etag; // without quotes
    std::int64_t size = 0;
    std::int64_t modifiedAt = 0; // milliseconds since 1970
};

struct CloudFile {
    CloudFileInfo info;
    std::string bytes;
};

// Where the accounts' cloud files are kept. A store's failure is thrown.
class CloudStore {
public:
    virtual ~CloudStore() = default;
    // nullopt when the account has no file.
    virtual std::optional<CloudFileInfo> info(const std::string& accountId) = 0;
    // The stored bytes with their tag and time, or nullopt when the account has none.
    virtual std::optional<CloudFile> read(const std::string& accountId) = 0;
    // Replaces the account's file whole.
    virtual CloudFileInfo write(const std::string& accountId, std::string_view bytes) = 0;
    // Deletes the account's file (nothing when it has none).
    virtual void remove(const std::string& accountId) = 0;
};

// The files in the data folder, their tags and times in the database. Files
// are replaced atomically.
class DiskCloudStore final : public CloudStore {
public:
    DiskCloudStore(Database& db, const Clock& clock, std::filesystem::path folder);

    std::optional<CloudFileInfo> info(const std::string& accountId) override;
    std::optional<CloudFile> read(const std::string& accountId) override;
    // Writes a temporary file in the same folder, syncs it and renames it over
    // the old one, so a crash leaves either the old or the new file whole.
    CloudFileInfo write(const std::string& accountId, std::string_view bytes) override;
    // Deletes the account's file and its record (nothing when it has none).
    // Throws when the file cannot be removed, so a caller's transaction
    // keeps the record of a file that is still there.
    void remove(const std::string& accountId) override;
    // Deletes the temporary files of writes that never finished (the server
    // stopped mid-upload): only names this store makes, only in its folder.
    // Run at start, before any write. Returns how many were removed.
    std::size_t removeLeftovers();

private:
    std::filesystem::path fileFor(const std::string& accountId) const;
    Database& db_;
    const Clock& clock_;
    std::filesystem::path folder_;
};

} // namespace quavel::server
