/*
 * Tests StoreView on the fixture's synchronous snapshot source, where each view has finished
 * loading when makeView returns. Each test writes through one or more views, then checks their
 * lists, the rows read back with count or queries, the save counter and the memory log. It covers
 * the built-in defaults shown before any ledger exists and the seeding of an empty ledger. It also
 * covers title-to-category learning, goal and balance sums, keys made within one millisecond, and
 * an exported image checked by the sqlite3 command-line tool.
 */
#include "store_fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quavel::ledger;
using quavel::ledger::testing::StoreFixture;

namespace {

using StoreViewTest = StoreFixture;

// Before createDatabase the view shows built-in defaults with wallet id "0"; a write then fails
// with "Database is not open" in the log, yet the in-memory list keeps the new wallet.
TEST_F(StoreViewTest, BeforeAnyLedgerTheDefaultsShowAndWritesAreLogged) {
    auto view = makeView();
    ASSERT_EQ(view->wallets().size(), 1u);
    EXPECT_EQ(view->wallets()[0].id, "0");
    EXPECT_EQ(view->wallets()[0].name, "Main Wallet");
    ASSERT_EQ(view->categories().size(), 6u);
    EXPECT_EQ(view->categories()[2].id, "c3");
    EXPECT_EQ(view->categories()[4].name, "Bills & Fees");
    EXPECT_EQ(view->categories()[5].type, EntryType::Income);

    view->addWallet(Wallet{.name = "Cash"});
    EXPECT_EQ(view->wallets().size(), 2u) << "the list keeps the change";
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().text, "addWallet error");
    EXPECT_NE(log.entries().back().detail.find("Database is not open"), std::string::npos);
}

// Seeded ids come from the clock's millisecond value: the wallet gets "w_" plus that value, and
// category i gets "c<i+1>_<ms>_<i>", for example "c3_<ms>_2" for the third; reopening the exported
// image seeds nothing more.
TEST_F(StoreViewTest, EmptyLedgerGetsTheDefaultWalletAndCategoriesOnce) {
    db.createDatabase();
    const auto now = std::to_string(clock.nowMs());
    auto view = makeView();
    ASSERT_EQ(view->wallets().size(), 1u);
    EXPECT_EQ(view->wallets()[0].id, "w_" + now);
    ASSERT_EQ(view->categories().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view->categories()[static_cast<std::size_t>(i)].id, "c" + std::to_string(i + 1) + "_" + now + "_" + std::to_string(i));

    db.openDatabase(db.exportDatabase());
    auto second = makeView();
    EXPECT_EQ(count("wallets"), 1u);
    EXPECT_EQ(count("categories"), 6u);
    EXPECT_EQ(second->wallets().size(), 1u);
}

// One view's write reaches another only after refresh; creating a ledger reloads every live view,
// and a reset view must not be called again.
TEST_F(StoreViewTest, LiveViewsReloadWhenALedgerOpensAndShareNothingBefore) {
    db.createDatabase();
    auto a = makeView();
    auto b = makeView();
    Category c;
    c.name = "Pets";
    const auto id = a->addCategory(c);
    EXPECT_EQ(a->categories().size(), 7u);
    EXPECT_EQ(b->categories().size(), 6u);
    b->refresh();
    EXPECT_EQ(b->categories().size(), 7u);
    EXPECT_EQ(b->categories().back().id, id);

    db.createDatabase();
    EXPECT_EQ(a->categories().size(), 6u) << "a new ledger reloads every live view";
    b.reset();
    EXPECT_NO_THROW(db.createDatabase()) << "a dropped view is no longer called";
}

// A learned rule's id is the clock's millisecond value plus "a"; a title differing only in letter
// case updates that rule in memory and in the table, lookups ignore case but not spaces, and blank
// titles or empty categories learn nothing.
TEST_F(StoreViewTest, TitleLearningFollowsLetterCaseAndSkipsBlankTitles) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Coffee", 3, EntryType::Expense, "cafe"));
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].title, "Coffee");
    EXPECT_EQ(view->assocTitles()[0].id, std::to_string(clock.nowMs()) + "a");

    clock.advance(5);
    view->addTransaction(tx("COFFEE", 3, EntryType::Expense, "drinks"));
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].categoryId, "drinks");
    EXPECT_EQ(db.queryOne("SELECT category_fk FROM associated_titles")->values()[0].text(), "drinks");
    EXPECT_EQ(view->getCategoryForTitle("coffee"), "drinks");
    EXPECT_FALSE(view->getCategoryForTitle(" coffee")) << "no trimming";

    view->addTransaction(tx("   ", 1, EntryType::Expense, "drinks"));
    view->addTransaction(tx("Tea", 1, EntryType::Expense, ""));
    EXPECT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(count("associated_titles"), 1u);
}

// Case folding covers non-ASCII letters such as É and é, but accents are not stripped, so "cafe
// uber" finds nothing.
TEST_F(StoreViewTest, TitlesCompareIgnoringCaseBeyondAscii) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Café Über", 3, EntryType::Expense, "cafe"));
    clock.advance(1);
    view->addTransaction(tx("CAFÉ üBER", 3, EntryType::Expense, "coffee"));
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].categoryId, "coffee");
    EXPECT_EQ(view->getCategoryForTitle("café über"), "coffee");
    EXPECT_FALSE(view->getCategoryForTitle("cafe uber"));
}

// The exact rule 'ACME' matches only that spelling, so "Acme" falls through to the
// case-insensitive rule 'acme'.
TEST_F(StoreViewTest, ExactMatchRulesCompareCaseSensitively) {
    db.createDatabase();
    db.runStatement("INSERT INTO associated_titles (associated_title_pk, category_fk, title, is_exact_match) VALUES "
                    "('r1', 'x', 'ACME', 1), ('r2', 'y', 'acme', 0)");
    auto view = makeView();
    EXPECT_EQ(view->getCategoryForTitle("ACME"), "x");
    EXPECT_EQ(view->getCategoryForTitle("Acme"), "y");
    EXPECT_FALSE(view->getCategoryForTitle("Other"));
}

// A goal's progress sums its paid deposits, 50 + 25 = 75, with the unpaid 100 left out; deleting
// the 25 gives 50, and a manual 10 gives 60; the unknown goal adds no row, so three transactions
// remain.
TEST_F(StoreViewTest, GoalProgressCountsPaidDepositsAndFollowsDeletes) {
    db.createDatabase();
    auto view = makeView();
    Goal g;
    g.name = "Bike";
    g.targetAmount = 500;
    g.walletFk = "";
    const auto goalId = view->addGoal(g);
    Transaction d50 = tx("Bike (Deposit)", 50);
    d50.objectiveFk = goalId;
    Transaction d25 = d50;
    d25.amount = 25;
    Transaction pending = d50;
    pending.amount = 100;
    pending.paid = false;
    view->addTransaction(d50);
    clock.advance(1);
    const auto id25 = view->addTransaction(d25);
    clock.advance(1);
    view->addTransaction(pending);

    auto fresh = makeView();
    ASSERT_EQ(fresh->goals().size(), 1u);
    EXPECT_EQ(fresh->goals()[0].currentAmount, 75);
    fresh->deleteTransaction(id25);
    EXPECT_EQ(fresh->goals()[0].currentAmount, 50);

    clock.advance(1);
    fresh->addGoalProgress(goalId, 10);
    EXPECT_EQ(fresh->goals()[0].currentAmount, 60);
    const Transaction& deposit = fresh->transactions().front();
    EXPECT_EQ(deposit.walletId, "0") << "a goal without wallet books to wallet 0";
    EXPECT_EQ(deposit.title, "Bike (Deposit)");
    EXPECT_EQ(deposit.notes, "Manual deposit to Bike");
    EXPECT_EQ(deposit.date, "2024-03-05");
    fresh->addGoalProgress("missing", 10);
    EXPECT_EQ(fresh->transactions().size(), 3u);
}

// Pending rows are left out: w1 is 100 - 30 = 70 without the unpaid 20, and w2 is -5; an empty
// budget counts every paid expense, 30 + 5 = 35, while the w1 budget on food and rent counts only
// the paid 30.
TEST_F(StoreViewTest, BalancesAndBudgetSpendingLeavePendingOut) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Pay", 100, EntryType::Income, "salary", "w1"));
    clock.advance(1);
    view->addTransaction(tx("Food", 30, EntryType::Expense, "food", "w1"));
    clock.advance(1);
    Transaction pending = tx("Rent", 20, EntryType::Expense, "rent", "w1");
    pending.paid = false;
    view->addTransaction(pending);
    clock.advance(1);
    view->addTransaction(tx("Bus", 5, EntryType::Expense, "travel", "w2"));
    EXPECT_EQ(view->getWalletBalance("w1"), 70);
    EXPECT_EQ(view->getWalletBalance("w2"), -5);
    view->addWallet(Wallet{.name = "Empty"});
    std::vector<double> each;
    for (const auto& w : view->wallets()) each.push_back(view->getWalletBalance(w.id));
    // getWalletBalances must match per-wallet calls in the order wallets() lists them, including
    // the new wallet with no rows.
    EXPECT_EQ(view->getWalletBalances(), each);

    Budget all;
    EXPECT_EQ(view->getBudgetSpent(all), 35);
    Budget food;
    food.categoryIds = {"food", "rent"};
    food.walletFk = "w1";
    EXPECT_EQ(view->getBudgetSpent(food), 30);
}

// The updater's change to the id is ignored and only the name reaches the row; deleting the wallet
// leaves its transaction pointing at the old id, in memory and in the table.
TEST_F(StoreViewTest, WalletChangesTouchOnlyTheirOwnRows) {
    db.createDatabase();
    auto view = makeView();
    const auto id = view->addWallet(Wallet{.name = "Cash"});
    view->addTransaction(tx("Bus", 5, EntryType::Expense, "", id));
    view->updateWallet(id, [](Wallet& w) {
        w.name = "Pocket";
        w.id = "hijack";
    });
    EXPECT_EQ(view->wallets().back().id, id);
    EXPECT_EQ(db.queryOne("SELECT name FROM wallets WHERE wallet_pk = ?", {id})->values()[0].text(), "Pocket");

    const auto before = db.changeCount();
    view->updateWallet("nope", [](Wallet& w) { w.name = "x"; });
    EXPECT_EQ(db.changeCount(), before) << "an unknown id writes nothing";

    view->deleteWallet(id);
    EXPECT_EQ(count("wallets"), 1u);
    EXPECT_EQ(view->transactions().front().walletId, id);
    EXPECT_EQ(db.queryOne("SELECT wallet_fk FROM transactions")->values()[0].text(), id);
}

// Each write that lands raises the save counter by one; the new key is four characters longer than
// the millisecond value, and an insert into the dropped table only logs, asks for no save and
// still shows the row in the list.
TEST_F(StoreViewTest, TransactionWritesAskForASaveOnlyWhenTheyLand) {
    db.createDatabase();
    auto view = makeView();
    const auto id = view->addTransaction(tx("Lunch", 12));
    EXPECT_EQ(saver.flushes, 1);
    EXPECT_EQ(view->transactions().front().id, id);
    EXPECT_EQ(id.size(), std::to_string(clock.nowMs()).size() + 4);

    view->updateTransaction(id, [](Transaction& t) { t.amount = 15; });
    EXPECT_EQ(saver.flushes, 2);
    const auto row = db.queryOne("SELECT amount, date_time_modified FROM transactions WHERE transaction_pk = ?", {id});
    EXPECT_EQ((*row)["amount"].toNumber(), 15);
    EXPECT_EQ((*row)["date_time_modified"].integer(), clock.nowMs());

    view->deleteTransaction(id);
    EXPECT_EQ(saver.flushes, 3);
    EXPECT_EQ(count("transactions"), 0u);

    db.runStatement("DROP TABLE transactions");
    view->addTransaction(tx("Lost", 1));
    EXPECT_EQ(saver.flushes, 3) << "a failed insert asks for no save";
    EXPECT_TRUE(log.contains("addTransaction error"));
    EXPECT_EQ(view->transactions().front().title, "Lost");
}

// Keys made in one millisecond, by one view or two, must differ: 1 + 3 wallets, 6 + 2 categories,
// and two learned rules for two titles.
TEST_F(StoreViewTest, KeysMadeInOneMillisecondNeverClash) {
    db.createDatabase();
    auto a = makeView();
    auto b = makeView();
    // The clock stands still: every key below is made in the same millisecond.
    const auto w1 = a->addWallet(Wallet{.name = "One"});
    const auto w2 = b->addWallet(Wallet{.name = "Two"});
    const auto w3 = a->addWallet(Wallet{.name = "Three"});
    EXPECT_NE(w1, w2);
    EXPECT_NE(w2, w3);
    EXPECT_EQ(count("wallets"), 4u) << "default + three, none lost";

    // Calls addCategory twice through member pointers.
    for (auto add : {&StoreView::addCategory, &StoreView::addCategory}) (a.get()->*add)(Category{.name = "C"});
    EXPECT_EQ(count("categories"), 8u);
    a->addBudget(Budget{.name = "B1"});
    a->addBudget(Budget{.name = "B2"});
    EXPECT_EQ(count("budgets"), 2u);
    a->addGoal(Goal{.name = "G1"});
    b->addGoal(Goal{.name = "G2"});
    EXPECT_EQ(count("objectives"), 2u);
    a->addTransaction(tx("Same", 1, EntryType::Expense, "k"));
    a->addTransaction(tx("Other", 1, EntryType::Expense, "k"));
    EXPECT_EQ(count("associated_titles"), 2u) << "learned rules of one millisecond both stay";
    RecurringRule r;
    r.startDate = r.nextDate = "2024-03-05";
    a->addRecurringRule(r);
    a->addRecurringRule(r);
    EXPECT_EQ(count("recurring_rules"), 2u);
    EXPECT_FALSE(log.contains("addWallet error"));
    EXPECT_FALSE(log.contains("addRecurringRule error"));
}

// Deleting a category drops only the learned rules that point to it; both transactions stay.
TEST_F(StoreViewTest, DeleteCategoryRemovesItsTitleRulesOnly) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Milk", 2, EntryType::Expense, "dairy"));
    clock.advance(1);
    view->addTransaction(tx("Gas", 40, EntryType::Expense, "car"));
    view->deleteCategory("dairy");
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].title, "Gas");
    EXPECT_EQ(count("associated_titles"), 1u);
    EXPECT_EQ(count("transactions"), 2u);
}

// A loader that fails on refresh logs under its sync name and keeps the last list it loaded.
TEST_F(StoreViewTest, LoaderFailureIsLoggedUnderItsNameAndKeepsTheList) {
    db.createDatabase();
    auto view = makeView();
    view->addBudget(Budget{.name = "Food", .amount = 100});
    db.runStatement("DROP TABLE budgets");
    view->refresh();
    EXPECT_TRUE(log.contains("syncBudgets"));
    EXPECT_EQ(view->budgets().size(), 1u);
}

// Skipped when the sqlite3 tool is missing. Expected output is "ok" from the integrity check,
// three transaction rows (the goal deposit, the purchase and the unpaid occurrence the load queues
// for the rule), then the stored schema version.
TEST_F(StoreViewTest, ExportedLedgerPassesTheSqliteCommandLineIntegrityCheck) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 command-line tool not installed";
    db.createDatabase();
    auto view = makeView();
    const auto goal = view->addGoal(Goal{.name = "Trip", .targetAmount = 900});
    view->addGoalProgress(goal, 100);
    view->addTransaction(tx("Fish & Chips", 12, EntryType::Expense, view->categories()[0].id));
    view->addBudget(Budget{.name = "Eating out", .amount = 200, .categoryIds = {view->categories()[0].id}});
    RecurringRule rule;
    rule.title = "Rent";
    rule.amount = 900;
    rule.startDate = "2024-03-01";
    rule.nextDate = "2024-04-01";
    rule.dayOfMonth = 1;
    view->addRecurringRule(rule);
    view->load();
    db.bindDatabaseOwner(42);
    db.runStatement("INSERT INTO receipt_items (item_name, store_name, unit_price, quantity, total_price, scan_date, "
                    "transaction_fk) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {"Milk", "Shop", 1.2, 2, 2.4, "2024-03-05", nullptr});

    const auto image = db.exportDatabase();
    // The process id in the file name keeps runs in parallel from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("quavel-ledger-" + std::to_string(::getpid()) + ".sqlite");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    // The database check, the row count and the version lookup run in one call, and stderr is
    // merged into the output so errors show in the failure message.
    const std::string command = "sqlite3 '" + path.string() +
                                "' 'PRAGMA integrity_check; SELECT count(*) FROM transactions; SELECT value FROM meta "
                                "WHERE key = \"schema_version\";' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) output += buf;
    const int status = pclose(pipe);
    // The file is removed before the checks, so a failing expectation does not leave it behind.
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok\n3\n2\n");
}

} // namespace
