#include "db/database.hpp"

#include <array>

namespace quavel::server {

namespace {
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Each entry moves the schema one version up; never edit a shipped entry.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    username TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    temp_password_hash TEXT,
    temp_password_expires INTEGER,
    status TEXT NOT NULL DEFAULT 'active',
    db_key TEXT NOT NULL,
    db_initialized INTEGER NOT NULL DEFAULT 0,
    terms_version TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
CREATE TABLE pending_registrations (
    email TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    username TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    terms_version TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE codes (
    purpose TEXT NOT NULL,
    email TEXT NOT NULL,
    code_hash TEXT,
    expires_at INTEGER NOT NULL DEFAULT 0,
    attempts INTEGER NOT NULL DEFAULT 0,
    window_start INTEGER NOT NULL,
    issued_in_window INTEGER NOT NULL,
    PRIMARY KEY (purpose, email)
);
CREATE TABLE tokens (
    token_hash TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    subject_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    must_change_password INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tokens_subject ON tokens (kind, subject_id);
CREATE TABLE admins (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    recipient TEXT NOT NULL,
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    fields TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE cloud_files (
    account_id TEXT PRIMARY KEY,
    etag TEXT NOT NULL,
    size INTEGER NOT NULL,
    modified_at INTEGER NOT NULL
);
CREATE TABLE legacy_rows (
    account_id TEXT NOT NULL,
    table_name TEXT NOT NULL,
    position INTEGER NOT NULL,
    row_json TEXT NOT NULL,
    PRIMARY KEY (account_id, table_name, position)
);
)sql",
    // Registration requests are kept one by one, never replaced by a later
    // request for the same address, and each code belongs to one request.
    // Codes issued before this change were not bound to a request: dropped,
    // a resend gives each waiting request its own. Sign-in attempts are
    // counted. The outbox keeps a message's secret only until it is shown.
    R"sql(
CREATE TABLE registration_requests (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    username TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    terms_version TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX registration_requests_email ON registration_requests (email, created_at);
INSERT INTO registration_requests (id, email, name, username, password_hash, terms_version, created_at)
    SELECT lower(hex(randomblob(16))), email, name, username, password_hash, terms_version, created_at
    FROM pending_registrations;
DROP TABLE pending_registrations;

CREATE TABLE code_limits (
    purpose TEXT NOT NULL,
    email TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    window_start INTEGER NOT NULL,
    issued_in_window INTEGER NOT NULL,
    PRIMARY KEY (purpose, email)
);
INSERT INTO code_limits (purpose, email, attempts, window_start, issued_in_window)
    SELECT purpose, email, attempts, window_start, issued_in_window FROM codes;
DROP TABLE codes;
CREATE TABLE codes (
    purpose TEXT NOT NULL,
    email TEXT NOT NULL,
    subject TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    PRIMARY KEY (purpose, email, subject)
);

CREATE TABLE sign_in_attempts (
    key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    window_start INTEGER NOT NULL,
    locked_until INTEGER NOT NULL DEFAULT 0
);

ALTER TABLE outbox ADD COLUMN secret_body TEXT;
ALTER TABLE outbox ADD COLUMN secret_fields TEXT;
ALTER TABLE outbox ADD COLUMN secret_expires_at INTEGER;
ALTER TABLE outbox ADD COLUMN delivered_at INTEGER;
ALTER TABLE outbox ADD COLUMN delivered_by TEXT;
UPDATE outbox SET body = 'The text of this e-mail held a code or password and was removed.',
    fields = json_remove(fields, '$.code', '$.temporaryPassword');
)sql",
    // The server's own settings and its AI providers, edited from the
    // console. Secret values and keys are sealed with the server key; their
    // preview is made when they are saved.
    R"sql(
CREATE TABLE settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    preview TEXT,
    updated_at INTEGER NOT NULL
);
CREATE TABLE ai_providers (
    id TEXT PRIMARY KEY,
    config_key TEXT NOT NULL UNIQUE,
    provider_type TEXT NOT NULL,
    name TEXT NOT NULL,
    base_url TEXT NOT NULL,
    model TEXT NOT NULL,
    wire_api TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 0,
    position INTEGER NOT NULL,
    api_key TEXT NOT NULL DEFAULT '',
    api_key_preview TEXT NOT NULL DEFAULT ''
);
)sql",
    // A password the operator set in the console must be replaced at the next sign-in.
    R"sql(
ALTER TABLE accounts ADD COLUMN must_change_password INTEGER NOT NULL DEFAULT 0;
)sql",
    // Mail goes over SMTP once it is set up; a delivery that failed keeps its reason.
    R"sql(
ALTER TABLE outbox ADD COLUMN delivery_failure TEXT;
)sql",
};
} // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        fail(db, "prepare");
    statement_.reset(raw);
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(statement_.get(), index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_.get(), index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    return value ? bind(index, std::string_view(*value)) : bind(index, nullptr);
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

Database::Database(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) fail(raw, "open " + file.string());
    sqlite3_busy_timeout(raw, 5000);
    execute("PRAGMA journal_mode = WAL");
    execute("PRAGMA foreign_keys = ON");
    execute("PRAGMA synchronous = NORMAL");
    // A code or password taken out of a record is overwritten, not left in free pages.
    execute("PRAGMA secure_delete = ON");
    migrate();
}

void Database::execute(std::string_view sql) {
    const std::string terminated(sql);
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), terminated.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

void Database::migrate() {
    // Read and finished before migrating: an open statement would keep DROP TABLE from running.
    const auto version = [this] {
        Statement versionQuery(db_.get(), "PRAGMA user_version");
        versionQuery.step();
        return static_cast<std::size_t>(versionQuery.integer(0));
    }();
    if (version > kMigrations.size()) throw DatabaseError("the data folder was written by a newer quavel-server");
    for (std::size_t next = version; next < kMigrations.size(); ++next) {
        transaction([&] {
            execute(kMigrations[next]);
            execute("PRAGMA user_version = " + std::to_string(next + 1));
        });
    }
}

} // namespace quavel::server
