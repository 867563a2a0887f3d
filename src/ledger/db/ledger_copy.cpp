/*
 * Opens an exported ledger image as a read-only in-memory SQLite connection for reads away from
 * the interface thread. The public constructor wraps the bytes in a shared pointer and hands them
 * to the private one, so another() opens a second connection over the same buffer without copying
 * it. Each connection is closed by its own destructor, while the bytes live until the last copy
 * sharing them is gone.
 */
#include "ledger/db/ledger_copy.hpp"

#include "ledger/db/database.hpp"
#include "ledger/db/statement.hpp"

#include <sqlite3.h>

namespace quavel::ledger {

LedgerCopy::LedgerCopy(std::vector<std::uint8_t> image)
    : LedgerCopy(std::make_shared<const std::vector<std::uint8_t>>(std::move(image))) {}

LedgerCopy::LedgerCopy(std::shared_ptr<const std::vector<std::uint8_t>> image) : image_(std::move(image)) {
    const int opened =
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // The message is read before sqlite3_close_v2 because it comes from the connection being
        // closed; db_ can be null only when SQLite could not allocate a connection, and then the
        // code's generic text is used.
        const SqliteError error(opened, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw error;
    }
    // Read in place, never written (read-only): the image stays ours and
    // outlives every connection over it.
    const auto size = static_cast<sqlite3_int64>(image_->size());
    auto* bytes = const_cast<unsigned char*>(image_->data()); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    // Without FREEONCLOSE, SQLite neither frees nor resizes the buffer, so image_ alone keeps it
    // alive for this connection and every sibling.
    const int rc = sqlite3_deserialize(db_, "main", bytes, size, size, SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK) {
        const SqliteError error(rc, sqlite3_errmsg(db_));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw error;
    }
}

LedgerCopy::~LedgerCopy() { sqlite3_close_v2(db_); }

Rows LedgerCopy::queryAll(std::string_view sql) const { return queryRows(db_, sql); }

void LedgerCopy::forEachRow(std::string_view sql, const std::function<void(const Row&)>& visit) const {
    visitRows(db_, sql, {}, visit);
}

} // namespace quavel::ledger
