#pragma once
// The one open ledger: an in-memory SQLite database created empty or loaded
// from an image, exported back to an image, with its dirty flag, change
// listeners, meta entries and owner binding.
//
// The program's wiring owns exactly one LedgerDatabase and passes it by
// reference to everyone who reads or writes the ledger (store views, the
// storage layer, the setup and restore flows). Everything runs on the
// interface thread; listeners run synchronously inside the call that fires
// them. The connection is opened without SQLite's own locking: never use one
// LedgerDatabase from two threads at once (hand exported bytes to workers).
//
// Storage layer contract (stable):
//   - onDirty(listener) once at start; isDirty(), clearDirty() after a save,
//     changeCount() to tell whether anything changed while a save ran;
//   - exportDatabase() for the image to seal; markDirty() to force a save;
//   - createDatabase()/openDatabase(image)/closeDatabase(), bindDatabaseOwner().
#include "ledger/db/sql_value.hpp"
#include "platform/error_kind.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quavel::platform {
class Logger;
}

namespace quavel::ledger {

// Every query, statement and export without an open ledger fails with this.
class DatabaseNotOpenError : public std::runtime_error {
public:
    DatabaseNotOpenError();
};

// SQLite's own error (syntax, constraint, missing column, damaged image),
// passed on unchanged. `code()` is the extended SQLite result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A statement parameter of a kind that cannot be bound; raised before the
// statement runs.
class InvalidParameterError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The ledger belongs to another account. `ownerId()` is the owner stored in it.
class DatabaseOwnerError : public platform::KindedError {
public:
    explicit DatabaseOwnerError(std::string ownerId);
    const std::string& ownerId() const { return ownerId_; }
    static constexpr const char* name() { return "DatabaseOwnerError"; }

private:
    std::string ownerId_;
};

// Meta keys of the ledger.
inline constexpr const char* kMetaSchemaVersion = "schema_version";
inline constexpr const char* kMetaOwnerUserId = "owner_user_id";
inline constexpr const char* kMetaProfileName = "profile_name";
inline constexpr const char* kMetaProfileEmail = "profile_email";

// Which ledger is open and how far it has changed. Moves on with every create,
// open and close (generation) and every change (changes): two equal versions
// of one database object mean equal contents.
struct LedgerVersion {
    std::uint64_t generation = 0;
    std::uint64_t changes = 0;
    bool operator==(const LedgerVersion&) const = default;
    // True when this version already holds everything `other` held.
    bool covers(const LedgerVersion& other) const {
        return generation > other.generation || (generation == other.generation && changes >= other.changes);
    }
};

// One row written in the open ledger: where, and how.
struct RowChange {
    enum class Kind { Insert, Update, Delete };
    Kind kind;
    std::string table;
    std::int64_t rowid;
};

class LedgerDatabase {
public:
    using Listener = std::function<void()>;
    // The identity of a registered listener: registering the same handle twice
    // keeps one entry (set semantics).
    using ListenerHandle = std::shared_ptr<const Listener>;
    // Removes the listener it was returned for; safe to call more than once and
    // after the database object is gone.
    using Unsubscribe = std::function<void()>;

    explicit LedgerDatabase(platform::Logger& logger);
    ~LedgerDatabase();
    LedgerDatabase(const LedgerDatabase&) = delete;
    LedgerDatabase& operator=(const LedgerDatabase&) = delete;

    // --- Lifecycle ------------------------------------------------------------

    // Replaces whatever is open with a new empty ledger: close, create, ensure
    // the schema, mark dirty (dirty listeners run), then the open listeners run.
    void createDatabase();

    // Replaces whatever is open with the ledger stored in `image`. A bad header
    // throws before anything changes. An image that passes the header check but
    // cannot be opened or migrated throws SqliteError and leaves no ledger open.
    // Migrated images are marked dirty (dirty listeners first), others are clean;
    // then the open listeners run.
    void openDatabase(std::span<const std::uint8_t> image);

    // Closes the open ledger, if any, and clears the dirty flag. When a ledger
    // was open, the close listeners run (not when create/open replace one).
    void closeDatabase();
    bool isDatabaseOpen() const { return db_ != nullptr; }

    // The whole open ledger as a standard SQLite database image.
    std::vector<std::uint8_t> exportDatabase() const;

    // --- Queries (each needs an open ledger) ------------------------------------

    Rows queryAll(std::string_view sql, const SqlParams& params = {}) const;
    // Like queryAll, but hands each row to `visit` as it is read (the row is
    // reused: copy what must outlive the call). For whole-table loads.
    void forEachRow(std::string_view sql, const SqlParams& params, const std::function<void(const Row&)>& visit) const;
    std::optional<Row> queryOne(std::string_view sql, const SqlParams& params = {}) const;
    // Runs a statement that returns no rows and marks the ledger dirty once it
    // succeeded. A failing statement throws and marks nothing.
    void runStatement(std::string_view sql, const SqlParams& params = {});

    // --- Meta and ownership -----------------------------------------------------

    std::optional<std::string> getMeta(std::string_view key) const;
    void setMeta(std::string_view key, std::string_view value);
    std::optional<std::string> getDatabaseOwner() const;
    // Claims an unowned ledger for `userId` (marks it dirty) or checks that it
    // already belongs to it; throws DatabaseOwnerError otherwise. No id (none
    // or empty) does nothing.
    void bindDatabaseOwner(const std::optional<std::string>& userId);
    void bindDatabaseOwner(std::int64_t userId);

    // --- Change tracking --------------------------------------------------------

    // Sets the dirty flag, counts the change, then calls every dirty listener.
    void markDirty();
    bool isDirty() const { return dirty_; }
    // Sets the dirty flag to false; calls nobody.
    void clearDirty() { dirty_ = false; }
    // Grows by one on every markDirty(); never goes back.
    std::uint64_t changeCount() const { return changeCount_; }
    LedgerVersion version() const { return {generation_, changeCount_}; }

    // --- Row changes --------------------------------------------------------------
    // The rows written since a moment, in order, so a reader can take in just
    // those instead of reading the ledger again. Positions count from the
    // last create/open; a change the journal cannot follow row by row (the
    // schema, a REPLACE of a conflicting row) or too many changes end what
    // it knows, and readers then read everything.

    // The position after the last row change.
    std::uint64_t rowChangesEnd() const { return journalEnd_; }
    // The row changes after `from`; none when they are not all known.
    std::optional<std::vector<RowChange>> rowChangesSince(std::uint64_t from) const;
    // Ends what the journal knows: something changed that it cannot follow.
    void forgetRowChanges();

    [[nodiscard]] Unsubscribe onDirty(ListenerHandle listener);
    [[nodiscard]] Unsubscribe onDirty(Listener listener);
    [[nodiscard]] Unsubscribe onDatabaseOpened(ListenerHandle listener);
    [[nodiscard]] Unsubscribe onDatabaseOpened(Listener listener);
    [[nodiscard]] Unsubscribe onDatabaseClosed(Listener listener);

    // The raw connection, for the schema code and tests; nullptr when closed.
    sqlite3* handle() const { return db_; }
    platform::Logger& logger() const { return logger_; }

private:
    struct ListenerSet;

    sqlite3* openHandle() const;
    void notify(ListenerSet& set, const char* failureText);
    void closeConnection();

    platform::Logger& logger_;
    sqlite3* db_ = nullptr;
    bool dirty_ = false;
    std::uint64_t changeCount_ = 0;
    std::uint64_t generation_ = 0;

    void startJournal();
    void recordRowChange(int op, const char* table, std::int64_t rowid);
    static void onRowChange(void* self, int op, const char* database, const char* table, long long rowid);
    static int authorize(void* self, int action, const char* table, const char* column, const char*, const char*);
    std::deque<RowChange> journal_;
    // Positions: journal_[i] sits at journalBase_ + i + 1.
    std::uint64_t journalBase_ = 0;
    std::uint64_t journalEnd_ = 0;
    // Positions before this one are no longer followable.
    std::uint64_t journalKnownFrom_ = 0;
    std::string droppingTable_;
    std::shared_ptr<ListenerSet> dirtyListeners_;
    std::shared_ptr<ListenerSet> openListeners_;
    std::shared_ptr<ListenerSet> closeListeners_;
};

// Keeps a listener registered for as long as it lives.
class ScopedSubscription {
public:
    ScopedSubscription() = default;
    explicit ScopedSubscription(LedgerDatabase::Unsubscribe unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
    ScopedSubscription(ScopedSubscription&& other) noexcept : unsubscribe_(std::move(other.unsubscribe_)) {
        other.unsubscribe_ = nullptr;
    }
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            reset();
            unsubscribe_ = std::move(other.unsubscribe_);
            other.unsubscribe_ = nullptr;
        }
        return *this;
    }
    ~ScopedSubscription() { reset(); }
    void reset() {
        if (unsubscribe_) {
            auto fn = std::move(unsubscribe_);
            unsubscribe_ = nullptr;
            fn();
        }
    }

private:
    LedgerDatabase::Unsubscribe unsubscribe_;
};

} // namespace quavel::ledger
