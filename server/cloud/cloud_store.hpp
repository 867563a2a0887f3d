#pragma once
// One opaque file per account (normally a sealed ledger), with an entity tag
// and modification time. Files are replaced atomically.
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

class CloudStore {
public:
    CloudStore(Database& db, const Clock& clock, std::filesystem::path folder);

    std::optional<CloudFileInfo> info(const std::string& accountId);
    // The stored bytes, or nullopt when the account has none.
    std::optional<std::string> read(const std::string& accountId);
    // Writes a temporary file in the same folder, syncs it and renames it over
    // the old one, so a crash leaves either the old or the new file whole.
    CloudFileInfo write(const std::string& accountId, std::string_view bytes);
    // Deletes the account's file and its record (nothing when it has none).
    // Throws when the file cannot be removed, so a caller's transaction
    // keeps the record of a file that is still there.
    void remove(const std::string& accountId);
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
