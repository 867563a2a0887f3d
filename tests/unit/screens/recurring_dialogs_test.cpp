/*
 * Tests for the schedule editor and the recurring-rule texts as plain functions, with no store or
 * registry. An editor is opened from a start date and optionally a saved schedule, changed field
 * by field, then checked, applied or previewed. Schedule is built positionally in the order
 * frequency, interval, day of month, end type, end count, end date, next date.
 */
#include "ledger/store/dates.hpp"
#include "screens/recurring/recurring_manager.hpp"
#include "screens/recurring/schedule_editor.hpp"

#include <gtest/gtest.h>

using namespace quavel::ledger;
using namespace quavel::screens::recurring;

namespace {

TEST(ScheduleEditor, OpensWithDefaultsOrTheInitialSchedule) {
    // The third argument is a day used only when the start date cannot be read. Here the date
    // reads, so the start day is 5, not 17.
    const auto fresh = openScheduleEditor("2024-03-05", std::nullopt, 17);
    EXPECT_EQ(fresh.startDay, 5);
    EXPECT_EQ(fresh.frequency, "monthly");
    EXPECT_EQ(fresh.interval, 1);
    EXPECT_EQ(fresh.dayMode, "same_day");
    EXPECT_EQ(fresh.chosenDay, 5);
    EXPECT_EQ(fresh.endType, "never");
    EXPECT_EQ(fresh.endCount, 12);
    // A fresh editor ends one year after the start date when switched to an end date.
    EXPECT_EQ(fresh.endDate, "2025-03-05");
    EXPECT_EQ(editorNextDate(fresh), "2024-04-05");

    // An unreadable start date leaves the fallback day 17 as the start day.
    EXPECT_EQ(openScheduleEditor("garbage", std::nullopt, 17).startDay, 17);

    // Every six months on day 20, ending after 5 times. Day 20 differs from the start day 5, so
    // the editor opens in specific-day mode.
    Schedule initial{"custom_months", 6, 20, "after_count", 5, std::nullopt, "2024-09-20"};
    const auto e = openScheduleEditor("2024-03-05", initial, 1);
    EXPECT_EQ(e.dayMode, "specific_day");
    EXPECT_EQ(e.chosenDay, 20);
    EXPECT_EQ(e.endCount, 5);
    EXPECT_EQ(*effectiveDay(e), 20);
    // Six months from 2024-03-05, on day 20, is 2024-09-20.
    EXPECT_EQ(editorNextDate(e), "2024-09-20");
    Schedule sameDay = initial;
    sameDay.dayOfMonth = 5;
    // A saved day equal to the start day opens as same-day mode, not specific-day mode.
    EXPECT_EQ(openScheduleEditor("2024-03-05", sameDay, 1).dayMode, "same_day");
}

TEST(ScheduleEditor, ChoosingAFrequencyAdjustsTheInterval) {
    struct Case {
        const char* from;
        int interval;
        const char* to;
        int expected;
    };
    // Monthly and weekly reset the interval to 1. Custom days from a fixed frequency starts at 14,
    // and custom months from monthly starts at 3. Custom days to custom months keeps the 10.
    const Case cases[] = {
        {"custom_months", 6, "monthly", 1}, {"monthly", 1, "custom_days", 14}, {"custom_days", 10, "custom_months", 10},
        {"monthly", 1, "custom_months", 3}, {"custom_days", 5, "weekly", 1},   {"weekly", 1, "custom_days", 14},
    };
    for (const auto& c : cases) {
        auto e = openScheduleEditor("2024-03-05", std::nullopt, 1);
        e.frequency = c.from;
        e.interval = c.interval;
        chooseFrequency(e, c.to);
        EXPECT_EQ(e.interval, c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(e.frequency, c.to);
    }
}

// Interval text that is not a positive number becomes 1. An end count that is empty, zero or not a
// number becomes 2, while 1 is kept and only refused when checked.
TEST(ScheduleEditor, TypedNumbersAreCoerced) {
    EXPECT_EQ(coerceTypedInterval("abc"), 1);
    EXPECT_EQ(coerceTypedInterval("0"), 1);
    EXPECT_EQ(coerceTypedInterval("-4"), 1);
    EXPECT_EQ(coerceTypedInterval("12"), 12);
    EXPECT_EQ(coerceTypedEndCount("0"), 2);
    EXPECT_EQ(coerceTypedEndCount(""), 2);
    EXPECT_EQ(coerceTypedEndCount("x"), 2);
    EXPECT_EQ(coerceTypedEndCount("1"), 1) << "kept, and refused on apply";
    EXPECT_EQ(coerceTypedEndCount("7"), 7);
}

TEST(ScheduleEditor, ApplyIsRefusedOutsideTheAllowedRanges) {
    auto e = openScheduleEditor("2024-05-20", std::nullopt, 1);
    e.endType = "until_date";
    e.endDate = "2024-06-19";
    // The end date must not fall before the next date. One day before, 2024-06-19, is refused.
    EXPECT_EQ(scheduleEditorProblem(e), "endDate") << "before the next date 2024-06-20";
    EXPECT_FALSE(applyScheduleEditor(e));
    // An end date equal to the next date is accepted.
    e.endDate = "2024-06-20";
    EXPECT_FALSE(scheduleEditorProblem(e));
    e.endDate = "";
    EXPECT_EQ(scheduleEditorProblem(e), "endDate");

    auto c = openScheduleEditor("2024-05-20", std::nullopt, 1);
    c.endType = "after_count";
    c.endCount = 1;
    // End counts are accepted from 2 to 120. Both 1 and 121 are refused.
    EXPECT_EQ(scheduleEditorProblem(c), "endCount");
    c.endCount = 121;
    EXPECT_EQ(scheduleEditorProblem(c), "endCount");
    c.endCount = 120;
    EXPECT_FALSE(scheduleEditorProblem(c));

    auto i = openScheduleEditor("2024-05-20", std::nullopt, 1);
    chooseFrequency(i, "custom_days");
    // Custom days accept an interval of 365, and 366 is refused.
    i.interval = 365;
    EXPECT_FALSE(scheduleEditorProblem(i));
    i.interval = 366;
    EXPECT_EQ(scheduleEditorProblem(i), "interval");
    chooseFrequency(i, "weekly");
    // A weekly interval of 61 is refused.
    i.interval = 61;
    EXPECT_EQ(scheduleEditorProblem(i), "interval");
}

TEST(ScheduleEditor, ApplyAnswersWithTheDerivedSchedule) {
    auto e = openScheduleEditor("2024-01-31", std::nullopt, 1);
    e.endType = "after_count";
    e.endCount = 3;
    const auto s = applyScheduleEditor(e);
    ASSERT_TRUE(s);
    // Monthly from 2024-01-31 keeps day 31 as the rule's day, while the first next date clamps to
    // 2024-02-29.
    EXPECT_EQ(*s, (Schedule{"monthly", 1, 31, "after_count", 3, std::nullopt, "2024-02-29"}));

    auto w = openScheduleEditor("2024-03-05", std::nullopt, 1);
    chooseFrequency(w, "weekly");
    w.interval = 2;
    w.endType = "until_date";
    w.endDate = "2024-12-31";
    // Weekly schedules carry no day of month. Two weeks from 2024-03-05 is 2024-03-19.
    EXPECT_EQ(*applyScheduleEditor(w), (Schedule{"weekly", 2, std::nullopt, "until_date", std::nullopt, "2024-12-31", "2024-03-19"}));
}

// The preview shows four rows: the start date tagged as paid, the next one as pending, then two
// untagged. With day 31 the dates go Feb 29, Mar 31, Apr 30, each clamped to its month.
TEST(ScheduleEditor, PreviewListsFourDates) {
    auto e = openScheduleEditor("2024-01-31", std::nullopt, 1);
    const auto rows = schedulePreview(e);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "#1");
    EXPECT_EQ(rows[0].tag, "Today (Paid)");
    EXPECT_EQ(rows[0].displayDate, "Jan 31, 2024");
    EXPECT_EQ(rows[1].tag, "Next (Pending)");
    EXPECT_EQ(rows[1].date, "2024-02-29");
    EXPECT_EQ(rows[2].date, "2024-03-31");
    EXPECT_EQ(rows[3].date, "2024-04-30");
    EXPECT_EQ(rows[3].tag, "");
    // Display dates pad the day to two digits, and text that is not a date passes through
    // unchanged.
    EXPECT_EQ(formatDisplayDate("2024-03-05"), "Mar 05, 2024");
    EXPECT_EQ(formatDisplayDate("soon"), "soon");
}

TEST(ScheduleTexts, ManageDialogAndEntryCardDiffer) {
    RecurringRule r;
    struct Case {
        const char* frequency;
        int interval;
        std::optional<int> day;
        const char* manage;
        const char* entry;
    };
    // The manage dialog and the entry card word the same rule differently. With no day, the dialog
    // says the same day while the card uses the fallback day 9. The dialog writes a single week in
    // words, where the card writes "1 weeks". An unlisted frequency gets a generic line in the
    // dialog but is worded in months on the card.
    const Case cases[] = {
        {"monthly", 1, 15, "Repeats monthly on day 15", "Repeats monthly on day 15"},
        {"monthly", 1, std::nullopt, "Repeats monthly on the same day", "Repeats monthly on day 9"},
        {"custom_days", 10, std::nullopt, "Repeats every 10 days", "Repeats every 10 days"},
        {"weekly", 1, std::nullopt, "Repeats every week", "Repeats every 1 weeks"},
        {"weekly", 3, std::nullopt, "Repeats every 3 weeks", "Repeats every 3 weeks"},
        {"custom_months", 6, 1, "Repeats every 6 months", "Repeats every 6 months"},
        {"daily", 2, std::nullopt, "Recurring schedule", "Repeats every 2 months"},
    };
    // The one rule object is reused, and each pass overwrites all three fields the texts read.
    for (const auto& c : cases) {
        r.frequency = c.frequency;
        r.interval = c.interval;
        r.dayOfMonth = c.day;
        EXPECT_EQ(manageScheduleText(r), c.manage);
        Schedule s{c.frequency, c.interval, c.day, "never", std::nullopt, std::nullopt, ""};
        EXPECT_EQ(entryScheduleText(s, 9), c.entry);
    }
    EXPECT_EQ(intervalLabel("custom_days"), "Interval (Days)");
    // The unit is singular only for an interval of 1.
    EXPECT_EQ(intervalUnit("weekly", 1), "week");
    EXPECT_EQ(intervalUnit("custom_months", 2), "months");
}

TEST(ScheduleTexts, ManageDialogModel) {
    RecurringRule rent;
    rent.id = "r1";
    rent.title = "Rent";
    rent.amount = 1234.5;
    rent.categoryId = "c1";
    rent.nextDate = "2024-04-05";
    // The pay and old rules copy rent and change one field each. Old is inactive, and pay points
    // at a category that does not exist.
    RecurringRule pay = rent;
    pay.id = "r2";
    pay.title = "Pay";
    pay.type = EntryType::Income;
    pay.categoryId = "gone";
    RecurringRule old = rent;
    old.id = "r3";
    old.isActive = false;
    Category c1;
    c1.id = "c1";
    c1.name = "Home";
    const Json m = manageDialogModel({rent, pay, old}, {c1});
    EXPECT_EQ(m["activeHeading"], "Active Schedules (2)");
    // Active amounts are signed by type, minus for expense and plus for income, with two decimals:
    // 1234.5 becomes 1234.50.
    EXPECT_EQ(m["active"][0]["amountText"], "-$1234.50");
    EXPECT_EQ(m["active"][1]["amountText"], "+$1234.50");
    EXPECT_EQ(m["active"][0]["nextText"], "Next: Apr 05, 2024");
    EXPECT_EQ(m["active"][0]["categoryName"], "Home");
    // An unknown category key gives a null name, not the key itself.
    EXPECT_TRUE(m["active"][1]["categoryName"].is_null());
    EXPECT_EQ(m["cancelledHeading"], "Cancelled Schedules (1)");
    // Cancelled rules show the amount without a sign.
    EXPECT_EQ(m["cancelled"][0]["amountText"], "$1234.50");
    EXPECT_EQ(cancelConfirmationMessage("Rent"),
              "Are you sure you want to cancel the recurring schedule for \"Rent\"? Future automatic transactions will "
              "stop. Past completed transactions will remain untouched.");
    const Json empty = manageDialogModel({}, {});
    EXPECT_FALSE(empty["hasRules"]);
    EXPECT_EQ(empty["emptyText"], "No recurring payments yet");
    EXPECT_EQ(empty["emptyHint"], "When adding an expense or income, toggle \"Recurring\" to schedule automatic "
                                  "repetition and pending queues.");
    EXPECT_EQ(empty["noActiveText"], "No active recurring rules right now.");
}

} // namespace
