#include "ledger/db/database.hpp"

#include "ledger/db/schema.hpp"
#include "ledger/db/statement.hpp"
#include "platform/logger.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quavel::ledger {

DatabaseNotOpenError::DatabaseNotOpenError()
    : std::runtime_error("Database is not open \xE2\x80\x94 call createDatabase() or openDatabase() first") {}

DatabaseOwnerError::DatabaseOwnerError(std::string ownerId)
    : KindedError(name(), "This database belongs to a different account"), ownerId_(std::move(ownerId)) {}

struct LedgerDatabase::ListenerSet {
    std::vector<ListenerHandle> listeners;

    bool contains(const ListenerHandle& h) const {
        return std::find(listeners.begin(), listeners.end(), h) != listeners.end();
    }
};

namespace {

// Closes a connection that never became the open ledger.
struct ConnectionGuard {
    sqlite3* db;
    ~ConnectionGuard() { sqlite3_close_v2(db); }
    sqlite3* release() {
        sqlite3* out = db;
        db = nullptr;
        return out;
    }
};

// Ledger images come from users' files. Open them the way SQLite advises for
// untrusted databases: no schema-driven side effects, no extension loading,
// no triggers or views (a ledger uses neither), stricter corruption checks.
// None of this limits what a valid ledger can hold.
void configureDefensively(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    execSql(db, "PRAGMA cell_size_check = ON");
}

sqlite3* newMemoryConnection() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        ConnectionGuard guard{db};
        if (!db) throw SqliteError(rc, sqlite3_errstr(rc));
        throwSqliteError(db, rc);
    }
    ConnectionGuard guard{db};
    configureDefensively(db);
    return guard.release();
}

void initialiseEngine() {
    // Idempotent and cheap after the first call.
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) throw SqliteError(rc, sqlite3_errstr(rc));
}

// Loads `image` into the in-memory connection and checks it page by page
// before anything reads it.
void loadImage(sqlite3* db, std::span<const std::uint8_t> image) {
    const auto size = static_cast<sqlite3_int64>(image.size());
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(image.size())));
    if (!buffer) throw SqliteError(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
    std::memcpy(buffer, image.data(), image.size());
    // A file last written in WAL mode carries read/write versions 2; the
    // in-memory copy has no WAL file, so read it as the same content in
    // rollback-journal form.
    if (image.size() >= 20 && buffer[18] == 2 && buffer[19] == 2) buffer[18] = buffer[19] = 1;
    const int rc = sqlite3_deserialize(db, "main", buffer, size, size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) throwSqliteError(db, rc);
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check.step() || check.row().values().front().toText() != "ok")
        throw SqliteError(SQLITE_CORRUPT, sqlite3_errstr(SQLITE_CORRUPT));
}

bool mentionsReplace(std::string_view sql) {
    static constexpr std::string_view kWord = "REPLACE";
    const auto it = std::search(sql.begin(), sql.end(), kWord.begin(), kWord.end(),
                                [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    return it != sql.end();
}

constexpr std::size_t kJournalLimit = 4096;

} // namespace

LedgerDatabase::LedgerDatabase(platform::Logger& logger)
    : logger_(logger), dirtyListeners_(std::make_shared<ListenerSet>()),
      openListeners_(std::make_shared<ListenerSet>()), closeListeners_(std::make_shared<ListenerSet>()) {}

LedgerDatabase::~LedgerDatabase() { sqlite3_close_v2(db_); }

void LedgerDatabase::createDatabase() {
    initialiseEngine();
    closeConnection();
    sqlite3* db = newMemoryConnection();
    ConnectionGuard guard{db};
    ensureSchema(db, logger_);
    db_ = guard.release();
    ++generation_;
    startJournal();
    markDirty();
    notify(*openListeners_, "[db] open listener failed");
}

void LedgerDatabase::openDatabase(std::span<const std::uint8_t> image) {
    validateDatabaseHeader(image);
    initialiseEngine();
    closeConnection();
    // From here on a failure leaves no ledger open.
    sqlite3* db = newMemoryConnection();
    ConnectionGuard guard{db};
    loadImage(db, image);
    const bool migrated = ensureSchema(db, logger_);
    db_ = guard.release();
    ++generation_;
    startJournal();
    if (migrated)
        markDirty();
    else
        clearDirty();
    notify(*openListeners_, "[db] open listener failed");
}

void LedgerDatabase::closeDatabase() {
    const bool wasOpen = db_ != nullptr;
    closeConnection();
    if (wasOpen) notify(*closeListeners_, "[db] close listener failed");
}

void LedgerDatabase::closeConnection() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        ++generation_;
    }
    dirty_ = false;
}

std::vector<std::uint8_t> LedgerDatabase::exportDatabase() const {
    sqlite3* db = openHandle();
    sqlite3_int64 size = 0;
    // A ledger opened from an image lives in one buffer SQLite can lend us:
    // copy it once instead of twice (this runs on the interface thread).
    if (const unsigned char* lent = sqlite3_serialize(db, "main", &size, SQLITE_SERIALIZE_NOCOPY))
        return std::vector<std::uint8_t>(lent, lent + size);
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    if (!data) throwSqliteError(db, SQLITE_NOMEM);
    std::vector<std::uint8_t> image(data, data + size);
    sqlite3_free(data);
    return image;
}

sqlite3* LedgerDatabase::openHandle() const {
    if (!db_) throw DatabaseNotOpenError();
    return db_;
}


Rows LedgerDatabase::queryAll(std::string_view sql, const SqlParams& params) const {
    return queryRows(openHandle(), sql, params);
}

void LedgerDatabase::forEachRow(std::string_view sql, const SqlParams& params,
                                const std::function<void(const Row&)>& visit) const {
    visitRows(openHandle(), sql, params, visit);
}

std::optional<Row> LedgerDatabase::queryOne(std::string_view sql, const SqlParams& params) const {
    Statement st(openHandle(), sql);
    st.bind(params);
    if (!st.step()) return std::nullopt;
    return st.row();
}

void LedgerDatabase::runStatement(std::string_view sql, const SqlParams& params) {
    // A REPLACE removes a conflicting row without telling the journal; the
    // meta table is no record anyone lists.
    if (mentionsReplace(sql) && !sql.starts_with("INSERT OR REPLACE INTO meta ")) forgetRowChanges();
    {
        Statement st(openHandle(), sql);
        st.bind(params);
        while (st.step()) {
        }
    }
    markDirty();
}

std::optional<std::string> LedgerDatabase::getMeta(std::string_view key) const {
    auto row = queryOne("SELECT value FROM meta WHERE key = ?", {key});
    if (!row) return std::nullopt;
    const SqlValue& v = (*row)["value"];
    if (v.isNull()) return std::nullopt;
    return v.toText();
}

void LedgerDatabase::setMeta(std::string_view key, std::string_view value) {
    runStatement("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", {key, value});
}

std::optional<std::string> LedgerDatabase::getDatabaseOwner() const { return getMeta(kMetaOwnerUserId); }

void LedgerDatabase::bindDatabaseOwner(const std::optional<std::string>& userId) {
    if (!userId || userId->empty()) return;
    const auto owner = getDatabaseOwner();
    if (!owner || owner->empty()) {
        setMeta(kMetaOwnerUserId, *userId);
        return;
    }
    if (*owner == *userId) return;
    throw DatabaseOwnerError(*owner);
}

void LedgerDatabase::bindDatabaseOwner(std::int64_t userId) { bindDatabaseOwner(std::to_string(userId)); }

void LedgerDatabase::markDirty() {
    dirty_ = true;
    ++changeCount_;
    notify(*dirtyListeners_, "[db] dirty listener failed");
}

void LedgerDatabase::notify(ListenerSet& set, const char* failureText) {
    // A listener may add or remove listeners; run over a snapshot and skip
    // those removed meanwhile.
    const auto snapshot = set.listeners;
    for (const auto& handle : snapshot) {
        if (!set.contains(handle)) continue;
        try {
            (*handle)();
        } catch (const std::exception& e) {
            logger_.error(failureText, e.what());
        } catch (...) {
            logger_.error(failureText, "unknown exception");
        }
    }
}

namespace {

template <typename Set>
LedgerDatabase::Unsubscribe subscribe(const std::shared_ptr<Set>& set, LedgerDatabase::ListenerHandle handle) {
    if (!handle || !*handle) return [] {};
    if (!set->contains(handle)) set->listeners.push_back(handle);
    std::weak_ptr<Set> weak = set;
    return [weak, handle] {
        if (auto s = weak.lock()) std::erase(s->listeners, handle);
    };
}

} // namespace

LedgerDatabase::Unsubscribe LedgerDatabase::onDirty(ListenerHandle listener) {
    return subscribe(dirtyListeners_, std::move(listener));
}

LedgerDatabase::Unsubscribe LedgerDatabase::onDirty(Listener listener) {
    return onDirty(std::make_shared<const Listener>(std::move(listener)));
}

LedgerDatabase::Unsubscribe LedgerDatabase::onDatabaseOpened(ListenerHandle listener) {
    return subscribe(openListeners_, std::move(listener));
}

LedgerDatabase::Unsubscribe LedgerDatabase::onDatabaseOpened(Listener listener) {
    return onDatabaseOpened(std::make_shared<const Listener>(std::move(listener)));
}

LedgerDatabase::Unsubscribe LedgerDatabase::onDatabaseClosed(Listener listener) {
    return subscribe(closeListeners_, std::make_shared<const Listener>(std::move(listener)));
}

} // namespace quavel::ledger

namespace quavel::ledger {

void LedgerDatabase::startJournal() {
    // Positions into the ledger that was open before mean nothing now.
    forgetRowChanges();
    droppingTable_.clear();
    sqlite3_update_hook(db_, &LedgerDatabase::onRowChange, this);
    sqlite3_set_authorizer(db_, &LedgerDatabase::authorize, this);
}

void LedgerDatabase::onRowChange(void* self, int op, const char*, const char* table, long long rowid) {
    static_cast<LedgerDatabase*>(self)->recordRowChange(op, table, rowid);
}

void LedgerDatabase::recordRowChange(int op, const char* table, std::int64_t rowid) {
    const auto kind = op == SQLITE_INSERT   ? RowChange::Kind::Insert
                      : op == SQLITE_DELETE ? RowChange::Kind::Delete
                                            : RowChange::Kind::Update;
    journal_.push_back({kind, table ? table : "", rowid});
    ++journalEnd_;
    if (journal_.size() > kJournalLimit) {
        journal_.pop_front();
        ++journalBase_;
        journalKnownFrom_ = std::max(journalKnownFrom_, journalBase_);
    }
}

int LedgerDatabase::authorize(void* self, int action, const char* table, const char* column, const char*,
                              const char*) {
    auto& db = *static_cast<LedgerDatabase*>(self);
    const std::string_view name = table ? table : "";
    switch (action) {
    // A row whose number changes is reported under its new number only.
    case SQLITE_UPDATE: {
        const std::string_view changed = column ? column : "";
        if (changed == "id" || changed == "rowid" || changed == "oid" || changed == "_rowid_") db.forgetRowChanges();
        return SQLITE_OK;
    }
    // Returning "ignore" for a delete from a ledger table keeps the delete but
    // makes SQLite remove the rows one by one, so that the journal hears of
    // each (a whole-table delete would otherwise skip the row hook). A DROP
    // asks about deleting its table (and SQLite's schema rows) right after
    // asking about the drop; "ignore" there would cancel the drop.
    case SQLITE_DELETE:
        if (name.starts_with("sqlite_")) return SQLITE_OK;
        if (!db.droppingTable_.empty() && name == db.droppingTable_) {
            db.droppingTable_.clear();
            return SQLITE_OK;
        }
        return SQLITE_IGNORE;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        db.droppingTable_ = name;
        db.forgetRowChanges();
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        db.forgetRowChanges();
        return SQLITE_OK;
    default: return SQLITE_OK;
    }
}

void LedgerDatabase::forgetRowChanges() {
    journal_.clear();
    ++journalEnd_;
    journalBase_ = journalEnd_;
    journalKnownFrom_ = journalEnd_;
}

std::optional<std::vector<RowChange>> LedgerDatabase::rowChangesSince(std::uint64_t from) const {
    if (from < journalKnownFrom_ || from > journalEnd_) return std::nullopt;
    return std::vector<RowChange>(journal_.begin() + static_cast<std::ptrdiff_t>(from - journalBase_), journal_.end());
}

} // namespace quavel::ledger
