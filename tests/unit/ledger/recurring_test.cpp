/*
 * Tests recurring rules at two levels: nextOccurrenceDate as a pure date step, and the store view
 * that books a rule, keeps one pending occurrence per active rule and advances the rule when that
 * occurrence is paid or skipped. The shared database, clock, source and log come from
 * StoreFixture. Each test creates the schema and then a view. The helpers read pending occurrences
 * either from the view's list or straight from the transactions table, so tests can tell what a
 * view shows from what the ledger holds. The clock is advanced before writes whose keys or
 * timestamps come from it.
 */
#include "ledger/store/recurring_rules.hpp"
#include "ledger/store/schedule.hpp"
#include "store_fixture.hpp"

#include <algorithm>

using namespace quavel::ledger;
using quavel::ledger::testing::StoreFixture;

namespace {

// Monthly steps keep the wanted day where the target month has it and clamp to the month end
// otherwise. Without a day, the step uses the current date's day, so 2024-01-31 goes to 2024-02-29
// and then 2024-03-29. With day 31 the series goes back to 2024-03-31.
TEST(NextOccurrenceDate, StepsByFrequency) {
    struct Case {
        const char* frequency;
        int interval;
        const char* from;
        std::optional<int> day;
        const char* next;
    };
    // An interval of 0 acts as 1, and a day of 0 or 40 falls back to the start date's day.
    // custom_months steps by the interval with clamping, so 2024-11-30 plus 3 months on day 30
    // gives 2025-02-28. Weekly and custom_days steps cross year ends. A date that cannot be
    // parsed, including an empty one, comes back unchanged.
    const Case cases[] = {
        {"monthly", 1, "2024-01-31", 31, "2024-02-29"},
        {"monthly", 1, "2024-02-29", 31, "2024-03-31"},
        {"monthly", 1, "2024-03-31", 31, "2024-04-30"},
        {"monthly", 1, "2024-01-31", std::nullopt, "2024-02-29"},
        {"monthly", 1, "2024-02-29", std::nullopt, "2024-03-29"},
        {"monthly", 1, "2023-01-31", std::nullopt, "2023-02-28"},
        {"monthly", 1, "2024-03-05", 20, "2024-04-20"},
        {"monthly", 0, "2024-03-05", std::nullopt, "2024-04-05"},
        {"monthly", 1, "2024-12-15", std::nullopt, "2025-01-15"},
        {"monthly", 1, "2024-03-05", 0, "2024-04-05"},
        {"monthly", 1, "2024-03-05", 40, "2024-04-05"},
        {"custom_months", 3, "2024-11-30", 30, "2025-02-28"},
        {"custom_months", 12, "2024-02-29", std::nullopt, "2025-02-28"},
        {"weekly", 2, "2024-03-05", std::nullopt, "2024-03-19"},
        {"weekly", 1, "2024-12-30", std::nullopt, "2025-01-06"},
        {"custom_days", 14, "2024-02-20", std::nullopt, "2024-03-05"},
        {"daily", 1, "2024-12-31", std::nullopt, "2025-01-01"},
        {"yearly", 2, "2024-01-15", std::nullopt, "2024-03-15"},
        {"monthly", 1, "not a date", 5, "not a date"},
        {"weekly", 1, "", std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextOccurrenceDate(c.frequency, c.interval, c.from, c.day), c.next) << c.frequency << " " << c.from;
}

// Each test gets a fresh schema and one view; tests that need more views over the same database
// make them with makeView.
struct RecurringTest : StoreFixture {
    std::unique_ptr<StoreView> view;

    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }

    // Books the rule the way the entry screen does: the rule, then its first
    // pending occurrence dated at the next date.
    std::string createRule(RecurringRule r) {
        // Loading after the add makes sure the pending occurrence is in the view's list when the
        // helper returns.
        const auto id = view->addRecurringRule(r);
        view->load();
        return id;
    }

    // Pending means unpaid and linked to the rule. It is read from the view's in-memory list,
    // which can lag the table, as the cancel test shows.
    std::vector<Transaction> pendingOf(const std::string& ruleId) {
        std::vector<Transaction> out;
        for (const auto& t : view->transactions())
            if (!t.paid && t.recurringFk == ruleId) out.push_back(t);
        return out;
    }

    // Counts unpaid rows for the rule directly in the ledger, independent of any view's list.
    std::size_t pendingRowsOf(const std::string& ruleId) {
        return db.queryAll("SELECT * FROM transactions WHERE recurring_fk = ? AND paid = 0", {ruleId}).size();
    }

    // Callers pass only ids of rules they created, since a missing id would dereference the end
    // iterator.
    const RecurringRule& rule(const std::string& id) {
        return *std::find_if(view->recurringRules().begin(), view->recurringRules().end(),
                             [&](const RecurringRule& r) { return r.id == id; });
    }

    // Requires exactly one pending occurrence. It then moves the clock on by one millisecond, so
    // the key of the next occurrence, built from the clock, differs from the one just paid.
    void payOnlyPending(const std::string& ruleId) {
        const auto pending = pendingOf(ruleId);
        ASSERT_EQ(pending.size(), 1u);
        clock.advance(1);
        view->markPendingAsPaid(pending[0].id);
    }

    // Builds an unsaved rent rule of 900 in category bills on wallet w1. The day can be left empty
    // to test steps taken from the current date.
    static RecurringRule monthly(const char* start, const char* next, std::optional<int> day) {
        RecurringRule r;
        r.title = "Rent";
        r.amount = 900;
        r.categoryId = "bills";
        r.walletId = "w1";
        r.startDate = start;
        r.nextDate = next;
        r.dayOfMonth = day;
        return r;
    }
};

// A rule's key is 'rec_' plus the clock at the add; the first key uses nowMs() - 1 because the
// clock moved since. The newer rule is listed first, with a count of 1, active, and createdAt
// equal to the clock.
TEST_F(RecurringTest, AddedRuleGetsItsKeyCountAndPlaceAtTheFront) {
    const auto first = view->addRecurringRule(monthly("2024-03-05", "2024-04-05", 5));
    clock.advance(1);
    const auto second = view->addRecurringRule(monthly("2024-03-05", "2024-04-05", 5));
    EXPECT_EQ(first, "rec_" + std::to_string(clock.nowMs() - 1));
    EXPECT_EQ(view->recurringRules().front().id, second);
    EXPECT_EQ(view->recurringRules().front().totalOccurrences, 1);
    EXPECT_TRUE(view->recurringRules().front().isActive);
    EXPECT_EQ(view->recurringRules().front().createdAt, clock.nowMs());
}

TEST_F(RecurringTest, PendingOccurrenceCopiesTheRule) {
    auto r = monthly("2024-03-05", "2024-04-05", 5);
    r.notes = "Flat";
    const auto id = createRule(r);
    const auto pending = pendingOf(id);
    ASSERT_EQ(pending.size(), 1u);
    const Transaction& t = pending[0];
    // The occurrence key is 'rec_tx_', the rule id, the clock and an underscore, followed by four
    // more characters, which the test checks by length only.
    EXPECT_TRUE(t.id.starts_with("rec_tx_" + id + "_" + std::to_string(clock.nowMs()) + "_"));
    EXPECT_EQ(t.id.size(), ("rec_tx_" + id + "_" + std::to_string(clock.nowMs()) + "_").size() + 4);
    EXPECT_EQ(t.title, "Rent");
    EXPECT_EQ(t.amount, 900);
    EXPECT_EQ(t.walletId, "w1");
    EXPECT_EQ(t.categoryId, "bills");
    EXPECT_EQ(t.date, "2024-04-05");
    // The time is fixed at 09:00, and the rule's notes gain ' (Recurring)'. A rule without notes
    // gives 'Recurring payment'.
    EXPECT_EQ(t.time, "09:00");
    EXPECT_EQ(t.notes, "Flat (Recurring)");
    EXPECT_EQ(pendingOccurrence(monthly("a", "b", 1), "2024-01-01", source.keys()).notes, "Recurring payment");
}

// Day 31 survives the clamp to February, because each payment steps from the rule's stored day.
// The series returns to 31 in March and clamps again to 30 in April, with only one pending row at
// any time.
TEST_F(RecurringTest, MonthlyDay31SeriesFollowsMonthEnds) {
    const auto id = createRule(monthly("2024-01-31", "2024-02-29", 31));
    std::vector<std::string> dates{pendingOf(id).at(0).date.str()};
    for (int i = 0; i < 2; ++i) {
        payOnlyPending(id);
        dates.push_back(pendingOf(id).at(0).date.str());
    }
    EXPECT_EQ(dates, (std::vector<std::string>{"2024-02-29", "2024-03-31", "2024-04-30"}));
    EXPECT_EQ(rule(id).totalOccurrences, 3);
    EXPECT_EQ(pendingRowsOf(id), 1u);
}

// Paying the second occurrence raises the count to 3, which meets end_count. The rule becomes
// inactive in both the list and the table, and no next occurrence is queued, even after a later
// load.
TEST_F(RecurringTest, AfterCountThreeEndsAfterTheThirdPayment) {
    auto r = monthly("2024-03-05", "2024-04-05", 5);
    r.endType = "after_count";
    r.endCount = 3;
    const auto id = createRule(r);
    payOnlyPending(id);
    EXPECT_EQ(rule(id).totalOccurrences, 2);
    EXPECT_EQ(pendingOf(id).at(0).date, "2024-05-05");
    payOnlyPending(id);
    EXPECT_EQ(rule(id).totalOccurrences, 3);
    EXPECT_FALSE(rule(id).isActive);
    EXPECT_TRUE(pendingOf(id).empty());
    EXPECT_EQ(pendingRowsOf(id), 0u);
    EXPECT_EQ(db.queryOne("SELECT is_active FROM recurring_rules WHERE recurring_pk = ?", {id})->values()[0].integer(), 0);
    view->load();
    EXPECT_EQ(pendingRowsOf(id), 0u) << "an ended rule queues nothing on later loads";
}

// The next date 2024-07-20 is still computed and stored. It lies after the end date, so the rule
// ends instead of queuing it.
TEST_F(RecurringTest, UntilDateEndsWhenTheNextDateLiesBeyondIt) {
    auto r = monthly("2024-05-20", "2024-06-20", 20);
    r.endType = "until_date";
    r.endDate = "2024-07-10";
    const auto id = createRule(r);
    EXPECT_EQ(pendingOf(id).at(0).date, "2024-06-20");
    payOnlyPending(id);
    EXPECT_FALSE(rule(id).isActive);
    EXPECT_EQ(rule(id).nextDate, "2024-07-20");
    EXPECT_TRUE(pendingOf(id).empty());
}

// These rows are inserted with column defaults. 'done' has reached its count and 'past' has an end
// date before its next date, so load deactivates both. 'late' is until_date with no date, so it
// stays active with one pending occurrence.
TEST_F(RecurringTest, LoadEndsRulesWhoseEndHasPassed) {
    db.runStatement("INSERT INTO recurring_rules (recurring_pk, start_date, next_date, end_type, end_count, total_occurrences) "
                    "VALUES ('done', '2024-01-01', '2024-03-01', 'after_count', 2, 2), "
                    "('late', '2024-01-01', '2024-03-01', 'until_date', NULL, 1), "
                    "('past', '2024-01-01', '2024-03-01', 'until_date', NULL, 1)");
    db.runStatement("UPDATE recurring_rules SET end_date = '2024-02-01' WHERE recurring_pk = 'past'");
    view->load();
    const auto active = db.queryAll("SELECT recurring_pk FROM recurring_rules WHERE is_active = 1");
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]["recurring_pk"].text(), "late") << "until_date without a date never ends";
    EXPECT_EQ(pendingRowsOf("late"), 1u);
    EXPECT_EQ(pendingRowsOf("done"), 0u);
}

// Repeated loads leave a single pending occurrence at the stored next date; the missed months are
// never generated.
TEST_F(RecurringTest, ARuleFarInThePastGetsOnePendingOccurrenceNoCatchUp) {
    const auto id = createRule(monthly("2023-01-05", "2023-03-05", 5));
    for (int i = 0; i < 3; ++i) view->load();
    auto other = makeView();
    EXPECT_EQ(pendingRowsOf(id), 1u);
    EXPECT_EQ(pendingOf(id).at(0).date, "2023-03-05");
}

// Opening the exported image makes both views load at once. They must agree on one pending row
// rather than each inserting its own.
TEST_F(RecurringTest, TwoViewsLoadingTogetherCreateOnePendingOccurrence) {
    auto second = makeView();
    const auto id = view->addRecurringRule(monthly("2024-03-05", "2024-04-05", 5));
    db.openDatabase(db.exportDatabase()); // both views load now
    EXPECT_EQ(pendingRowsOf(id), 1u);
    EXPECT_EQ(pendingOf(id).size(), 1u);
    EXPECT_EQ(std::count_if(second->transactions().begin(), second->transactions().end(),
                            [&](const Transaction& t) { return t.recurringFk == id; }),
              1);
}

// Skipping deletes the pending row, advances the rule as paying would, and queues the following
// month.
TEST_F(RecurringTest, SkippingRemovesTheOccurrenceAndQueuesTheNext) {
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", 5));
    const auto pending = pendingOf(id).at(0);
    clock.advance(1);
    view->skipPendingOccurrence(pending.id);
    EXPECT_FALSE(db.queryOne("SELECT 1 FROM transactions WHERE transaction_pk = ?", {pending.id}));
    ASSERT_EQ(pendingOf(id).size(), 1u);
    EXPECT_EQ(pendingOf(id)[0].date, "2024-05-05");
    EXPECT_EQ(rule(id).totalOccurrences, 2);
}

// Deleting the pending row leaves the rule's next date and count untouched, so the next load
// queues the same 2024-04-05 occurrence again.
TEST_F(RecurringTest, DeletingAPendingOccurrenceDoesNotAdvanceTheRule) {
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", 5));
    view->deleteTransaction(pendingOf(id).at(0).id);
    EXPECT_EQ(pendingRowsOf(id), 0u);
    clock.advance(1);
    view->load();
    ASSERT_EQ(pendingOf(id).size(), 1u);
    EXPECT_EQ(pendingOf(id)[0].date, "2024-04-05");
    EXPECT_EQ(rule(id).totalOccurrences, 1);
}

// The next date steps from the paid occurrence's own date, here the edited 2024-04-10, not from
// the rule's stored next date. A second payment of the same id is ignored.
TEST_F(RecurringTest, PayingWithAnEditedDateAdvancesFromThatDate) {
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", std::nullopt));
    const auto pending = pendingOf(id).at(0);
    view->updateTransaction(pending.id, [](Transaction& t) { t.date = "2024-04-10"; });
    clock.advance(1);
    view->markPendingAsPaid(pending.id);
    EXPECT_EQ(pendingOf(id).at(0).date, "2024-05-10");
    clock.advance(1);
    view->markPendingAsPaid(pending.id);
    EXPECT_EQ(rule(id).totalOccurrences, 2) << "paying a paid transaction again changes nothing";
    EXPECT_EQ(pendingRowsOf(id), 1u);
}

// A pending occurrence linked to a goal does not count towards it; only paying it adds its 900 to
// the goal's current amount.
TEST_F(RecurringTest, PayingAGoalDepositOccurrenceCountsTowardsTheGoal) {
    const auto goal = view->addGoal(Goal{.name = "Fund"});
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", 5));
    const auto pending = pendingOf(id).at(0);
    view->updateTransaction(pending.id, [&](Transaction& t) { t.objectiveFk = goal; });
    EXPECT_EQ(view->goals()[0].currentAmount, 0);
    view->markPendingAsPaid(pending.id);
    EXPECT_EQ(view->goals()[0].currentAmount, 900);
}

// Cancelling through one view deletes only the unpaid rows in the ledger and deactivates the rule.
// A view made before the cancel keeps listing the pending occurrence until it reloads.
TEST_F(RecurringTest, CancelDeletesPendingInTheLedgerAndOtherViewsKeepThemUntilReload) {
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", 5));
    payOnlyPending(id); // one paid occurrence stays
    auto behind = makeView();
    auto dialog = makeView();
    dialog->cancelRecurringRule(id);
    EXPECT_EQ(pendingRowsOf(id), 0u);
    EXPECT_EQ(db.queryAll("SELECT * FROM transactions WHERE recurring_fk = ?", {id}).size(), 1u) << "paid stays";
    EXPECT_FALSE(dialog->recurringRules().front().isActive);
    const auto stillListed = std::count_if(behind->transactions().begin(), behind->transactions().end(),
                                           [&](const Transaction& t) { return !t.paid && t.recurringFk == id; });
    EXPECT_EQ(stillListed, 1);
    behind->load();
    EXPECT_EQ(std::count_if(behind->transactions().begin(), behind->transactions().end(),
                            [&](const Transaction& t) { return !t.paid && t.recurringFk == id; }),
              0);
}

// Renaming the table makes the rule update fail, and the log entry carries SQLite's message alone.
// The in-memory rule still advances, and the next pending occurrence is still inserted.
TEST_F(RecurringTest, AFailedAdvanceWriteIsLoggedBareAndTheNextOccurrenceStillQueues) {
    const auto id = createRule(monthly("2024-03-05", "2024-04-05", 5));
    db.runStatement("ALTER TABLE recurring_rules RENAME TO old_rules");
    payOnlyPending(id);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().text, "no such table: recurring_rules");
    EXPECT_EQ(rule(id).totalOccurrences, 2) << "the list keeps the change";
    EXPECT_EQ(pendingRowsOf(id), 1u);
    EXPECT_EQ(pendingOf(id).at(0).date, "2024-05-05");
}

// With the table dropped, each entry point logs under its own name. The added rule stays in the
// view's list even though it was never stored.
TEST_F(RecurringTest, FailuresAreLoggedUnderTheRecurringTexts) {
    db.runStatement("DROP TABLE recurring_rules");
    view->addRecurringRule(monthly("2024-03-05", "2024-04-05", 5));
    EXPECT_TRUE(log.contains("addRecurringRule error"));
    view->cancelRecurringRule("x");
    EXPECT_TRUE(log.contains("cancelRecurringRule error"));
    view->load();
    EXPECT_TRUE(log.contains("processRecurringRules error"));
    EXPECT_EQ(view->recurringRules().size(), 1u) << "the list keeps the new rule";
}

} // namespace
