/*
 * Downloads the legacy per-table cloud data and writes its rows into the open ledger, one table
 * after another in kLegacyTables order. importLegacyCloudData sets up an ImportRun that every
 * callback shares. importNextTable fetches one table, writes it through writeLegacyRows, and then
 * calls itself for the next table, so the run ends with a single call to the completion carrying
 * either the counts or the first failure. writeLegacyRows puts each table in its own transaction.
 * insertRows keeps only the keys that columnsOf finds in the table and binds every value as a
 * parameter converted by sqlValueOf.
 */
#include "account/setup/legacy_import.hpp"

#include "account/api_client.hpp"
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "storage/storage_error.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>

namespace quavel::account::setup {

namespace {

using Json = nlohmann::json;

// Sent as the `limit` query parameter of every table request, so each table is asked for at most
// 10000 rows in one answer; no further pages are requested.
constexpr int kRowLimit = 10000;

// Wraps a user-facing message in a StorageError held by an exception_ptr, the form that Result
// failures carry.
std::exception_ptr failure(const std::string& message) {
    return std::make_exception_ptr(storage::StorageError(message));
}

// The answer's rows: a bare array, or the array under `data`; anything else
// (an unreadable body included) holds none.
Json rowsOf(const std::string& body) {
    // With exceptions turned off, a body that does not parse gives a discarded value. That value
    // is neither an array nor an object, so it falls through to the empty array.
    auto json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_array()) return json;
    if (json.is_object()) {
        const auto it = json.find("data");
        if (it != json.end() && it->is_array()) return *it;
    }
    return Json::array();
}

// Maps a JSON value to a bound SQL value. An unsigned number above INT64_MAX cannot fit a long
// long, so it becomes a double and loses precision: 18446744073709551615 is stored as about
// 1.8446744073709552e19. Arrays and objects reach the default branch.
ledger::SqlValue sqlValueOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return nullptr;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return static_cast<long long>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<long long>(n);
        return static_cast<double>(n);
    }
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return value.get<std::string>();
    default: return value.dump(); // nested values are kept as their JSON text
    }
}

// Quotes an SQL identifier by doubling each embedded double quote, so a"b becomes "a""b" and a
// name cannot end the quoted identifier early.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::set<std::string> columnsOf(const ledger::LedgerDatabase& db, const std::string& table) {
    std::set<std::string> columns;
    for (const auto& row : db.queryAll("PRAGMA table_info(" + quotedName(table) + ")"))
        columns.insert(row["name"].toText());
    return columns;
}

// Builds one INSERT per row from the keys that are columns of the table. Names, placeholders and
// params are appended in the same loop, so they stay aligned. Rows that are not objects, or that
// share no key with the table, are skipped and not counted. INSERT OR REPLACE lets a row that
// collides on a unique key replace the old row. Example: {"id":1,"extra":2} written into table t
// with columns id and name gives INSERT OR REPLACE INTO "t" ("id") VALUES (?) with the single
// param 1.
std::size_t insertRows(ledger::LedgerDatabase& db, const std::string& table, const Json& rows) {
    const auto columns = columnsOf(db, table);
    std::size_t written = 0;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        std::string names, marks;
        ledger::SqlParams params;
        for (const auto& [key, value] : row.items()) {
            // Only the table's own columns; the names checked against the
            // table are the only text spliced into the statement.
            if (!columns.contains(key)) continue;
            if (!params.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += quotedName(key);
            marks += "?";
            params.push_back(sqlValueOf(value));
        }
        if (params.empty()) continue;
        db.runStatement("INSERT OR REPLACE INTO " + quotedName(table) + " (" + names + ") VALUES (" + marks + ")",
                        params);
        ++written;
    }
    return written;
}

// State of one import, shared by the callbacks through a shared_ptr so it lives until the last
// fetch answers. `next` indexes kLegacyTables, and `counts` gathers the rows written for each
// finished table.
struct ImportRun {
    ApiClient& api;
    ledger::LedgerDatabase& db;
    storage::Completion<LegacyCounts> done;
    LegacyCounts counts;
    std::size_t next = 0;
};

void importNextTable(const std::shared_ptr<ImportRun>& run) {
    // Every table is done, so the counts are handed over and the run ends.
    if (run->next == kLegacyTables.size()) {
        run->done(storage::Result<LegacyCounts>::success(std::move(run->counts)));
        return;
    }
    const std::string table = kLegacyTables[run->next];
    const std::string path = "/api/data/" + table + "?limit=" + std::to_string(kRowLimit);
    run->api.apiFetch(path, ApiRequest{}, [run, table](platform::HttpResult result) {
        auto fail = [&run](const std::string& message) {
            run->done(storage::Result<LegacyCounts>::failure(failure(message)));
        };
        // Each failure ends the run here without advancing `next`; tables already written stay in
        // the ledger.
        if (!result.sent()) return fail(texts::kCloudUnreachable);
        const auto& response = *result.response;
        // 401 and 403 both mean the session is no longer accepted, so they share one text instead
        // of showing the HTTP status.
        if (response.status == 401 || response.status == 403) return fail(texts::kSessionExpired);
        if (!response.ok())
            return fail("Failed to download \"" + table + "\" (HTTP " + std::to_string(response.status) + ").");
        try {
            // writeLegacyRows throws a StorageError that names the table, and that exception
            // becomes the failure unchanged.
            run->counts[table] = writeLegacyRows(run->db, table, response.body);
        } catch (...) {
            run->done(storage::Result<LegacyCounts>::failure(std::current_exception()));
            return;
        }
        ++run->next;
        // The next fetch starts from inside this callback, so tables are fetched strictly one
        // after another.
        importNextTable(run);
    });
}

} // namespace

// A std::exception from BEGIN, from any insert or from COMMIT rolls the table back. It is then
// rethrown with the table's name and the original message, so the caller can see which table
// failed.
std::size_t writeLegacyRows(ledger::LedgerDatabase& db, const std::string& table, const std::string& answerBody) {
    const Json rows = rowsOf(answerBody);
    try {
        db.runStatement("BEGIN");
        const std::size_t written = insertRows(db, table, rows);
        db.runStatement("COMMIT");
        return written;
    } catch (const std::exception& e) {
        try {
            db.runStatement("ROLLBACK");
        } catch (...) {
            // Nothing was begun, or SQLite already rolled back.
        }
        throw storage::StorageError("Failed to import \"" + table + "\": " + e.what());
    }
}

void importLegacyCloudData(ApiClient& api, ledger::LedgerDatabase& db, const std::string& token,
                           storage::Completion<LegacyCounts> done) {
    // An empty token fails at once, before any request is sent.
    if (token.empty()) {
        done(storage::Result<LegacyCounts>::failure(failure(texts::kNotLoggedIn)));
        return;
    }
    // The shared request function adds the bearer header from the session.
    auto run = std::make_shared<ImportRun>(ImportRun{api, db, std::move(done), {}, 0});
    importNextTable(run);
}

} // namespace quavel::account::setup
