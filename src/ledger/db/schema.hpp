#pragma once
// The ledger's tables, the additive column migrations applied on every create
// and open, the schema version record, and the header check of images.
#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace quavel::platform {
class Logger;
}

namespace quavel::ledger {

inline constexpr int kSchemaVersion = 2;

// An image that is not an SQLite database; the message is shown to the user.
class InvalidDatabaseHeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the nine tables when missing, applies the column migrations and
// writes the schema version. True when a column was added. Statements run on
// `db` directly and mark nothing dirty. A failing CREATE TABLE or version
// write throws SqliteError.
bool ensureSchema(sqlite3* db, platform::Logger& logger);

// Column names of `table`; empty when the table does not exist.
std::set<std::string> tableColumns(sqlite3* db, std::string_view table);

// Adds the missing migration columns in order; a failed addition is logged
// and skipped. True when at least one column was added.
bool migrateColumns(sqlite3* db, platform::Logger& logger);

// Throws InvalidDatabaseHeaderError unless `image` starts with the 16 bytes
// "SQLite format 3\0".
void validateDatabaseHeader(std::span<const std::uint8_t> image);

} // namespace quavel::ledger
