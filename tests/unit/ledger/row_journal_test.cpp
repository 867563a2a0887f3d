// The ledger's row-change journal: what readers catch up from instead of
// reading the whole ledger again.
#include "ledger/db/database.hpp"
#include "ledger_test_support.hpp"
#include "platform/logger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quavel::ledger;
using quavel::platform::MemoryLogger;

namespace {

using Kind = RowChange::Kind;

// Each test gets a fresh schema. nextKey keeps transaction keys unique across several
// addTransactions calls in one test, so the first key is always t0.
struct RowJournalTest : ::testing::Test {
    MemoryLogger log;
    LedgerDatabase db{log};
    int nextKey = 0;

    void SetUp() override { db.createDatabase(); }

    // Returns the integer rowid SQLite gave the wallet, since that is what row changes record, not
    // the text key.
    std::int64_t addWallet(const std::string& key) {
        db.runStatement("INSERT INTO wallets (wallet_pk, name) VALUES (?, ?)", {key, "W " + key});
        return db.queryOne("SELECT id FROM wallets WHERE wallet_pk = ?", {key})->values().front().integer();
    }

    // Inserts one row per statement and collects each rowid in order, so n calls are expected to
    // add n journal entries in the same order.
    std::vector<std::int64_t> addTransactions(int n) {
        std::vector<std::int64_t> rows;
        for (int i = 0; i < n; ++i) {
            const std::string key = "t" + std::to_string(nextKey++);
            db.runStatement("INSERT INTO transactions (transaction_pk, name, amount) VALUES (?, 'x', 1)", {key});
            rows.push_back(db.queryOne("SELECT id FROM transactions WHERE transaction_pk = ?", {key})
                               ->values()
                               .front()
                               .integer());
        }
        return rows;
    }

    std::size_t count(const char* table) { return db.queryAll(std::string("SELECT * FROM ") + table).size(); }

    // Wraps rowChangesSince for positions the test expects to be known. An unknown position fails
    // the check and yields an empty list, so the caller can go on.
    std::vector<RowChange> since(std::uint64_t from) {
        const auto changes = db.rowChangesSince(from);
        EXPECT_TRUE(changes.has_value()) << "changes since " << from << " should be known";
        return changes.value_or(std::vector<RowChange>{});
    }
};

// Compares kind, table and rowid position by position; a size mismatch stops the comparison before
// indexing.
void expectChanges(const std::vector<RowChange>& got, const std::vector<RowChange>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << "change " << i;
        EXPECT_EQ(got[i].table, want[i].table) << "change " << i;
        EXPECT_EQ(got[i].rowid, want[i].rowid) << "change " << i;
    }
}

// Positions count changes: each row change moves the end by one, and since(p) returns the changes
// after position p. So start + 4 skips the first four and leaves the delete and the wallet update.
TEST_F(RowJournalTest, ChangesComeInOrderWithTheirKindsTablesAndRows) {
    const auto start = db.rowChangesEnd();
    EXPECT_TRUE(since(start).empty());

    const auto w = addWallet("w1");
    const auto t = addTransactions(2);
    db.runStatement("UPDATE transactions SET amount = 5 WHERE id = ?", {t[1]});
    db.runStatement("DELETE FROM transactions WHERE id = ?", {t[0]});
    db.runStatement("UPDATE wallets SET name = 'Cash' WHERE id = ?", {w});

    expectChanges(since(start), {{Kind::Insert, "wallets", w},
                                 {Kind::Insert, "transactions", t[0]},
                                 {Kind::Insert, "transactions", t[1]},
                                 {Kind::Update, "transactions", t[1]},
                                 {Kind::Delete, "transactions", t[0]},
                                 {Kind::Update, "wallets", w}});
    EXPECT_EQ(db.rowChangesEnd(), start + 6);

    // From a later position only what came after it.
    expectChanges(since(start + 4), {{Kind::Delete, "transactions", t[0]}, {Kind::Update, "wallets", w}});
    // Asking from the current end gives a known, empty list, while a position beyond the end is
    // unknown rather than empty.
    EXPECT_TRUE(since(db.rowChangesEnd()).empty());
    EXPECT_FALSE(db.rowChangesSince(db.rowChangesEnd() + 1)) << "a position not reached yet is unknown";
}

TEST_F(RowJournalTest, ReadsAndFailedStatementsWriteNothing) {
    addTransactions(1);
    const auto at = db.rowChangesEnd();
    db.queryAll("SELECT * FROM transactions");
    // The insert reuses the key t0, which addTransactions already took, so the unique constraint
    // rejects it and nothing may be recorded.
    EXPECT_THROW(db.runStatement("INSERT INTO transactions (transaction_pk) VALUES ('t0')"), SqliteError);
    EXPECT_EQ(db.rowChangesEnd(), at);
    EXPECT_TRUE(since(at).empty());
}

// SQLite can clear a table without per-row callbacks when a delete has no real condition. Each
// spelling here, including WHERE 1 and lower case, must still report every deleted rowid in
// insertion order.
TEST_F(RowJournalTest, WholeTableDeletesReportEveryRow) {
    struct Case {
        const char* sql;
    };
    const Case cases[] = {{"DELETE FROM transactions"}, {"DELETE FROM transactions WHERE 1"}, {"delete from TRANSACTIONS"}};
    for (const auto& c : cases) {
        const auto rows = addTransactions(5);
        const auto from = db.rowChangesEnd();
        db.runStatement(c.sql);
        EXPECT_EQ(count("transactions"), 0u) << c.sql;
        const auto changes = since(from);
        std::vector<RowChange> want;
        for (const auto r : rows) want.push_back({Kind::Delete, "transactions", r});
        expectChanges(changes, want);
    }
}

// The drop must go through and make all earlier positions unknown. The end must still move
// forward, so a new reader can follow from it.
TEST_F(RowJournalTest, DropTableStillDropsAndForgetsWhatCameBefore) {
    addWallet("w1");
    const auto before = db.rowChangesEnd();
    db.runStatement("DROP TABLE receipt_items");
    EXPECT_FALSE(db.queryOne("SELECT 1 FROM sqlite_master WHERE name = 'receipt_items'")) << "the drop must happen";
    EXPECT_FALSE(db.rowChangesSince(before)) << "a reader from before the drop must read everything";
    EXPECT_GT(db.rowChangesEnd(), before);
    const auto after = db.rowChangesEnd();
    const auto w = addWallet("w2");
    expectChanges(since(after), {{Kind::Insert, "wallets", w}});
}

// The drop must succeed even when the table holds rows.
TEST_F(RowJournalTest, DropOfAFilledLedgerTableDropsIt) {
    addTransactions(3);
    db.runStatement("DROP TABLE transactions");
    EXPECT_FALSE(db.queryOne("SELECT 1 FROM sqlite_master WHERE name = 'transactions'"));
}

// Each schema statement makes earlier positions unknown, but the position right after it is known
// and starts empty.
TEST_F(RowJournalTest, SchemaChangesForgetTheJournal) {
    const char* statements[] = {
        "CREATE TABLE scratch (a INTEGER)",
        "ALTER TABLE wallets ADD COLUMN extra TEXT",
        "CREATE INDEX wallets_by_name ON wallets(name)",
        "DROP INDEX wallets_by_name",
    };
    for (const char* sql : statements) {
        addWallet("w" + std::to_string(count("wallets")));
        const auto before = db.rowChangesEnd();
        db.runStatement(sql);
        EXPECT_FALSE(db.rowChangesSince(before)) << sql;
        EXPECT_TRUE(since(db.rowChangesEnd()).empty()) << sql << ": the new end is followable";
    }
}

// A table dropped and made again is a ledger table like any other: a
// whole-table delete of it must still be reported row by row.
// (The drop itself lets its own delete through; that must not outlive it.)
TEST_F(RowJournalTest, WholeTableDeleteOfARecreatedTableIsReportedRowByRow) {
    // After the drop and recreate, the delete without a condition must yield one row change per
    // budget, two in all.
    db.runStatement("DROP TABLE budgets");
    db.runStatement("CREATE TABLE budgets (id INTEGER PRIMARY KEY AUTOINCREMENT, budget_pk TEXT NOT NULL UNIQUE)");
    db.runStatement("INSERT INTO budgets (budget_pk) VALUES ('b1')");
    db.runStatement("INSERT INTO budgets (budget_pk) VALUES ('b2')");
    const auto from = db.rowChangesEnd();
    db.runStatement("DELETE FROM budgets");
    EXPECT_EQ(count("budgets"), 0u);
    const auto changes = db.rowChangesSince(from);
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(changes->size(), 2u) << "each deleted row must be reported (or the journal forgotten)";
}

// Replacing can remove a conflicting row without reporting it, so on ledger tables it must make
// earlier positions unknown. On meta it is expected to stay followable.
TEST_F(RowJournalTest, ReplaceOnALedgerTableForgetsButOnMetaDoesNot) {
    addTransactions(1);
    struct Case {
        const char* sql;
        bool forgets;
    };
    const Case cases[] = {
        {"INSERT OR REPLACE INTO transactions (transaction_pk, name) VALUES ('t0', 'again')", true},
        {"REPLACE INTO transactions (transaction_pk, name) VALUES ('t0', 'again')", true},
        {"insert or replace into wallets (wallet_pk, name) values ('w9', 'x')", true},
        {"INSERT OR REPLACE INTO meta (key, value) VALUES ('profile_name', 'Ann')", false},
    };
    for (const auto& c : cases) {
        const auto before = db.rowChangesEnd();
        db.runStatement(c.sql);
        EXPECT_EQ(!db.rowChangesSince(before).has_value(), c.forgets) << c.sql;
        EXPECT_TRUE(since(db.rowChangesEnd()).empty()) << c.sql;
    }
    // setMeta writes the meta table the same way: followable.
    const auto before = db.rowChangesEnd();
    // setMeta is expected to add exactly one change, recorded against the meta table.
    db.setMeta(kMetaProfileEmail, "ann@example.com");
    const auto changes = since(before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].table, "meta");
}

TEST_F(RowJournalTest, AReplacedConflictingRowIsNeverReportedAsFollowable) {
    const auto t = addTransactions(1);
    const auto before = db.rowChangesEnd();
    // The conflict on t0 removes the old row without a delete change, so the position before the
    // statement must become unknown.
    db.runStatement("INSERT OR REPLACE INTO transactions (transaction_pk, name) VALUES (?, 'again')", {"t0"});
    EXPECT_EQ(count("transactions"), 1u);
    EXPECT_FALSE(db.rowChangesSince(before)) << "the conflicting row " << t[0] << " went without a row change";
}

TEST_F(RowJournalTest, CreateAndOpenStartANewJournal) {
    addTransactions(3);
    const auto mid = db.rowChangesEnd() - 1;
    const auto end = db.rowChangesEnd();
    const auto image = db.exportDatabase();

    // Opening an image starts a new journal: earlier positions become unknown, the end never goes
    // back, and the new end is followable.
    db.openDatabase(image);
    EXPECT_FALSE(db.rowChangesSince(mid)) << "changes of the ledger opened before are not this one's";
    EXPECT_GE(db.rowChangesEnd(), end) << "positions never go back";
    const auto opened = db.rowChangesEnd();
    const auto t = addTransactions(1);
    expectChanges(since(opened), {{Kind::Insert, "transactions", t[0]}});

    // Creating a fresh ledger likewise discards what was known since opening.
    db.createDatabase();
    EXPECT_FALSE(db.rowChangesSince(opened));
    EXPECT_TRUE(since(db.rowChangesEnd()).empty());
}

// A reader that had taken in every change of one ledger must not be told
// "nothing changed" about another ledger opened in its place.
TEST_F(RowJournalTest, APositionAtTheEndOfAReplacedLedgerIsUnknown) {
    addTransactions(2);
    const auto end = db.rowChangesEnd();
    db.createDatabase();
    // Even the end position, after which nothing was missed, must be unknown once the ledger is
    // replaced.
    EXPECT_FALSE(db.rowChangesSince(end)) << "the whole ledger was replaced";
}

// SQLite reports an update that changes a row number under the new number
// only: the old one would never be reported gone.
TEST_F(RowJournalTest, AChangedRowNumberIsFollowedOrForgotten) {
    const auto t = addTransactions(1);
    const auto from = db.rowChangesEnd();
    // Either outcome passes: the journal is forgotten, or it reports the old rowid as deleted.
    db.runStatement("UPDATE transactions SET id = 5000 WHERE id = ?", {t[0]});
    const auto changes = db.rowChangesSince(from);
    if (!changes) return; // forgotten: readers read everything
    bool oldGone = false;
    for (const auto& c : *changes) oldGone |= c.kind == Kind::Delete && c.rowid == t[0];
    EXPECT_TRUE(oldGone) << "row " << t[0] << " left without a row change";
}

// The limit counts rows, not statements: the journal keeps the newest 4096 row changes. A 4100-row
// insert pushes out everything older, including the position after the tenth insert. Only end -
// 4096 and later stay known, and end - 4097 does not.
TEST_F(RowJournalTest, PastTheLimitOldPositionsBecomeUnknown) {
    const auto start = db.rowChangesEnd();
    addTransactions(10);
    const auto tenth = db.rowChangesEnd();
    // One statement, many rows: the limit counts rows.
    db.runStatement(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4100) "
        "INSERT INTO transactions (transaction_pk) SELECT 'bulk' || i FROM n");
    EXPECT_EQ(db.rowChangesEnd(), tenth + 4100);
    EXPECT_FALSE(db.rowChangesSince(start));
    EXPECT_FALSE(db.rowChangesSince(tenth));
    // The newest 4096 are still there, in order.
    const auto newest = db.rowChangesSince(db.rowChangesEnd() - 4096);
    ASSERT_TRUE(newest.has_value());
    ASSERT_EQ(newest->size(), 4096u);
    // The bulk rows get consecutive rowids, so ascending rowids show the changes are still in
    // insertion order.
    for (std::size_t i = 1; i < newest->size(); ++i) EXPECT_EQ((*newest)[i].rowid, (*newest)[i - 1].rowid + 1);
    EXPECT_FALSE(db.rowChangesSince(db.rowChangesEnd() - 4097));
}

TEST_F(RowJournalTest, ForgetRowChangesEndsWhatIsKnown) {
    addTransactions(2);
    const auto before = db.rowChangesEnd();
    // forgetRowChanges makes earlier positions unknown, while changes after it are recorded as
    // usual.
    db.forgetRowChanges();
    EXPECT_FALSE(db.rowChangesSince(before));
    const auto t = addTransactions(1);
    expectChanges(since(db.rowChangesEnd() - 1), {{Kind::Insert, "transactions", t[0]}});
}

TEST_F(RowJournalTest, VersionMovesWithEveryChangeAndEveryLedger) {
    // After one change the newer version covers the older but not the reverse. Opening an image
    // and closing the database each raise the generation, and the newer version still covers the
    // older.
    const LedgerVersion a = db.version();
    addTransactions(1);
    const LedgerVersion b = db.version();
    EXPECT_TRUE(b.covers(a));
    EXPECT_FALSE(a.covers(b));
    EXPECT_NE(a, b);
    db.openDatabase(db.exportDatabase());
    const LedgerVersion c = db.version();
    EXPECT_GT(c.generation, b.generation);
    EXPECT_TRUE(c.covers(b));
    db.closeDatabase();
    EXPECT_GT(db.version().generation, c.generation);
}

} // namespace
