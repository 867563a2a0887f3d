/*
 * Stores settings as key/value pairs, either in memory in a sorted map or in one SQLite table. The
 * SQLite store opens the file once in its constructor and prepares a fresh Statement for each
 * call. Every statement binds its text with a copy, steps once or through all rows, and is
 * finalised when the call returns. Write failures become std::runtime_error. Listing keys is
 * optional: the base class throws unless a store overrides it.
 */
#include "platform/key_value_store.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace quavel::platform {

std::vector<std::string> KeyValueStore::keysWithPrefix(std::string_view) const {
    throw std::logic_error("this settings store cannot list its keys");
}

std::vector<std::string> MemoryKeyValueStore::keysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> keys;
    // Keys that share a prefix sit next to each other from lower_bound onward in the sorted map.
    // An empty prefix lists every key.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
        keys.push_back(it->first);
    return keys;
}

std::optional<std::string> MemoryKeyValueStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryKeyValueStore::set(std::string_view key, std::string_view value) {
    // Replaces any existing value for the key.
    values_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryKeyValueStore::remove(std::string_view key) {
    auto it = values_.find(key);
    // Removing a missing key does nothing.
    if (it != values_.end()) values_.erase(it);
}

namespace {

// Owns one prepared statement and finalises it on scope exit, including when a later step throws.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int i, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before the step. The
        // explicit size keeps embedded NULs.
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};

} // namespace

SqliteKeyValueStore::SqliteKeyValueStore(const std::string& path) {
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent. Creation errors are ignored and left for the open to report.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // FULLMUTEX serialises use of the one connection across threads.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still return a handle, which must be closed. A null handle means
        // allocation failed.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Could not open the settings store: " + message);
    }
    // Waits up to 2000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // The result is ignored; the store still works if the journal mode stays unchanged.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    char* err = nullptr;
    if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)", nullptr,
                     nullptr, &err) != SQLITE_OK) {
        const std::string message = err ? err : "unknown error";
        sqlite3_free(err);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Could not open the settings store: " + message);
    }
}

SqliteKeyValueStore::~SqliteKeyValueStore() { sqlite3_close(db_); }

std::optional<std::string> SqliteKeyValueStore::get(std::string_view key) const {
    Statement st(db_, "SELECT value FROM kv WHERE key = ?1");
    st.bind(1, key);
    // A missing key and a failed step both give nullopt.
    if (sqlite3_step(st.stmt) != SQLITE_ROW) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    // The text is read before its byte count, and the length keeps embedded NULs.
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st.stmt, 0)));
}

void SqliteKeyValueStore::exec(const char* sql, std::string_view a, std::string_view b, int params) {
    Statement st(db_, sql);
    st.bind(1, a);
    if (params > 1) st.bind(2, b);
    // Statements that return rows or fail do not reach SQLITE_DONE and throw.
    if (sqlite3_step(st.stmt) != SQLITE_DONE)
        throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_));
}

void SqliteKeyValueStore::set(std::string_view key, std::string_view value) {
    // An upsert, so set works the same whether or not the key exists.
    exec("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
         value, 2);
}

void SqliteKeyValueStore::remove(std::string_view key) { exec("DELETE FROM kv WHERE key = ?1", key); }

} // namespace quavel::platform

namespace quavel::platform {

std::vector<std::string> SqliteKeyValueStore::keysWithPrefix(std::string_view prefix) const {
    // substr() rather than LIKE, so '%' and '_' in a prefix match only themselves.
    Statement st(db_, "SELECT key FROM kv WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    st.bind(1, prefix);
    std::vector<std::string> keys;
    while (sqlite3_step(st.stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
        keys.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st.stmt, 0)));
    }
    return keys;
}

} // namespace quavel::platform
