/*
 * Tests for LedgerDatabase, an SQLite ledger that is opened from and exported to byte images. They
 * cover creating, opening, closing, schema migration, header checks, parameter binding, statement
 * cleanup, the dirty flag with its change counter, owner binding, and the dirty, open and close
 * listeners. Each test gets a fresh fixture in which the database writes to a memory logger. track
 * records "dirty" and "open" into calls, so the order in which listeners fire can be compared.
 */
#include "ledger/db/database.hpp"
#include "ledger/db/schema.hpp"
#include "ledger_test_support.hpp"
#include "platform/logger.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace quavel::ledger;
using quavel::ledger::testing::imageFromSql;
using quavel::platform::MemoryLogger;

namespace {

// This is the exact text every not-open failure must carry.
constexpr const char* kNotOpen = "Database is not open \xE2\x80\x94 call createDatabase() or openDatabase() first";

// A transactions table as older ledgers had it: none of the migration columns.
const char* kOldLedgerSql = R"(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);
INSERT INTO meta VALUES ('schema_version', '1');
CREATE TABLE transactions (
  id INTEGER PRIMARY KEY AUTOINCREMENT, transaction_pk TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '', amount REAL NOT NULL DEFAULT 0, note TEXT, category_fk TEXT,
  wallet_fk TEXT NOT NULL DEFAULT '0', date_created INTEGER NOT NULL DEFAULT 0,
  date_time_modified INTEGER NOT NULL DEFAULT 0, income INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 1, objective_fk TEXT, type TEXT, method_added INTEGER NOT NULL DEFAULT 0,
  legacy_extra TEXT);
INSERT INTO transactions (transaction_pk, name, amount) VALUES ('t1', 'Coffee', 3.5);
)";

struct LedgerDatabaseTest : ::testing::Test {
    MemoryLogger log;
    LedgerDatabase db{log};
    std::vector<std::string> calls;

    // The unsubscribe handles are discarded, so these listeners stay for the rest of the test.
    void track() {
        (void)db.onDirty([this] { calls.push_back("dirty"); });
        (void)db.onDatabaseOpened([this] { calls.push_back("open"); });
    }
};

TEST_F(LedgerDatabaseTest, NothingOpenFailsWithTheNotOpenMessage) {
    EXPECT_FALSE(db.isDatabaseOpen());
    EXPECT_NO_THROW(db.closeDatabase());
    // Every operation that needs a connection throws DatabaseNotOpenError, whereas closing with
    // nothing open just returns.
    for (auto op : std::vector<std::function<void()>>{
             [&] { db.queryAll("SELECT 1"); }, [&] { db.queryOne("SELECT 1"); },
             [&] { db.runStatement("SELECT 1"); }, [&] { db.exportDatabase(); },
             [&] { db.forEachRow("SELECT 1", {}, [](const Row&) {}); }}) {
        try {
            op();
            FAIL() << "expected DatabaseNotOpenError";
        } catch (const DatabaseNotOpenError& e) {
            EXPECT_STREQ(e.what(), kNotOpen);
        }
    }
}

TEST_F(LedgerDatabaseTest, CreateMakesTheSchemaAndFiresDirtyThenOpen) {
    track();
    db.createDatabase();
    EXPECT_TRUE(db.isDatabaseOpen());
    EXPECT_TRUE(db.isDirty());
    // Creating the database marks it dirty before the open listeners run.
    EXPECT_EQ(calls, (std::vector<std::string>{"dirty", "open"}));
    EXPECT_EQ(db.getMeta(kMetaSchemaVersion), "2");
    // Ordering by rowid lists the tables in the order they were created.
    const auto tables = db.queryAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    std::vector<std::string> names;
    for (const auto& r : tables) names.push_back(r["name"].text());
    EXPECT_EQ(names, (std::vector<std::string>{"meta", "wallets", "categories", "transactions", "budgets", "objectives",
                                               "associated_titles", "receipt_items", "recurring_rules"}));
}

TEST_F(LedgerDatabaseTest, OpeningACurrentImageIsCleanAndCallsOnlyOpenListeners) {
    db.createDatabase();
    const auto image = db.exportDatabase();
    // Tracking starts after the create call, so only the open call's events are recorded.
    track();
    db.openDatabase(image);
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(calls, (std::vector<std::string>{"open"}));
}

TEST_F(LedgerDatabaseTest, OpeningAnOldImageMigratesInOrderAndMarksDirtyBeforeOpenListeners) {
    track();
    bool dirtyWhenOpened = false;
    (void)db.onDatabaseOpened([&] { dirtyWhenOpened = db.isDirty(); });
    db.openDatabase(imageFromSql(kOldLedgerSql));
    EXPECT_TRUE(db.isDirty());
    EXPECT_TRUE(dirtyWhenOpened);
    EXPECT_EQ(calls, (std::vector<std::string>{"dirty", "open"}));

    const auto info = db.queryAll("PRAGMA table_info(transactions)");
    std::vector<std::string> last;
    // The migration appends its columns in this order, so they are the last four in table_info.
    for (std::size_t i = info.size() - 4; i < info.size(); ++i) last.push_back(info[i]["name"].text());
    EXPECT_EQ(last, (std::vector<std::string>{"recurring_fk", "shipping", "tax", "discount"}));
    EXPECT_TRUE(tableColumns(db.handle(), "transactions").contains("legacy_extra")) << "extra columns stay";

    const auto row = db.queryOne("SELECT * FROM transactions WHERE transaction_pk = 't1'");
    ASSERT_TRUE(row);
    EXPECT_TRUE((*row)["recurring_fk"].isNull());
    // Added columns get defaults on existing rows: recurring_fk is NULL and the money columns are
    // 0.
    for (const char* c : {"shipping", "tax", "discount"}) EXPECT_EQ((*row)[c].toNumber(), 0.0) << c;
    EXPECT_EQ(db.getMeta(kMetaSchemaVersion), "2");

    // Exported after the migration, the image opens without migrating again.
    calls.clear();
    db.openDatabase(db.exportDatabase());
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(calls, (std::vector<std::string>{"open"}));
}

TEST_F(LedgerDatabaseTest, MissingTablesAreCreatedWithoutCountingAsAMigration) {
    MemoryLogger l;
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    // ensureSchema returns true only when it added a migration column. Recreating a dropped table
    // does not count.
    EXPECT_FALSE(ensureSchema(raw, l)) << "fresh tables already have every migration column";
    sqlite3_exec(raw, "DROP TABLE recurring_rules", nullptr, nullptr, nullptr);
    EXPECT_TRUE(tableColumns(raw, "recurring_rules").empty());
    EXPECT_FALSE(ensureSchema(raw, l));
    EXPECT_FALSE(tableColumns(raw, "recurring_rules").empty());
    sqlite3_close(raw);
}

TEST_F(LedgerDatabaseTest, FailedColumnAdditionIsLoggedAndTheRestStillApplies) {
    // A column named like the migration but in another case blocks the ALTER.
    const auto image = imageFromSql(
        "CREATE TABLE transactions (id INTEGER PRIMARY KEY, transaction_pk TEXT, Shipping REAL);");
    // SQLite compares column names without regard to case, so adding shipping fails while Shipping
    // exists. The other three columns are still added.
    db.openDatabase(image);
    EXPECT_TRUE(log.contains("[db] failed to add transactions.shipping"));
    const auto cols = tableColumns(db.handle(), "transactions");
    EXPECT_TRUE(cols.contains("recurring_fk"));
    EXPECT_TRUE(cols.contains("tax"));
    EXPECT_TRUE(cols.contains("discount"));
}

TEST_F(LedgerDatabaseTest, HeaderChecksUseTheExactMessages) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // A 40-byte buffer is large enough but has the wrong header. noZero has the 16 header bytes
    // with '!' in place of the final zero byte. Ten bytes counts as too small.
    std::vector<std::uint8_t> text(40, 'x');
    std::vector<std::uint8_t> noZero{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '!'};
    const std::vector<Case> cases = {
        {std::vector<std::uint8_t>(10, 'S'), "Not a SQLite database file: file is too small"},
        {text, R"(Not a SQLite database file: missing "SQLite format 3" header)"},
        {noZero, R"(Not a SQLite database file: missing "SQLite format 3" header)"},
    };
    for (const auto& c : cases) {
        try {
            validateDatabaseHeader(c.bytes);
            FAIL() << c.message;
        } catch (const InvalidDatabaseHeaderError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(LedgerDatabaseTest, BadHeaderKeepsThePreviousLedgerOpenAndUnchanged) {
    db.createDatabase();
    db.setMeta(kMetaProfileName, "Ann");
    db.clearDirty();
    track();
    // A failed header check happens before anything is replaced, so the previous ledger stays
    // open, clean and silent.
    EXPECT_THROW(db.openDatabase(std::vector<std::uint8_t>(64, 'x')), InvalidDatabaseHeaderError);
    EXPECT_TRUE(db.isDatabaseOpen());
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(db.getMeta(kMetaProfileName), "Ann");
    EXPECT_TRUE(calls.empty());
}

TEST_F(LedgerDatabaseTest, DamagedImageWithAGoodHeaderLeavesNoLedgerOpen) {
    db.createDatabase();
    // Two hundred rows with 200-character names make the image run well past its header.
    for (std::int64_t i = 0; i < 200; ++i)
        db.runStatement("INSERT INTO transactions (transaction_pk, name) VALUES (?, ?)",
                        {"k" + std::to_string(i), std::string(200, 'n')});
    auto image = db.exportDatabase();
    // Scribble over everything after the first page header.
    for (std::size_t i = 100; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    track();
    // Unlike a bad header, damage found by SQLite leaves nothing open and fires no listener.
    EXPECT_THROW(db.openDatabase(image), SqliteError);
    EXPECT_FALSE(db.isDatabaseOpen());
    EXPECT_FALSE(db.isDirty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(LedgerDatabaseTest, ImageLastWrittenInWalModeOpens) {
    auto image = imageFromSql("CREATE TABLE wallets (id INTEGER PRIMARY KEY, wallet_pk TEXT); INSERT INTO wallets VALUES (1, 'w');");
    // Bytes 18 and 19 of an SQLite header are the write and read format versions, and 2 marks WAL.
    // The image still opens.
    image[18] = image[19] = 2;
    db.openDatabase(image);
    EXPECT_EQ(db.queryAll("SELECT * FROM wallets").size(), 1u);
}

TEST_F(LedgerDatabaseTest, UntrustedImagesCannotRunTriggersOrWriteTheSchema) {
    // A file from elsewhere carries a trigger that would wipe wallets on any insert.
    const auto image = imageFromSql(R"(
CREATE TABLE wallets (id INTEGER PRIMARY KEY AUTOINCREMENT, wallet_pk TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '');
INSERT INTO wallets (wallet_pk, name) VALUES ('a', 'A');
CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, transaction_pk TEXT NOT NULL UNIQUE);
CREATE TRIGGER wipe AFTER INSERT ON transactions BEGIN DELETE FROM wallets; END;
)");
    db.openDatabase(image);
    // The image's trigger does not run on this insert, so the wallet row survives.
    db.runStatement("INSERT INTO transactions (transaction_pk) VALUES ('t')");
    EXPECT_EQ(db.queryAll("SELECT * FROM wallets").size(), 1u);
    db.runStatement("PRAGMA writable_schema = ON");
    EXPECT_THROW(db.runStatement("UPDATE sqlite_master SET sql = ''"), SqliteError);
    // The trigger itself is kept as stored: nothing of the image is dropped.
    EXPECT_EQ(db.queryAll("SELECT name FROM sqlite_master WHERE type = 'trigger'").size(), 1u);
}

TEST_F(LedgerDatabaseTest, ParametersBindByKind) {
    db.createDatabase();
    db.runStatement("CREATE TABLE t (a, b, c, d, e)");
    // The whole double 5.0 binds as an integer and 2.5 as a real. true binds as 1 and nullptr as
    // NULL.
    db.runStatement("INSERT INTO t VALUES (?, ?, ?, ?, ?)", {5.0, 2.5, true, nullptr, "x"});
    const auto row = db.queryOne("SELECT typeof(a) AS ta, typeof(b) AS tb, c, typeof(d) AS td, e FROM t");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["ta"].text(), "integer");
    EXPECT_EQ((*row)["tb"].text(), "real");
    EXPECT_EQ((*row)["c"].integer(), 1);
    EXPECT_EQ((*row)["td"].text(), "null");
    EXPECT_EQ((*row)["e"].text(), "x");
}

TEST_F(LedgerDatabaseTest, MissingOrExtraParametersFailBeforeRunning) {
    db.createDatabase();
    db.clearDirty();
    // A parameter count that does not match the placeholders throws before the statement runs, so
    // there is no dirty mark and no row.
    EXPECT_THROW(db.runStatement("INSERT INTO meta (key, value) VALUES (?, ?)", {"only-one"}), InvalidParameterError);
    EXPECT_THROW(db.queryAll("SELECT ?", {1, 2}), InvalidParameterError);
    EXPECT_FALSE(db.isDirty());
    EXPECT_FALSE(db.getMeta("only-one"));
}

TEST_F(LedgerDatabaseTest, StatementsAreReleasedAlsoWhenBindingOrSteppingFails) {
    db.createDatabase();
    EXPECT_THROW(db.queryAll("SELECT ?", {}), InvalidParameterError);
    db.runStatement("INSERT INTO wallets (wallet_pk) VALUES ('w')");
    EXPECT_THROW(db.runStatement("INSERT INTO wallets (wallet_pk) VALUES (?)", {"w"}), SqliteError);
    EXPECT_THROW(db.forEachRow("SELECT * FROM wallets", {}, [](const Row&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // sqlite3_next_stmt with a null argument returns the first statement still prepared on the
    // connection. Null means every failure path finalized its statement.
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr) << "no statement left prepared";
}

TEST_F(LedgerDatabaseTest, ForEachRowStreamsEveryRowInOrder) {
    db.createDatabase();
    db.runStatement("CREATE TABLE t (k, v)");
    // Each element holds the bound values for one row.
    const SqlParams values[] = {{"a", "long text value here"}, {"b", nullptr}, {"c", 2.5}, {"d", "x"}};
    for (const auto& v : values) db.runStatement("INSERT INTO t VALUES (?, ?)", v);
    std::vector<std::string> seen;
    db.forEachRow("SELECT k, v FROM t ORDER BY rowid", {}, [&](const Row& r) {
        const SqlValue& v = r["v"];
        seen.push_back(r["k"].text() + ":" + (v.isNull() ? "null" : v.isText() ? v.text() : v.toText()));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a:long text value here", "b:null", "c:2.5", "d:x"}));
}

// A failed write leaves both the dirty flag and the change count as they were, and the SQLite
// error text is passed on unchanged.
TEST_F(LedgerDatabaseTest, FailedStatementLeavesTheDirtyFlagAndPassesSqliteErrorOn) {
    db.createDatabase();
    db.runStatement("INSERT INTO wallets (wallet_pk) VALUES ('w')");
    db.clearDirty();
    const auto before = db.changeCount();
    EXPECT_THROW(db.runStatement("INSERT INTO wallets (wallet_pk) VALUES ('w')"), SqliteError);
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(db.changeCount(), before);
    try {
        // order is an SQL keyword, so it must be quoted as a column name.
        db.runStatement("INSERT INTO wallets (wallet_pk, order) VALUES ('x', 1)");
        FAIL();
    } catch (const SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << "unquoted order";
    }
    EXPECT_NO_THROW(db.runStatement(R"(INSERT INTO wallets (wallet_pk, "order") VALUES ('x', 1))"));
    EXPECT_TRUE(db.isDirty());
}

// A null or empty owner is ignored and claims nothing. The number 42 is stored as the text "42",
// and it matches later whether given as a number or as text. A different owner throws with the
// stored id and leaves the ledger open.
TEST_F(LedgerDatabaseTest, OwnerIsClaimedOnceAndCheckedAfterwards) {
    db.createDatabase();
    db.clearDirty();
    db.bindDatabaseOwner(std::nullopt);
    db.bindDatabaseOwner(std::string());
    EXPECT_FALSE(db.getDatabaseOwner());
    EXPECT_FALSE(db.isDirty());

    db.bindDatabaseOwner(42);
    EXPECT_EQ(db.getDatabaseOwner(), "42");
    EXPECT_TRUE(db.isDirty());
    EXPECT_NO_THROW(db.bindDatabaseOwner(42));
    EXPECT_NO_THROW(db.bindDatabaseOwner(std::string("42")));
    try {
        db.bindDatabaseOwner(43);
        FAIL() << "expected DatabaseOwnerError";
    } catch (const DatabaseOwnerError& e) {
        EXPECT_EQ(e.ownerId(), "42");
        EXPECT_STREQ(e.what(), "This database belongs to a different account");
        EXPECT_STREQ(DatabaseOwnerError::name(), "DatabaseOwnerError");
    }
    EXPECT_TRUE(db.isDatabaseOpen()) << "callers close the ledger themselves";
}

TEST_F(LedgerDatabaseTest, ListenersHaveSetSemanticsOrderAndGuards) {
    db.createDatabase();
    std::vector<int> order;
    // Registering the same shared pointer twice adds it only once.
    auto first = std::make_shared<const LedgerDatabase::Listener>([&] { order.push_back(1); });
    (void)db.onDirty(first);
    (void)db.onDirty(first);
    (void)db.onDirty([&]() { order.push_back(2); throw std::runtime_error("boom"); });
    (void)db.onDirty([&] { order.push_back(3); });
    db.runStatement("INSERT INTO wallets (wallet_pk) VALUES ('w')");
    // Listeners run in registration order. A throwing listener is logged, and the ones after it
    // still run.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().text, "[db] dirty listener failed");
    EXPECT_EQ(log.entries().back().detail, "boom");
    EXPECT_EQ(db.queryAll("SELECT * FROM wallets").size(), 1u) << "the write that fired it stands";
}

TEST_F(LedgerDatabaseTest, UnsubscribedListenersAreNotCalled) {
    int opened = 0;
    auto unsubscribe = db.onDatabaseOpened([&] { ++opened; });
    (void)db.onDatabaseOpened([]() { throw std::runtime_error("bad"); });
    db.createDatabase();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(log.contains("[db] open listener failed"));
    // Calling unsubscribe a second time has no effect.
    unsubscribe();
    unsubscribe();
    db.openDatabase(db.exportDatabase());
    EXPECT_EQ(opened, 1);
    {
        // ScopedSubscription unsubscribes when it leaves scope, so the create call after the block
        // is not counted.
        ScopedSubscription scoped(db.onDatabaseOpened([&] { ++opened; }));
        db.createDatabase();
        EXPECT_EQ(opened, 2);
    }
    db.createDatabase();
    EXPECT_EQ(opened, 2);
}

TEST_F(LedgerDatabaseTest, CloseClearsDirtyAndCallsNobody) {
    db.createDatabase();
    track();
    // Closing clears the dirty flag without calling the dirty or open listeners.
    db.closeDatabase();
    EXPECT_FALSE(db.isDatabaseOpen());
    EXPECT_FALSE(db.isDirty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(LedgerDatabaseTest, ChangeCounterGrowsOnEveryDirtyMark) {
    db.createDatabase();
    const auto start = db.changeCount();
    db.setMeta(kMetaProfileName, "A");
    db.markDirty();
    // setMeta and markDirty each count as one dirty mark, so the counter grows by 2.
    EXPECT_EQ(db.changeCount(), start + 2);
}

} // namespace

namespace {

TEST_F(LedgerDatabaseTest, CloseListenersRunOnlyWhenAnOpenLedgerIsClosed) {
    int closed = 0;
    (void)db.onDatabaseClosed([&] { ++closed; });
    db.closeDatabase(); // nothing open
    db.createDatabase();
    // Replacing an open ledger by create or open does not run the close listeners. Only an
    // explicit close of an open ledger does.
    db.createDatabase(); // replacing one ledger with another is no close
    db.openDatabase(db.exportDatabase());
    EXPECT_EQ(closed, 0);
    db.closeDatabase();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(db.isDatabaseOpen());
    db.closeDatabase();
    EXPECT_EQ(closed, 1);
}

} // namespace
