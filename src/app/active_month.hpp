#pragma once
// The program-wide choice of year (or every year) and month that the
// transactions and budgets screens show. Lives for the whole run and is never
// saved: every start begins at the current month.
#include "platform/clock.hpp"

#include <array>
#include <optional>
#include <string>
#include <variant>

namespace quavel::app {

// A year number, or every year.
struct YearChoice {
    std::optional<int> year; // none = "all"

    static YearChoice all() { return {}; }
    static YearChoice of(int y) { return {y}; }
    bool isAll() const { return !year.has_value(); }
    bool operator==(const YearChoice&) const = default;
};

struct MonthEntry {
    YearChoice year;
    int month = 0; // 0 = "all", 1..12
    std::string label;
    std::string key;
};

inline constexpr int kMonthEntryCount = 13;
using MonthList = std::array<MonthEntry, kMonthEntryCount>;

// The 13 entries of a year: "All Months", then January to December.
MonthList monthsOf(const YearChoice& year);

class ActiveMonth {
public:
    // Starts at the current local year and month of `clock`.
    explicit ActiveMonth(const platform::Clock& clock);

    const YearChoice& selectedYear() const { return selectedYear_; }
    const MonthList& MONTHS() const { return months_; }
    int activeIdx() const { return activeIdx_; }
    // The entry at activeIdx, or the first one when the index is out of range.
    const MonthEntry& activeMonth() const;

    void goToMonth(int index);
    // "all" also selects "All Months"; a year number keeps the index.
    void setSelectedYear(const YearChoice& year);
    // One year back or forward; nothing with "all".
    void prevYear();
    void nextYear();
    // `month` none means "all" (index 0); out-of-range numbers also give 0.
    void goToYearMonth(const YearChoice& year, std::optional<int> month);

private:
    YearChoice selectedYear_;
    MonthList months_;
    int activeIdx_ = 0;
};

} // namespace quavel::app
