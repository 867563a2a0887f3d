/*
 * Runs the recurring commands end to end through the command registry, as a page would call them.
 * One rule's pending entry is followed through payment, the manage dialog and cancelling, then the
 * stateless schedule editor is driven. The editor state travels as JSON: each update takes the
 * previous editor object and returns a new one.
 */
#include "screens/recurring/recurring_commands.hpp"
#include "unit/ledger/command_harness.hpp"

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;

namespace {

struct RecurringCommandsTest : CommandFixture {
    void SetUp() override {
        // The base fixture sets up the registry and views first, so the recurring commands have
        // something to register into.
        CommandFixture::SetUp();
        screens::recurring::registerRecurringCommands(registry, views);
    }
};

TEST_F(RecurringCommandsTest, RecurringCommandsDriveRulesAndTheEditor) {
    const auto view = open();
    // Monthly on day 31 from 2024-01-31. February 2024 has no 31st, so the next date is the 29th,
    // the last day of that leap-year month.
    const auto rule = ok("recurring.add", {{"viewId", view},
                                           {"rule", {{"title", "Gym"}, {"amount", 40}, {"frequency", "monthly"},
                                                     {"dayOfMonth", 31}, {"startDate", "2024-01-31"}, {"nextDate", "2024-02-29"}}}});
    // Loading the store creates the pending entry for the rule. The list is read only after it.
    ok("store.load", {{"viewId", view}});
    const auto pending = ok("store.transactions", {{"viewId", view}})["items"][0];
    EXPECT_EQ(pending["paid"], false);
    EXPECT_EQ(pending["recurringFk"], rule["id"]);
    clock.advance(1);
    // Paying the February occurrence moves the entry to the next occurrence. The day goes back to
    // 31 in March rather than staying on the clamped 29.
    ok("recurring.markPaid", {{"viewId", view}, {"transactionId", pending["id"]}});
    EXPECT_EQ(ok("store.transactions", {{"viewId", view}})["items"][0]["date"], "2024-03-31");
    const auto manage = ok("recurring.manage", {{"viewId", view}});
    EXPECT_EQ(manage["active"][0]["scheduleText"], "Repeats monthly on day 31");
    ok("recurring.cancel", {{"viewId", view}, {"ruleId", rule["id"]}});
    EXPECT_EQ(ok("recurring.manage", {{"viewId", view}})["cancelledHeading"], "Cancelled Schedules (1)");

    // Weekly with interval 2 is 14 days: 2024-03-05 plus 14 is 2024-03-19.
    EXPECT_EQ(ok("recurring.nextOccurrence", {{"frequency", "weekly"}, {"interval", 2}, {"from", "2024-03-05"}}), "2024-03-19");
    auto editor = ok("recurring.editor.open", {{"startDate", "2024-05-20"}});
    EXPECT_EQ(editor["nextDate"], "2024-06-20");
    EXPECT_EQ(editor["sameDayLabel"], "Day 20 (Same as today)");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"frequency", "custom_days"}}}});
    // Switching to custom days from monthly sets the interval to 14, counted in days.
    EXPECT_EQ(editor["interval"], 14);
    EXPECT_EQ(editor["intervalUnit"], "days");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"endType", "after_count"}, {"endCount", "0"}}}});
    // A typed end count of "0" is coerced to 2, the smallest count accepted.
    EXPECT_EQ(editor["endCount"], 2);
    const auto applied = ok("recurring.editor.apply", {{"editor", editor}});
    EXPECT_EQ(applied["schedule"]["interval"], 14);
    EXPECT_EQ(applied["schedule"]["endCount"], 2);
    // Every 14 days from 2024-05-20 is May 34, that is 2024-06-03.
    EXPECT_EQ(applied["schedule"]["nextDate"], "2024-06-03");
    editor = ok("recurring.editor.update", {{"editor", editor}, {"change", {{"endType", "until_date"}, {"endDate", "2024-06-01"}}}});
    // An end date of 2024-06-01 falls before the next date 2024-06-03. The editor names the field
    // at fault, and apply answers with a null schedule.
    EXPECT_EQ(editor["problem"], "endDate");
    EXPECT_TRUE(ok("recurring.editor.apply", {{"editor", editor}})["schedule"].is_null());
}

} // namespace
