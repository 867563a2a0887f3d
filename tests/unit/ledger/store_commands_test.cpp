/*
 * Tests the store commands, each called by name with a JSON argument object. open() yields a view
 * id that every call passes as viewId. ok() expects success and returns the command's value, while
 * call() exposes the ok flag and a value whose "name" field carries the error type. The commands
 * answer from the view that viewId names. A view stops answering once it is closed or the page
 * reloads. Opening a ledger sends the page a store.reloaded event naming the open view.
 */
#include "command_harness.hpp"

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;

namespace {

using StoreCommandsTest = CommandFixture;

TEST_F(StoreCommandsTest, ChangesAndQueriesGoThroughTheView) {
    const auto view = open();
    const auto lists = ok("store.lists", {{"viewId", view}});
    ASSERT_EQ(lists["wallets"].size(), 1u);
    const auto walletId = lists["wallets"][0]["id"].get<std::string>();
    // A new ledger starts with six categories.
    EXPECT_EQ(lists["categories"].size(), 6u);
    EXPECT_EQ(lists["categories"][0]["color"], "#EF4444");

    const auto added = ok("store.addTransaction",
                          {{"viewId", view},
                           {"transaction", {{"title", "Salary"}, {"amount", 100}, {"type", "income"}, {"walletId", walletId},
                                            {"categoryId", "pay"}, {"date", "2024-03-01"}, {"time", "09:00"}}}});
    clock.advance(1);
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Food"}, {"amount", 30}, {"walletId", walletId}}}});
    // One flush per added transaction.
    EXPECT_EQ(saver.flushes, 2);
    // 100 income less 30 for Food gives 70, since the transaction without a type counts as an
    // expense.
    EXPECT_EQ(ok("store.getWalletBalance", {{"viewId", view}, {"walletId", walletId}}), 70.0);
    EXPECT_EQ(ok("store.getWalletBalances", {{"viewId", view}})[0]["balance"], 70.0);
    // The title lookup finds "Salary" from "SALARY", and an unknown title gives null.
    EXPECT_EQ(ok("store.getCategoryForTitle", {{"viewId", view}, {"title", "SALARY"}}), "pay");
    EXPECT_TRUE(ok("store.getCategoryForTitle", {{"viewId", view}, {"title", "none"}}).is_null());

    ok("store.updateTransaction", {{"viewId", view}, {"id", added["id"]}, {"changes", {{"amount", 120}}}});
    // With a total of 2, offset 1 leaves one item: Salary, now showing 120.
    const auto page = ok("store.transactions", {{"viewId", view}, {"offset", 1}, {"limit", 5}});
    EXPECT_EQ(page["total"], 2);
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["amount"], 120.0);
    EXPECT_EQ(page["items"][0]["date"], "2024-03-01");

    const auto budget = ok("store.addBudget", {{"viewId", view}, {"budget", {{"name", "All"}, {"amount", 500}}}});
    // Only the Food expense of 30 counts toward the budget.
    EXPECT_EQ(ok("store.getBudgetSpent", {{"viewId", view}, {"budgetId", budget["id"]}}), 30.0);
    const auto stored = db.queryOne("SELECT end_date - start_date AS span FROM budgets");
    // The stored span is 720 hours, that is, 30 days in milliseconds.
    EXPECT_EQ((*stored)["span"].integer(), 720LL * 3600 * 1000);
}

TEST_F(StoreCommandsTest, BadArgumentsRejectWithoutChangingAnything) {
    const auto view = open();
    const auto bad = call("store.addTransaction", {{"viewId", view}, {"transaction", {{"amount", "lots"}}}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value["name"], "ArgumentError");
    // The rejected call wrote no rows.
    EXPECT_EQ(count("transactions"), 0u);
    const auto missing = call("store.lists", {{"viewId", "view-999"}});
    EXPECT_EQ(missing.value["name"], "StoreViewNotFoundError");
    const auto noView = call("store.lists");
    EXPECT_EQ(noView.value["name"], "ArgumentError");
}

TEST_F(StoreCommandsTest, ViewsBelongToThePageThatOpenedThem) {
    const auto first = open();
    ok("store.close", {{"viewId", first}});
    EXPECT_FALSE(call("store.lists", {{"viewId", first}}).ok);

    const auto kept = open();
    // Views opened before the page reload stop answering; a view opened afterwards works.
    registry.pageReloaded();
    EXPECT_EQ(call("store.lists", {{"viewId", kept}}).value["name"], "StoreViewNotFoundError");
    const auto next = open();
    EXPECT_TRUE(call("store.lists", {{"viewId", next}}).ok);
}

TEST_F(StoreCommandsTest, OpeningALedgerReloadsViewsAndTellsThePage) {
    const auto view = open();
    sink.events.clear();
    db.openDatabase(db.exportDatabase());
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "store.reloaded");
    EXPECT_EQ(sink.events[0].second["viewId"], view);
}

} // namespace
