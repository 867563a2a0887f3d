#include "bridge/bridge.hpp"
#include "ledger/store/store_commands.hpp"
#include "store_fixture.hpp"

using namespace quavel;
using namespace quavel::ledger;
using quavel::ledger::testing::StoreFixture;

namespace {

struct RecordingSink : bridge::EventSink {
    std::vector<std::pair<std::string, Json>> events;
    void emit(std::string_view event, const Json& payload) override { events.emplace_back(std::string(event), payload); }
};

struct Answer {
    bool ok = false;
    Json value;
};

struct StoreCommandsTest : StoreFixture {
    bridge::CommandRegistry registry;
    RecordingSink sink;

    void SetUp() override {
        registerStoreCommands(registry, db, clock, random, log, saver, &sink);
        db.createDatabase();
    }

    Answer call(const std::string& name, const Json& args = Json::object()) {
        Answer answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& v) {
                              answer.ok = ok;
                              answer.value = v;
                          }));
        return answer;
    }

    Json ok(const std::string& name, const Json& args = Json::object()) {
        const auto a = call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.value.dump();
        return a.value;
    }

    std::string open() { return ok("store.open")["viewId"].get<std::string>(); }
};

TEST_F(StoreCommandsTest, ChangesAndQueriesGoThroughTheView) {
    const auto view = open();
    const auto lists = ok("store.lists", {{"viewId", view}});
    ASSERT_EQ(lists["wallets"].size(), 1u);
    const auto walletId = lists["wallets"][0]["id"].get<std::string>();
    EXPECT_EQ(lists["categories"].size(), 6u);
    EXPECT_EQ(lists["categories"][0]["color"], "#EF4444");

    const auto added = ok("store.addTransaction",
                          {{"viewId", view},
                           {"transaction", {{"title", "Salary"}, {"amount", 100}, {"type", "income"}, {"walletId", walletId},
                                            {"categoryId", "pay"}, {"date", "2024-03-01"}, {"time", "09:00"}}}});
    clock.advance(1);
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Food"}, {"amount", 30}, {"walletId", walletId}}}});
    EXPECT_EQ(saver.flushes, 2);
    EXPECT_EQ(ok("store.getWalletBalance", {{"viewId", view}, {"walletId", walletId}}), 70.0);
    EXPECT_EQ(ok("store.getWalletBalances", {{"viewId", view}})[0]["balance"], 70.0);
    EXPECT_EQ(ok("store.getCategoryForTitle", {{"viewId", view}, {"title", "SALARY"}}), "pay");
    EXPECT_TRUE(ok("store.getCategoryForTitle", {{"viewId", view}, {"title", "none"}}).is_null());

    ok("store.updateTransaction", {{"viewId", view}, {"id", added["id"]}, {"changes", {{"amount", 120}}}});
    const auto page = ok("store.transactions", {{"viewId", view}, {"offset", 1}, {"limit", 5}});
    EXPECT_EQ(page["total"], 2);
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["amount"], 120.0);
    EXPECT_EQ(page["items"][0]["date"], "2024-03-01");

    const auto budget = ok("store.addBudget", {{"viewId", view}, {"budget", {{"name", "All"}, {"amount", 500}}}});
    EXPECT_EQ(ok("store.getBudgetSpent", {{"viewId", view}, {"budgetId", budget["id"]}}), 30.0);
    const auto stored = db.queryOne("SELECT end_date - start_date AS span FROM budgets");
    EXPECT_EQ((*stored)["span"].integer(), 720LL * 3600 * 1000);
}

TEST_F(StoreCommandsTest, BadArgumentsRejectWithoutChangingAnything) {
    const auto view = open();
    const auto bad = call("store.addTransaction", {{"viewId", view}, {"transaction", {{"amount", "lots"}}}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value["name"], "ArgumentError");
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

TEST_F(StoreCommandsTest, RecurringCommandsDriveRulesAndTheEditor) {
    const auto view = open();
    const auto rule = ok("recurring.add", {{"viewId", view},
                                           {"rule", {{"title", "Gym"}, {"amount", 40}, {"frequency", "monthly"},
                                                     {"dayOfMonth", 31}, {"startDate", "2024-01-31"}, {"nextDate", "2024-02-29"}}}});
    ok("store.load", {{"viewId", view}});
    const auto pending = ok("store.transactions", {{"viewId", view}})["items"][0];
    EXPECT_EQ(pending["paid"], false);
    EXPECT_EQ(pending["recurringFk"], rule["id"]);
    clock.advance(1);
    ok("recurring.markPaid", {{"viewId", view}, {"transactionId", pending["id"]}});
    EXPECT_EQ(ok("store.transactions", {{"viewId", view}})["items"][0]["date"], "2024-03-31");
    const auto manage = ok("recurring.manage", {{"viewId", view}});
    EXPECT_EQ(manage["active"][0]["scheduleText"], "Repeats monthly on day 31");
    ok("recurring.cancel", {{"viewId", view}, {"ruleId", rule["id"]}});
    EXPECT_EQ(ok("recurring.manage", {{"viewId", view}})["cancelledHeading"], "Cancelled Schedules (1)");

    EXPECT_EQ(ok("recurring.nextOccurrence", {{"frequency", "weekly"}, {"interval", 2}, {"from", "2024-03-05"}}), "2024-03-19");
    auto editor = ok("recurring.editor.open", {{"startDate", "2024-05-20"}});
    EXPECT_EQ(editor["nextDate"], "2024-06-20");
    EXPECT_EQ(editor["sameDayLabel"], "Day 20 (Same as today)");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"frequency", "custom_days"}}}});
    EXPECT_EQ(editor["interval"], 14);
    EXPECT_EQ(editor["intervalUnit"], "days");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"endType", "after_count"}, {"endCount", "0"}}}});
    EXPECT_EQ(editor["endCount"], 2);
    const auto applied = ok("recurring.editor.apply", {{"editor", editor}});
    EXPECT_EQ(applied["schedule"]["interval"], 14);
    EXPECT_EQ(applied["schedule"]["endCount"], 2);
    EXPECT_EQ(applied["schedule"]["nextDate"], "2024-06-03");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"endType", "until_date"}, {"endDate", "2024-06-01"}}}});
    EXPECT_EQ(editor["problem"], "endDate");
    EXPECT_TRUE(ok("recurring.editor.apply", {{"editor", editor}})["schedule"].is_null());
}

} // namespace
