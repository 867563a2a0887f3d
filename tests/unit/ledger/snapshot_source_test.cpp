// Views over one shared snapshot: what each view sees of its own and others'
// changes, and that a snapshot caught up from the row journal holds exactly
// what reading the whole ledger gives.
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/store_views.hpp"
#include "store_fixture.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace quavel::ledger;
using quavel::ledger::testing::StoreFixture;

namespace {

// Seeds row numbers 2, 4, … 6000. The tests index the transaction list at 1000, 1234, 1500 and
// 2500, and the edits touch row numbers such as 600, 1000–1400 and 3000, so all of these must fall
// inside the seeded range.
constexpr int kSeeded = 3000;

// The CREATE of the budgets table as a new ledger has it.
constexpr const char* kBudgetsTable = R"(CREATE TABLE budgets (
  id INTEGER PRIMARY KEY AUTOINCREMENT, budget_pk TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0, colour TEXT NOT NULL DEFAULT '#00D1A0', icon_name TEXT NOT NULL DEFAULT 'B',
  start_date INTEGER NOT NULL DEFAULT 0, end_date INTEGER NOT NULL DEFAULT 0, category_fks TEXT,
  category_fks_exclude TEXT, wallet_fks TEXT, wallet_fk TEXT NOT NULL DEFAULT '0',
  income INTEGER NOT NULL DEFAULT 0, archived INTEGER NOT NULL DEFAULT 0,
  added_transactions_only INTEGER NOT NULL DEFAULT 0, period_length INTEGER NOT NULL DEFAULT 1,
  reoccurrence TEXT, pinned INTEGER NOT NULL DEFAULT 0, "order" INTEGER NOT NULL DEFAULT 0))";

// Checks the size first, so the walk below can step `w` alongside `got` without passing the end of
// `want`. Records are compared with their own ==, and only the first unequal pair is printed, as
// JSON.
template <typename Record>
void expectSameList(const SharedList<Record>& got, const SharedList<Record>& want, const char* name,
                    const std::string& where) {
    // ASSERT_EQ returns from this helper only, so the caller still compares the remaining lists
    // after a size mismatch here.
    ASSERT_EQ(got.size(), want.size()) << name << " " << where;
    std::size_t index = 0;
    auto w = want.begin();
    for (const Record& g : got) {
        // The first difference says enough; thousands of lines would not.
        if (!(g == *w)) {
            ADD_FAILURE() << name << " " << where << ": record " << index << " differs: " << toJson(g).dump()
                          << " vs " << toJson(*w).dump();
            return;
        }
        ++w;
        ++index;
    }
}

// Compares all seven lists independently, so a difference in one list does not hide differences in
// the others.
void expectSameLists(const StoreView& got, const StoreView& want, const std::string& where) {
    expectSameList(got.wallets(), want.wallets(), "wallets", where);
    expectSameList(got.categories(), want.categories(), "categories", where);
    expectSameList(got.transactions(), want.transactions(), "transactions", where);
    expectSameList(got.budgets(), want.budgets(), "budgets", where);
    expectSameList(got.goals(), want.goals(), "goals", where);
    expectSameList(got.assocTitles(), want.assocTitles(), "assocTitles", where);
    expectSameList(got.recurringRules(), want.recurringRules(), "recurringRules", where);
}

// Adds a seeded ledger, a rule inserter and a reference full read to StoreFixture, along with
// counters and lookups that the tests below share.
struct SnapshotFixture : StoreFixture {
    // A ledger of kSeeded transactions with row numbers 2, 4, 6… (gaps to
    // insert into), some of them deposits to goal g1, some unpaid; a goal,
    // a budget, a title rule, a wallet and one active recurring rule.
    void seedLedger() {
        // EveryKindOfEditEndsAsAFullReadWouldRead seeds once per edit and asserts exactly kSeeded
        // + 1 transactions each time, so it relies on this starting a fresh ledger rather than
        // adding to the last one.
        db.createDatabase();
        // Row i gets id 2i and pk 'seed' || i. For example, i = 10 gives id 20, name 'Title 10',
        // amount 2.5, a NULL note (10 % 5 = 0), category c5, wallet '0', an expense, paid,
        // objective g1 and shipping 1. Every eleventh title gets a literal '&amp; co' suffix, and
        // every thirteenth row is unpaid.
        db.runStatement(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kSeeded) +
            ") INSERT INTO transactions (id, transaction_pk, name, amount, note, category_fk, wallet_fk, "
            "date_created, income, paid, objective_fk, shipping) "
            "SELECT i * 2, 'seed' || i, 'Title ' || (i % 37) || CASE WHEN i % 11 = 0 THEN ' &amp; co' ELSE '' END, "
            "(i % 50) * 0.25, CASE WHEN i % 5 = 0 THEN NULL ELSE 'note ' || (i % 3) END, 'c' || (i % 6 + 1), "
            "CASE WHEN i % 4 = 0 THEN 'w1' ELSE '0' END, 1700000000000 + i * 3600000, i % 9 = 0, i % 13 != 0, "
            "CASE WHEN i % 10 = 0 THEN 'g1' ELSE NULL END, i % 3 FROM n");
        insertRow(db, "wallets", walletToRow(Wallet{.id = "w1", .name = "Bank"}));
        insertRow(db, "objectives", goalToRow(Goal{.id = "g1", .name = "Bike", .targetAmount = 500}));
        insertRow(db, "objectives", goalToRow(Goal{.id = "g2", .name = "Trip", .targetAmount = 900}));
        insertRow(db, "budgets", budgetToRow(Budget{.id = "b1", .name = "Food", .amount = 300}));
        // Maps the seeded title "Title 1" to category c2, so that adding a "Title 1" transaction
        // with another category has a rule to move.
        insertRow(db, "associated_titles",
                  associatedTitleToRow(AssociatedTitle{.id = "a1", .title = "Title 1", .categoryId = "c2"}));
        // This is the one active rule of the seed. The first load writes one unpaid occurrence for
        // it, which makes the transaction count kSeeded + 1.
        insertRule("r1", "2024-04-05");
    }

    // Inserts a rule titled "Rent <id>" of 900, starting on 2024-03-05. Its creation time and the
    // row's time argument both come from the fixture clock, so repeated runs write identical rows.
    void insertRule(const std::string& id, const std::string& next) {
        RecurringRule r;
        r.id = id;
        r.title = "Rent " + id;
        r.amount = 900;
        r.startDate = "2024-03-05";
        r.nextDate = next;
        r.createdAt = clock.nowMs();
        insertRow(db, "recurring_rules", recurringRuleToRow(r, clock.nowMs()));
    }

    // What reading the whole ledger gives: a view of a source of its own.
    void expectSameAsFullRead(const StoreView& view, const std::string& where) {
        // Builds a second source from the same deps. Its view reads the ledger whole, which gives
        // the reference that caught-up views are measured against.
        SnapshotSource fresh{deps};
        StoreView full(fresh);
        expectSameLists(view, full, where);
    }

    // Counts unpaid occurrences in the ledger itself, so a view's list can be checked against the
    // rows and not just against another view.
    std::size_t pendingRowsOf(const std::string& ruleId) {
        return db.queryAll("SELECT 1 FROM transactions WHERE recurring_fk = ? AND paid = 0", {ruleId}).size();
    }
    // Counts a view's unpaid transactions that carry this rule id; a record whose recurringFk is
    // empty never counts.
    static std::size_t pendingListedOf(const StoreView& view, const std::string& ruleId) {
        return static_cast<std::size_t>(std::count_if(view.transactions().begin(), view.transactions().end(),
                                                      [&](const Transaction& t) {
                                                          return !t.paid && t.recurringFk && *t.recurringFk == ruleId;
                                                      }));
    }
    static const Goal& goal(const StoreView& view, const std::string& id) {
        // Dereferences the lookup without a check, so callers pass only goal ids that the view
        // holds, such as g1 or g2 after seedLedger.
        return view.goals()[*view.goals().indexWhere([&](const Goal& g) { return g.id == id; })];
    }
    // True when `a` holds some of the very records of `b` (a list caught up
    // from `b`, not read again).
    static bool sharesRecords(const SharedList<Transaction>& a, const SharedList<Transaction>& b) {
        // Compares addresses, not values. A list read again holds new records at new addresses, so
        // one shared address shows that the list was caught up from `b`.
        std::unordered_set<const Transaction*> held;
        for (const auto& t : b) held.insert(&t);
        return std::any_of(a.begin(), a.end(), [&](const Transaction& t) { return held.contains(&t); });
    }
};

// --- What each view sees ------------------------------------------------------------

using ViewPromisesTest = SnapshotFixture;

TEST_F(ViewPromisesTest, AViewSeesItsOwnChangesAtOnce) {
    seedLedger();
    auto view = makeView();
    const auto id = view->addTransaction(tx("Lunch", 12));
    // The list puts the newly added transaction first.
    EXPECT_EQ(view->transactions().front().id, id);
    // Index 1500 is still a seeded record after the add, and it is reused below for the update and
    // then the delete.
    const std::string middle = view->transactions()[1500].id;
    view->updateTransaction(middle, [](Transaction& t) { t.title = "Changed"; });
    EXPECT_EQ(view->transactions()[1500].title, "Changed");
    view->deleteTransaction(middle);
    EXPECT_FALSE(view->transactions().indexWhere([&](const Transaction& t) { return t.id == middle; }));
    // 3000 seeded + 1 pending occurrence + 1 added − 1 deleted gives 3001.
    EXPECT_EQ(view->transactions().size(), static_cast<std::size_t>(kSeeded) + 2 - 1) << "seeded, the pending one, the added one, less the deleted";
}

TEST_F(ViewPromisesTest, AnotherViewSeesAChangeOnlyAfterItLoads) {
    seedLedger();
    auto a = makeView();
    auto b = makeView();
    const std::string middle = a->transactions()[1000].id;
    const auto added = a->addTransaction(tx("Lunch", 12));
    a->updateTransaction(middle, [](Transaction& t) { t.amount = 77; });
    const auto category = a->addCategory(Category{.name = "Pets"});

    // `b` has not loaded since `a` changed the ledger, so it must not see the added transaction or
    // the new category yet.
    EXPECT_FALSE(b->transactions().indexWhere([&](const Transaction& t) { return t.id == added; }));
    EXPECT_FALSE(b->categories().indexWhere([&](const Category& c) { return c.id == category; }));

    bool done = false;
    // No event loop runs in this test, so the load finishes and calls back before load returns.
    b->load([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(b->loading());
    ASSERT_TRUE(b->transactions().indexWhere([&](const Transaction& t) { return t.id == added; }));
    const auto m = b->transactions().indexWhere([&](const Transaction& t) { return t.id == middle; });
    ASSERT_TRUE(m);
    EXPECT_EQ(b->transactions()[*m].amount, 77);
    EXPECT_TRUE(b->categories().indexWhere([&](const Category& c) { return c.id == category; }));
    expectSameAsFullRead(*b, "after b loaded");
}

TEST_F(ViewPromisesTest, AChangeThroughOneViewLeavesAnothersRecordsAlone) {
    seedLedger();
    auto a = makeView();
    auto b = makeView();
    // toVector copies the values, so the later comparisons check contents rather than whether `b`
    // still points at the same records.
    const auto bTransactions = b->transactions().toVector();
    const auto bGoals = b->goals().toVector();
    const auto bWallets = b->wallets().toVector();
    const auto bCategories = b->categories().toVector();
    const auto bBudgets = b->budgets().toVector();
    const auto bTitles = b->assocTitles().toVector();

    // kSeeded / 2 = 1500, a record in the middle of the list.
    const std::string middle = a->transactions()[kSeeded / 2].id;
    a->updateTransaction(middle, [](Transaction& t) {
        t.title = "Changed";
        t.amount = 1234;
        // Moves this deposit from goal g1 to g2, which changes both goals' amounts in `a`.
        t.objectiveFk = SharedText("g2");
    });
    a->addTransaction(tx("Lunch", 12, EntryType::Expense, "c9"));
    a->addGoalProgress("g1", 40);
    // This deletes a different record from the one updated above, taken from `a`'s list after the
    // add shifted it by one.
    a->deleteTransaction(a->transactions()[2500].id);
    a->updateWallet("w1", [](Wallet& w) { w.name = "Renamed"; });
    a->updateCategory(a->categories()[0].id, [](Category& c) { c.name = "Renamed"; });
    a->deleteBudget("b1");
    a->addTransaction(tx("Title 1", 3, EntryType::Expense, "c5")); // moves the title rule

    // After every kind of change through `a`, `b`'s lists must still equal the copies taken
    // before.
    EXPECT_EQ(b->transactions().toVector(), bTransactions);
    EXPECT_EQ(b->goals().toVector(), bGoals);
    EXPECT_EQ(b->wallets().toVector(), bWallets);
    EXPECT_EQ(b->categories().toVector(), bCategories);
    EXPECT_EQ(b->budgets().toVector(), bBudgets);
    EXPECT_EQ(b->assocTitles().toVector(), bTitles);
    // And the change is a's.
    const auto changed = a->transactions().indexWhere([&](const Transaction& t) { return t.id == middle; });
    ASSERT_TRUE(changed);
    EXPECT_EQ(a->transactions()[*changed].title, "Changed");
}

TEST_F(ViewPromisesTest, ViewsOnAnUnchangedLedgerShareTheirRecords) {
    seedLedger();
    auto a = makeView();
    auto b = makeView();
    ASSERT_EQ(a->transactions().size(), b->transactions().size());
    // Equal addresses mean both views hold the snapshot's single record and not copies of it.
    EXPECT_EQ(&a->transactions()[1234], &b->transactions()[1234]);
    EXPECT_TRUE(a->transactions()[1234].title.sharesWith(b->transactions()[1234].title));
    EXPECT_EQ(&a->goals()[0], &b->goals()[0]);
    EXPECT_EQ(&a->wallets()[0], &b->wallets()[0]);
    // Equal titles of different records are one text too.
    const auto& t = a->transactions();
    // Seeded titles repeat every 37 rows. The test expects records 0 and 37 to hold equal titles
    // and checks that the text behind them is stored once.
    EXPECT_TRUE(t[0].title.sharesWith(t[37].title)) << t[0].title.str() << " / " << t[37].title.str();

    // A change copies one chunk for the view that made it; the other keeps
    // sharing every chunk with the snapshot.
    const double amountBefore = t[1234].amount;
    a->updateTransaction(t[1234].id, [&](Transaction& x) { x.amount = amountBefore + 1; });
    // Changing one record copies only the chunk that holds it, so `a` owns exactly one chunk.
    EXPECT_EQ(a->transactions().ownedChunkCount(), 1u);
    EXPECT_NE(&a->transactions()[1234], &b->transactions()[1234]);
    // The indices on both sides of 1234, and the last index kSeeded (the list holds kSeeded + 1
    // records), must still be the very records `b` holds.
    for (const std::size_t i : {std::size_t{0}, std::size_t{1023}, std::size_t{1536}, std::size_t{kSeeded}})
        EXPECT_EQ(&a->transactions()[i], &b->transactions()[i]) << i;
    EXPECT_EQ(b->transactions()[1234].amount, amountBefore);
    EXPECT_EQ(a->transactions()[1234].amount, amountBefore + 1);
}

TEST_F(ViewPromisesTest, ClosingAViewFreesWhatItCopied) {
    seedLedger();
    StoreViews views{deps};
    const auto id = views.open(1);
    const auto other = views.open(1);
    StoreView& view = views.get(id);
    // The update makes the view copy one chunk of its own.
    view.updateTransaction(view.transactions()[10].id, [](Transaction& t) { t.amount = 5; });
    // A holder of the view's records with a chunk index of its own (its own
    // last chunk), so each chunk's count tells who else holds it.
    SharedList<Transaction> held = view.transactions();
    // Pushing onto the copy gives `held` a chunk index of its own, which is what lets
    // ownedChunkCount count the chunks nobody else holds.
    held.pushBack(Transaction{});
    EXPECT_EQ(held.ownedChunkCount(), 1u) << "the view's own chunk is the view's and ours";

    // Once the view is closed, `held` is the only holder of the chunk the view copied, so it owns
    // that chunk as well as its own last chunk.
    views.close(id);
    EXPECT_EQ(held.ownedChunkCount(), 2u) << "the closed view let go of its chunk";
    EXPECT_THROW(views.get(id), StoreViewNotFoundError);
    EXPECT_NO_THROW(views.get(other));
    EXPECT_EQ(views.size(), 1u);
    // The id is already gone; the test expects a second close to return without throwing.
    views.close(id); // closing twice is harmless

    // A view destroyed outright lets go the same way.
    auto direct = makeView();
    direct->updateTransaction(direct->transactions()[10].id, [](Transaction& t) { t.amount = 6; });
    SharedList<Transaction> heldToo = direct->transactions();
    heldToo.pushBack(Transaction{});
    EXPECT_EQ(heldToo.ownedChunkCount(), 1u);
    // Destroying the view directly, rather than through StoreViews, must release its chunk the
    // same way.
    direct.reset();
    EXPECT_EQ(heldToo.ownedChunkCount(), 2u);

    // Dropping a page generation closes its views.
    const auto gen2 = views.open(2);
    // Both `id` (already closed) and `other` were opened in generation 1, so dropping it removes
    // `other` and keeps `gen2`.
    views.dropGeneration(1);
    EXPECT_THROW(views.get(other), StoreViewNotFoundError);
    EXPECT_NO_THROW(views.get(gen2));
}

TEST_F(ViewPromisesTest, AClosedViewIsNotLoadedWhenALedgerOpens) {
    seedLedger();
    StoreViews views{deps};
    int loads = 0;
    // The listener counts the loads that opening a ledger starts for the open views.
    views.setLoadListener([&](const std::string&) { ++loads; });
    const auto id = views.open(1);
    // Reopening an export of the same ledger counts as opening a ledger, which loads the one open
    // view once.
    db.openDatabase(db.exportDatabase());
    EXPECT_EQ(loads, 1);
    views.close(id);
    // With no views left open, opening a ledger must neither throw nor load anything.
    EXPECT_NO_THROW(db.openDatabase(db.exportDatabase()));
    EXPECT_EQ(loads, 1);
}

// --- A caught-up snapshot holds what a full read holds --------------------------------

struct Edit {
    // Used both as the trace label and as the "where" text of the list comparisons.
    const char* name;
    // Some edits go through the editor view and others write to the ledger directly, past every
    // view, so a reader's catch-up has to take in both kinds of change.
    std::function<void(SnapshotFixture&, StoreView&)> apply;
    // Whether the journal can follow it (the next load catches up rather than
    // reading everything).
    bool followable;
};

// The list is built once and shared by both catch-up tests. The cumulative test applies the
// entries in this order, each on top of the last.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> kEdits = {
        {"add through a view", [](SnapshotFixture& f, StoreView& v) { v.addTransaction(f.tx("Lunch", 12.5)); }, true},
        {"update in the middle through a view",
         [](SnapshotFixture&, StoreView& v) {
             v.updateTransaction(v.transactions()[1500].id, [](Transaction& t) {
                 t.title = "Changed &";
                 t.amount = 99.75;
                 t.date = "2020-02-29";
             });
         },
         true},
        {"delete in the middle through a view",
         [](SnapshotFixture&, StoreView& v) { v.deleteTransaction(v.transactions()[1500].id); }, true},
        {"insert into a gap of row numbers",
         [](SnapshotFixture& f, StoreView&) {
             // Seeded row numbers are all even. Row 3001 sits between 3000 and 3002, and row 1
             // comes before the first seeded row 2, so neither insert goes at the end of the list.
             f.db.runStatement("INSERT INTO transactions (id, transaction_pk, name, amount, date_created) "
                               "VALUES (3001, 'gap', 'In the gap', 4.5, 1700000000000)");
             f.db.runStatement("INSERT INTO transactions (id, transaction_pk, name) VALUES (1, 'first', 'First')");
         },
         true},
        {"update several directly",
         [](SnapshotFixture& f, StoreView&) {
             // Touches rows 14, 28, … 2996 and flips their paid flag, which also changes which of
             // them count toward goals.
             f.db.runStatement("UPDATE transactions SET amount = amount + 1, paid = 1 - paid WHERE id % 14 = 0 AND id < 3000");
         },
         true},
        {"delete several directly",
         [](SnapshotFixture& f, StoreView&) { f.db.runStatement("DELETE FROM transactions WHERE id BETWEEN 1000 AND 1400"); },
         true},
        {"insert then delete and update then delete",
         [](SnapshotFixture& f, StoreView&) {
             // Both pairs of statements cancel out within one journal span: a row added and then
             // removed, and a row updated and then removed. The caught-up list must show neither
             // pair.
             f.db.runStatement("INSERT INTO transactions (transaction_pk, name) VALUES ('brief', 'Brief')");
             f.db.runStatement("DELETE FROM transactions WHERE transaction_pk = 'brief'");
             f.db.runStatement("UPDATE transactions SET name = 'x' WHERE id = 600");
             f.db.runStatement("DELETE FROM transactions WHERE id = 600");
         },
         true},
        {"delete every transaction", [](SnapshotFixture& f, StoreView&) { f.db.runStatement("DELETE FROM transactions"); },
         false},
        {"delete every transaction, then add one",
         [](SnapshotFixture& f, StoreView&) {
             // Uses a different form of whole-table delete from the entry above, then adds a row.
             // The entry is marked not followable, so only equality with a full read is required.
             f.db.runStatement("DELETE FROM transactions WHERE 1");
             f.db.runStatement("INSERT INTO transactions (transaction_pk, name) VALUES ('after', 'After')");
         },
         false},
        {"wallets", [](SnapshotFixture& f, StoreView& v) {
             v.addWallet(Wallet{.name = "Cash"});
             // The literal '&amp;' is stored as written, so the caught-up wallet must keep it
             // unchanged.
             f.db.runStatement("UPDATE wallets SET name = 'Bank &amp; Co' WHERE wallet_pk = 'w1'");
         }, true},
        {"categories", [](SnapshotFixture&, StoreView& v) {
             v.addCategory(Category{.name = "Pets"});
             v.deleteCategory(v.categories()[1].id);
         }, true},
        {"budgets", [](SnapshotFixture& f, StoreView& v) {
             // The new budget names two categories, so the category id list must survive a
             // catch-up.
             v.addBudget(Budget{.name = "Fun", .amount = 50, .categoryIds = {"c1", "c2"}});
             f.db.runStatement("UPDATE budgets SET amount = 10 WHERE budget_pk = 'b1'");
         }, true},
        {"goals", [](SnapshotFixture& f, StoreView& v) {
             v.addGoal(Goal{.name = "Car", .targetAmount = 10});
             f.db.runStatement("UPDATE objectives SET name = 'Bicycle' WHERE objective_pk = 'g1'");
         }, true},
        {"goal deposits through a view", [](SnapshotFixture&, StoreView& v) {
             v.addGoalProgress("g1", 40);
             v.addGoalProgress("g2", 12.5);
         }, true},
        {"goal deposits directly", [](SnapshotFixture& f, StoreView&) {
             // Deposits to g1 at rows below 2000 double. Row 40 moves its deposit to g2, row 200
             // becomes unpaid, and row 400 is deleted, so both goals' amounts have to be
             // recomputed.
             f.db.runStatement("UPDATE transactions SET amount = amount * 2 WHERE objective_fk = 'g1' AND id < 2000");
             f.db.runStatement("UPDATE transactions SET objective_fk = 'g2' WHERE id = 40");
             f.db.runStatement("UPDATE transactions SET paid = 0 WHERE id = 200");
             f.db.runStatement("DELETE FROM transactions WHERE id = 400");
         }, true},
        {"title rules", [](SnapshotFixture& f, StoreView& v) {
             v.addTransaction(f.tx("Brand new title", 1, EntryType::Expense, "c3"));
             // Removes the seeded title rule straight from the table while the view adds a
             // transaction with a brand-new title.
             f.db.runStatement("DELETE FROM associated_titles WHERE associated_title_pk = 'a1'");
         }, true},
        {"a new active rule", [](SnapshotFixture& f, StoreView&) { f.insertRule("r2", "2024-05-01"); }, true},
        {"a rule ended", [](SnapshotFixture& f, StoreView&) {
             // Ends r1 after its occurrences, which the catch-up has to reflect in what is listed
             // for r1.
             f.db.runStatement("UPDATE recurring_rules SET end_type = 'after', end_count = 1, total_occurrences = 2 "
                               "WHERE recurring_pk = 'r1'");
         }, true},
        {"the pending occurrence deleted", [](SnapshotFixture& f, StoreView&) {
             // Removes r1's pending occurrence directly. The per-rule check afterwards allows at
             // most one pending row and requires the view to list as many as the ledger holds.
             f.db.runStatement("DELETE FROM transactions WHERE recurring_fk = 'r1' AND paid = 0");
         }, true},
        {"a replace", [](SnapshotFixture& f, StoreView&) {
             // seed700 already exists, so the insert replaces its row. The entry is marked not
             // followable, so only equality with a full read is checked.
             f.db.runStatement("INSERT OR REPLACE INTO transactions (transaction_pk, name, amount) "
                               "VALUES ('seed700', 'Replaced', 3)");
         }, false},
        {"a table dropped and made again", [](SnapshotFixture& f, StoreView&) {
             // Recreates budgets with the CREATE that a new ledger uses, then adds one budget, so
             // the list must become exactly that one row.
             f.db.runStatement("DROP TABLE budgets");
             f.db.runStatement(kBudgetsTable);
             f.db.runStatement("INSERT INTO budgets (budget_pk, name, amount) VALUES ('b9', 'New', 5)");
         }, false},
        {"every transaction updated (too many to follow)", [](SnapshotFixture& f, StoreView&) {
             // Changes every seeded row. The entry's name calls this too many to follow, so only
             // equality with a full read is required.
             f.db.runStatement("UPDATE transactions SET shipping = shipping + 1");
         }, false},
        {"an upsert", [](SnapshotFixture& f, StoreView&) {
             // seed800 exists, so this statement takes the update branch; 'fresh' does not, so the
             // second statement inserts a row.
             f.db.runStatement("INSERT INTO transactions (transaction_pk, name, amount) VALUES ('seed800', 'Upserted', 2) "
                               "ON CONFLICT(transaction_pk) DO UPDATE SET name = excluded.name, amount = excluded.amount");
             f.db.runStatement("INSERT INTO transactions (transaction_pk, name) VALUES ('fresh', 'Fresh') "
                               "ON CONFLICT(transaction_pk) DO UPDATE SET name = excluded.name");
         }, true},
        {"meta written", [](SnapshotFixture& f, StoreView&) { f.db.setMeta(kMetaProfileName, "Ann"); }, true},
    };
    // Returns the one static vector, so both tests see the same entries in the same order.
    return kEdits;
}

using CatchUpTest = SnapshotFixture;

// Each edit starts from a freshly seeded ledger, so every edit is checked against the same
// starting snapshot.
TEST_F(CatchUpTest, EveryKindOfEditEndsAsAFullReadWouldRead) {
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        seedLedger();
        auto editor = makeView();
        // A copy sharing the editor's records from the first snapshot. sharesRecords later looks
        // for these addresses in the reader's list.
        const SharedList<Transaction> before = editor->transactions();
        ASSERT_EQ(before.size(), static_cast<std::size_t>(kSeeded) + 1) << "seeded and one pending occurrence";
        edit.apply(*this, *editor);

        // The reader is created after the edit, so its first load has to bring the earlier
        // snapshot up to date with the edit.
        auto reader = makeView();
        expectSameAsFullRead(*reader, edit.name);
        // Entries marked not followable may be read whole, so sharing is required only of the
        // followable ones.
        if (edit.followable) {
            EXPECT_TRUE(sharesRecords(reader->transactions(), before)) << "caught up from the journal, not read whole";
        }
        // Loading the editor again gives it the same lists too.
        editor->load();
        expectSameLists(*editor, *reader, std::string(edit.name) + " (the editor)");
        // One pending occurrence per active rule, never two.
        for (const char* rule : {"r1", "r2"}) {
            EXPECT_LE(pendingRowsOf(rule), 1u) << rule;
            EXPECT_EQ(pendingListedOf(*reader, rule), pendingRowsOf(rule)) << rule;
        }
    }
}

// Each edit on top of the previous ones, loads in between: the snapshot
// is caught up from one caught-up snapshot after another.
TEST_F(CatchUpTest, EditsOneAfterAnotherStayEqualToAFullRead) {
    // Seeds once. Each edit then acts on the ledger as the previous edits left it, and the reader
    // loads after each one.
    seedLedger();
    auto editor = makeView();
    auto reader = makeView();
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        edit.apply(*this, *editor);
        // Each load catches up from the snapshot the previous load left, so any error builds up
        // and shows in a later comparison.
        reader->load();
        expectSameAsFullRead(*reader, edit.name);
        EXPECT_LE(pendingRowsOf("r1"), 1u);
    }
}

TEST_F(CatchUpTest, GoalAmountsFollowTheirDepositsAfterCatchingUp) {
    seedLedger();
    auto a = makeView();
    auto b = makeView();
    // The seeded amount of g1, read before any view changes it.
    const double start = goal(*b, "g1").currentAmount;
    // The seeded deposits: every tenth, paid unless a multiple of 13, expenses
    // unless a multiple of 9 (incomes take back).
    double seeded = 0;
    // `i` is the seed index, where row id = 2i. For example, i = 10 adds 2.5, i = 90 is an income
    // and takes back 10, and i = 130 is unpaid and is skipped.
    for (int i = 10; i <= kSeeded; i += 10)
        if (i % 13 != 0) seeded += (i % 9 == 0 ? -1 : 1) * (i % 50) * 0.25;
    // The amounts are multiples of 0.25 and the totals stay small enough that the sum is exact, so
    // exact equality holds.
    EXPECT_EQ(start, seeded);

    a->addGoalProgress("g1", 40);
    // A deposit through `a` counts toward g1 in `a` at once; `b` sees it only after loading.
    EXPECT_EQ(goal(*a, "g1").currentAmount, start + 40) << "the view's own deposit counts at once";
    b->load();
    EXPECT_EQ(goal(*b, "g1").currentAmount, start + 40);

    // seed20 is a paid deposit of 5 to g1.
    db.runStatement("UPDATE transactions SET amount = 100 WHERE transaction_pk = 'seed20'");
    b->load();
    // seed20's deposit of 5 becomes 100, so the amount rises by 95.
    EXPECT_EQ(goal(*b, "g1").currentAmount, start + 40 - 5 + 100);
    db.runStatement("DELETE FROM transactions WHERE transaction_pk = 'seed20'");
    b->load();
    // Deleting the row takes its 100 away as well, leaving the seeded amount minus 5 plus the 40
    // deposited through `a`.
    EXPECT_EQ(goal(*b, "g1").currentAmount, start + 40 - 5);
    expectSameAsFullRead(*b, "after the deposits");
}

// A table dropped and made again: a whole-table delete of it still reaches
// the snapshot row by row.
TEST_F(CatchUpTest, AWholeTableDeleteOfARecreatedTableIsTakenIn) {
    seedLedger();
    auto view = makeView();
    db.runStatement("DROP TABLE budgets");
    db.runStatement(kBudgetsTable);
    // After the recreate, budgets holds only b9; the seeded b1 went with the dropped table.
    db.runStatement("INSERT INTO budgets (budget_pk, name, amount) VALUES ('b9', 'New', 5)");
    view->load();
    ASSERT_EQ(view->budgets().size(), 1u);
    // The view must drop b9 here, even though this whole-table delete acts on a table made after
    // its snapshot.
    db.runStatement("DELETE FROM budgets");
    view->load();
    EXPECT_EQ(view->budgets().size(), 0u);
    expectSameAsFullRead(*view, "after the delete");
}

// An update that changes a row number reaches the row hook under the new
// number only; the snapshot must not list the record twice.
TEST_F(CatchUpTest, AChangedRowNumberIsTakenIn) {
    seedLedger();
    auto view = makeView();
    // Row 3000 moves past every other row, and row 4000 moves before all but row 2. Either record
    // listed twice, or left at its old place, would fail the comparison.
    db.runStatement("UPDATE transactions SET id = 100001 WHERE id = 3000");
    db.runStatement("UPDATE transactions SET id = 3 WHERE id = 4000");
    view->load();
    expectSameAsFullRead(*view, "after the row numbers changed");
}

// --- The recurring pass ---------------------------------------------------------------

using RecurringPassTest = SnapshotFixture;

TEST_F(RecurringPassTest, OnePendingOccurrencePerActiveRuleHoweverViewsLoad) {
    seedLedger();
    // A second active rule, and below it an inactive r3 that must never get an occurrence.
    insertRule("r2", "2024-06-01");
    RecurringRule inactive;
    inactive.id = "r3";
    inactive.startDate = inactive.nextDate = "2024-03-01";
    inactive.isActive = false;
    insertRow(db, "recurring_rules", recurringRuleToRow(inactive, clock.nowMs()));

    auto a = makeView();
    auto b = makeView();
    // Repeated loads on two views must not queue more than one occurrence per active rule.
    for (int i = 0; i < 3; ++i) {
        a->load();
        b->load();
    }
    // Reopening the ledger loads both views together.
    db.openDatabase(db.exportDatabase()); // both views load at once, from a full read
    for (const char* rule : {"r1", "r2"}) {
        EXPECT_EQ(pendingRowsOf(rule), 1u) << rule;
        EXPECT_EQ(pendingListedOf(*a, rule), 1u) << rule;
        EXPECT_EQ(pendingListedOf(*b, rule), 1u) << rule;
    }
    EXPECT_EQ(pendingRowsOf("r3"), 0u);

    // A pending occurrence deleted: the next load queues one again, once.
    a->deleteTransaction(a->transactions()[*a->transactions().indexWhere([](const Transaction& t) {
                                               return !t.paid && t.recurringFk && *t.recurringFk == "r2";
                                           })]
                             .id);
    EXPECT_EQ(pendingRowsOf("r2"), 0u);
    // `b` loads first and queues the new occurrence; `a`'s load after it must find that one and
    // not write another.
    b->load();
    a->load();
    EXPECT_EQ(pendingRowsOf("r2"), 1u);
    EXPECT_EQ(pendingListedOf(*a, "r2"), 1u);
    EXPECT_EQ(pendingListedOf(*b, "r2"), 1u);
    expectSameAsFullRead(*a, "after the pass");
}

TEST_F(RecurringPassTest, TheOccurrenceThePassWritesIsListedAsAReadWouldListIt) {
    seedLedger();
    auto a = makeView();
    // The pass wrote the occurrence for r1 in this very load.
    ASSERT_EQ(pendingListedOf(*a, "r1"), 1u);
    // The occurrence the pass wrote is the last record of the list.
    EXPECT_EQ(a->transactions().back().recurringFk.value_or(""), "r1");
    expectSameAsFullRead(*a, "first load");

    insertRule("r2", "2024-07-01");
    // The load catches up with the new rule first; then the pass writes r2's occurrence, which
    // must also appear in the list.
    a->load(); // caught up, then the pass
    ASSERT_EQ(pendingListedOf(*a, "r2"), 1u);
    expectSameAsFullRead(*a, "after a new rule");
}

using SourceTest = SnapshotFixture;

// A ledger whose row numbers span more than the split is read in two halves
// on two threads: joined, they must be every row once, in row order, as the
// rows read one by one give them.
TEST_F(SourceTest, AFullReadInTwoHalvesListsEveryRowOnceInOrder) {
    // Each case seeds `rows` rows with row numbers step, 2·step, … rows·step, so the span grows
    // with both fields.
    struct Case {
        int rows;
        int step; // row numbers step, first to last spans rows * step
    };
    // For example, 3001 rows 10 apart span 30010, and 2 rows 25000 apart span 50000, with nothing
    // between them.
    const Case cases[] = {{3001, 10}, {2, 25000}, {2001, 10}, {5000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows " + std::to_string(c.step) + " apart");
        // Each case starts from a fresh ledger.
        db.createDatabase();
        db.runStatement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(c.rows) +
                        ") INSERT INTO transactions (id, transaction_pk, name, amount, date_created, objective_fk) "
                        "SELECT i * " + std::to_string(c.step) +
                        ", 'k' || i, 'T' || (i % 13), i % 40, 1600000000000 + i * 7200000, "
                        "CASE WHEN i % 3 = 0 THEN 'g' ELSE NULL END FROM n");
        insertRow(db, "objectives", goalToRow(Goal{.id = "g", .name = "G"}));
        auto view = makeView();
        // The reference is every row in row order, read by one query.
        const auto rows = db.queryAll("SELECT * FROM transactions ORDER BY id");
        ASSERT_EQ(view->transactions().size(), rows.size());
        double deposits = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Maps each row with the clock's current time, so that any time-dependent fields match
            // what the view computed.
            const Transaction want = transactionFromRow(rows[i], clock.nowMs());
            // Sums the contribution of every row that carries an objective; these rows all belong
            // to goal g.
            if (want.objectiveFk) deposits += goalContribution(want);
            if (!(view->transactions()[i] == want)) {
                ADD_FAILURE() << "row " << i << ": " << toJson(view->transactions()[i]).dump() << " vs "
                              << toJson(want).dump();
                break;
            }
        }
        // The goal amount must equal the sum of its deposits.
        EXPECT_EQ(goal(*view, "g").currentAmount, deposits);
    }
}

// --- The source itself ---------------------------------------------------------------------

TEST_F(SourceTest, HandsOutOneSnapshotUntilTheLedgerChanges) {
    // Every answer arrives through request's callback. With no event loop, it comes before request
    // returns.
    const auto take = [&] {
        SnapshotSource::Snapshot got;
        bool told = false;
        source.request([&](const SnapshotSource::Snapshot& s) {
            got = s;
            told = true;
        });
        EXPECT_TRUE(told) << "without a loop every answer comes at once";
        return got;
    };
    // No ledger has been created yet, so the source hands out no snapshot.
    EXPECT_EQ(take(), nullptr) << "no ledger, no snapshot";

    seedLedger();
    const auto first = take();
    ASSERT_NE(first, nullptr);
    // The snapshot is taken after the recurring pass writes, so its version matches the ledger's
    // current one.
    EXPECT_EQ(first->version, db.version()) << "it holds what the pass wrote too";
    EXPECT_EQ(first->rowChangesEnd, db.rowChangesEnd());
    ASSERT_TRUE(first->transactions && first->transactionRows);
    // The transactions and their row numbers are parallel lists, one row number per record.
    EXPECT_EQ(first->transactions->size(), first->transactionRows->size());
    EXPECT_TRUE(std::is_sorted(first->transactionRows->begin(), first->transactionRows->end()));
    // The source compares pointers here: with no change it must hand out the very same snapshot.
    EXPECT_EQ(take(), first) << "nothing changed: the same snapshot";

    // Row 2 is seed1, whose seeded amount is (1 % 50) · 0.25 = 0.25. It sits at index 0 because
    // the row numbers are sorted.
    db.runStatement("UPDATE transactions SET amount = 1 WHERE id = 2");
    const auto second = take();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->version, db.version());
    // The first snapshot keeps 0.25 after the change, while the new one holds 1.
    EXPECT_EQ((*first->transactions)[0].amount, 0.25) << "a snapshot handed out never changes";
    EXPECT_EQ((*second->transactions)[0].amount, 1);

    // Once the ledger is closed, the source hands out no snapshot again.
    db.closeDatabase();
    EXPECT_EQ(take(), nullptr);
}

// --- Loading without a ledger -------------------------------------------------------------

TEST_F(ViewPromisesTest, WithoutALedgerALoadEndsAtOnceAndKeepsTheLists) {
    // No ledger exists yet, so the load ends at once and calls back before returning.
    auto view = makeView();
    bool done = false;
    view->load([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(view->loading());
    // Even without a ledger, the view lists one wallet.
    EXPECT_EQ(view->wallets().size(), 1u);
    bool ran = false;
    // With no load running, whenLoaded runs its callback at once.
    view->whenLoaded([&] { ran = true; });
    EXPECT_TRUE(ran);

    seedLedger();
    view->load();
    // After the ledger is closed, a load leaves the lists as the last ledger left them rather than
    // clearing them.
    db.closeDatabase();
    view->load();
    EXPECT_EQ(view->transactions().size(), static_cast<std::size_t>(kSeeded) + 1) << "kept from the last ledger";
}

} // namespace
