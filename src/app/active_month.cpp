/*
 * Builds the thirteen entries of a year choice and keeps ActiveMonth's selection of year and
 * entry. The entries are rebuilt whenever the year changes. The index is stored as given and is
 * checked only when activeMonth reads it, so an out-of-range index shows "All Months".
 */
#include "app/active_month.hpp"

#include "ledger/store/dates.hpp"
#include "screens/common/month_names.hpp"

namespace quavel::app {

namespace {

// The key prefix: 2024 gives keys "2024-all" and "2024-1" to "2024-12"; every year gives "all-all"
// to "all-12".
std::string yearKey(const YearChoice& year) { return year.isAll() ? "all" : std::to_string(*year.year); }

} // namespace

MonthList monthsOf(const YearChoice& year) {
    MonthList months;
    const std::string prefix = yearKey(year) + "-";
    months[0] = MonthEntry{year, 0, "All Months", prefix + "all"};
    for (int n = 1; n <= 12; ++n) {
        months[static_cast<std::size_t>(n)] =
            MonthEntry{year, n, std::string(screens::monthName(n)), prefix + std::to_string(n)};
    }
    return months;
}

ActiveMonth::ActiveMonth(const platform::Clock& clock) {
    const auto today = ledger::localDateOf(clock.nowMs());
    selectedYear_ = YearChoice::of(today.year);
    months_ = monthsOf(selectedYear_);
    // Entry n holds month n, so the month number serves directly as the index.
    activeIdx_ = today.month;
}

const MonthEntry& ActiveMonth::activeMonth() const {
    // goToMonth stores any int, so -1 or 13 falls back to entry 0 here.
    if (activeIdx_ < 0 || activeIdx_ >= kMonthEntryCount) return months_[0];
    return months_[static_cast<std::size_t>(activeIdx_)];
}

void ActiveMonth::goToMonth(int index) { activeIdx_ = index; }

void ActiveMonth::setSelectedYear(const YearChoice& year) {
    selectedYear_ = year;
    months_ = monthsOf(year);
    if (year.isAll()) activeIdx_ = 0;
}

void ActiveMonth::prevYear() {
    if (!selectedYear_.isAll()) setSelectedYear(YearChoice::of(*selectedYear_.year - 1));
}

void ActiveMonth::nextYear() {
    if (!selectedYear_.isAll()) setSelectedYear(YearChoice::of(*selectedYear_.year + 1));
}

void ActiveMonth::goToYearMonth(const YearChoice& year, std::optional<int> month) {
    selectedYear_ = year;
    months_ = monthsOf(year);
    // For example, month 7 selects July at index 7, while month 0, 13 or none all select index 0.
    activeIdx_ = month && *month >= 1 && *month <= 12 ? *month : 0;
}

} // namespace quavel::app
