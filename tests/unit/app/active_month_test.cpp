/*
 * Tests ActiveMonth and monthsOf. ActiveMonth starts at the local month read from an injected
 * clock. It holds a selected year, either a number or "all", plus an index into thirteen entries
 * where index 0 means all months, and it rebuilds those entries whenever the year changes. The
 * base fixture fixes the process time zone before each test so local-time conversion is
 * predictable, and the derived fixture then sets a mid-March 2025 clock.
 */
#include "app/active_month.hpp"
#include "app_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::app {
namespace {

using testing::localMs;
using testing::useTimeZone;

class ActiveMonthTest : public ::testing::Test {
protected:
    // Runs before each test so that localMs and ActiveMonth's own conversion agree on the zone.
    void SetUp() override { useTimeZone("America/New_York"); }
    platform::ManualClock clock{0};
};

TEST_F(ActiveMonthTest, StartsAtTheCurrentLocalMonth) {
    clock.set(localMs(2025, 3, 14, 9, 30));
    ActiveMonth month(clock);
    EXPECT_EQ(month.selectedYear(), YearChoice::of(2025));
    EXPECT_EQ(month.activeIdx(), 3);
    const auto& active = month.activeMonth();
    EXPECT_EQ(active.year, YearChoice::of(2025));
    EXPECT_EQ(active.month, 3);
    EXPECT_EQ(active.label, "March");
    EXPECT_EQ(active.key, "2025-3");
}

TEST_F(ActiveMonthTest, UsesLocalTimeNotUtc) {
    // 23:30 on New Year's Eve in New York is already January in UTC.
    clock.set(localMs(2024, 12, 31, 23, 30));
    ActiveMonth month(clock);
    EXPECT_EQ(month.selectedYear(), YearChoice::of(2024));
    EXPECT_EQ(month.activeIdx(), 12);
}

// Each entry's month equals its position, and its key is "year-month"; the all-years choice puts
// "all" in the year part, as in "all-7".
TEST(MonthsOf, ListsAllMonthsThenJanuaryToDecember) {
    const auto months = monthsOf(YearChoice::of(2024));
    EXPECT_EQ(months[0].label, "All Months");
    EXPECT_EQ(months[0].key, "2024-all");
    EXPECT_EQ(months[0].month, 0);
    EXPECT_EQ(months[1].label, "January");
    EXPECT_EQ(months[12].label, "December");
    EXPECT_EQ(months[12].key, "2024-12");
    for (int i = 0; i < kMonthEntryCount; ++i) {
        EXPECT_EQ(months[static_cast<std::size_t>(i)].month, i);
        EXPECT_EQ(months[static_cast<std::size_t>(i)].year, YearChoice::of(2024));
    }

    const auto every = monthsOf(YearChoice::all());
    EXPECT_EQ(every[0].key, "all-all");
    EXPECT_EQ(every[7].key, "all-7");
    EXPECT_EQ(every[7].label, "July");
    EXPECT_TRUE(every[7].year.isAll());
}

class ActiveMonthOperationsTest : public ActiveMonthTest {
protected:
    void SetUp() override {
        // The base SetUp must run first so the zone is in place before localMs converts 14 March
        // 2025 noon.
        ActiveMonthTest::SetUp();
        clock.set(localMs(2025, 3, 14, 12));
    }
};

// Choosing all years forces index 0, and year steps do nothing while "all" is selected. Switching
// back to a numeric year keeps index 0, giving "2024-all".
TEST_F(ActiveMonthOperationsTest, AllYearsSelectsAllMonthsAndStopsYearSteps) {
    ActiveMonth month(clock);
    month.setSelectedYear(YearChoice::all());
    EXPECT_TRUE(month.selectedYear().isAll());
    EXPECT_EQ(month.activeIdx(), 0);
    EXPECT_EQ(month.activeMonth().key, "all-all");

    month.prevYear();
    EXPECT_TRUE(month.selectedYear().isAll());
    month.nextYear();
    EXPECT_TRUE(month.selectedYear().isAll());
    EXPECT_EQ(month.activeIdx(), 0);

    month.setSelectedYear(YearChoice::of(2024));
    EXPECT_EQ(month.activeIdx(), 0);
    EXPECT_EQ(month.activeMonth().key, "2024-all");
    EXPECT_EQ(month.activeMonth().label, "All Months");
}

// The month index survives the year change, and the entries are rebuilt for the new year, so entry
// 12's key becomes "2019-12".
TEST_F(ActiveMonthOperationsTest, NumericYearKeepsTheMonthAndRebuildsTheEntries) {
    ActiveMonth month(clock);
    month.setSelectedYear(YearChoice::of(2019));
    EXPECT_EQ(month.activeIdx(), 3);
    EXPECT_EQ(month.activeMonth().key, "2019-3");
    EXPECT_EQ(month.MONTHS()[12].key, "2019-12");
}

TEST_F(ActiveMonthOperationsTest, YearStepsMoveOneYearAndKeepTheMonth) {
    ActiveMonth month(clock);
    // One step back from 2025 gives 2024; two steps forward then give 2026, with March kept
    // throughout.
    month.prevYear();
    EXPECT_EQ(month.selectedYear(), YearChoice::of(2024));
    month.nextYear();
    month.nextYear();
    EXPECT_EQ(month.selectedYear(), YearChoice::of(2026));
    EXPECT_EQ(month.activeMonth().key, "2026-3");
}

TEST_F(ActiveMonthOperationsTest, GoToMonthSetsTheIndex) {
    ActiveMonth month(clock);
    month.goToMonth(11);
    EXPECT_EQ(month.activeIdx(), 11);
    EXPECT_EQ(month.activeMonth().label, "November");
    month.goToMonth(0);
    EXPECT_EQ(month.activeMonth().label, "All Months");
}

// An out-of-range index is stored exactly as given, yet activeMonth falls back to entry 0. Code
// reading activeIdx therefore cannot assume it lies within 0..12.
TEST_F(ActiveMonthOperationsTest, OutOfRangeIndexShowsTheFirstEntry) {
    ActiveMonth month(clock);
    for (int index : {13, -1, 99}) {
        month.goToMonth(index);
        EXPECT_EQ(month.activeIdx(), index);
        EXPECT_EQ(month.activeMonth().key, "2025-all") << index;
    }
}

// A missing month, 0, or a month above 12 all land on entry 0. A year of "all" still accepts a
// month, giving "all-5".
TEST_F(ActiveMonthOperationsTest, GoToYearMonthCases) {
    struct Case {
        YearChoice year;
        std::optional<int> month;
        int index;
        std::string key;
    };
    const std::vector<Case> cases = {
        {YearChoice::of(2023), std::nullopt, 0, "2023-all"},
        {YearChoice::of(2023), 7, 7, "2023-7"},
        {YearChoice::of(2022), 12, 12, "2022-12"},
        {YearChoice::all(), 5, 5, "all-5"},
        {YearChoice::of(2021), 13, 0, "2021-all"},
        {YearChoice::of(2021), 0, 0, "2021-all"},
    };
    for (const auto& c : cases) {
        // A fresh object per case, so every case starts from March 2025 rather than from the
        // previous case.
        ActiveMonth month(clock);
        month.goToYearMonth(c.year, c.month);
        EXPECT_EQ(month.selectedYear(), c.year) << c.key;
        EXPECT_EQ(month.activeIdx(), c.index) << c.key;
        EXPECT_EQ(month.activeMonth().key, c.key);
    }
}

} // namespace
} // namespace quavel::app
