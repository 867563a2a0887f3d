/*
 * Reads a transaction's date text into a calendar date. It tries the strict yyyy-MM-dd parse
 * first, then the normaliser's general reader, then the two leading numeric forms. Unlike the
 * normaliser's numeric forms, these last two roll out-of-range numbers over through day arithmetic
 * instead of copying them. The file also gives the weekday name and the short month-and-day text
 * for day headers.
 */
#include "screens/common/date_reading.hpp"

#include "ledger/store/text.hpp"
#include "screens/common/date_normaliser.hpp"
#include "screens/common/month_names.hpp"

#include <array>
#include <string>

namespace quavel::screens {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Three numbers split by "/" or "-" at the start of `t`: a width of 2 takes one
// or two digits, a width of 4 exactly four.
std::optional<std::array<int, 3>> leadingNumbers(std::string_view t, std::array<int, 3> widths) {
    std::array<int, 3> values{};
    std::size_t i = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= t.size() || (t[i] != '/' && t[i] != '-')) return std::nullopt;
            ++i;
        }
        const std::size_t start = i;
        int value = 0;
        // The value is built while reading and holds at most four digits, so it stays small.
        while (i < t.size() && isDigit(t[i]) && static_cast<int>(i - start) < widths[k])
            value = value * 10 + (t[i++] - '0');
        const auto len = static_cast<int>(i - start);
        if (len == 0 || (widths[k] == 4 && len != 4)) return std::nullopt;
        values[k] = value;
    }
    return values;
}

// Month 13 is January of the next year, day 0 the last day of the month before.
ledger::CalendarDate rolledOver(int year, int month, int day) {
    const int months = year * 12 + month - 1;
    // Floor division keeps m in 1..12 even when months is negative; month 13 of 2025 gives months
    // 24312, so y is 2026 and m is 1.
    const int y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int m = months - y * 12 + 1;
    // For 2025-02-30: February 1 plus 29 days is March 2. Day 0 gives the last day of the month
    // before.
    return ledger::dayToDate(ledger::dateToDay({y, m, 1}) + day - 1);
}

} // namespace

std::optional<ledger::CalendarDate> readTransactionDate(std::string_view text) {
    // Rollover applies only to texts that neither of the first two forms reads.
    if (const auto iso = ledger::parseIsoDate(text)) return iso;
    if (const auto general = readGeneralDate(text)) return general;
    const std::string_view t = ledger::trimWhitespace(text);
    if (const auto ymd = leadingNumbers(t, {4, 2, 2})) return rolledOver((*ymd)[0], (*ymd)[1], (*ymd)[2]);
    if (const auto mdy = leadingNumbers(t, {2, 2, 4})) return rolledOver((*mdy)[2], (*mdy)[0], (*mdy)[1]);
    return std::nullopt;
}

std::string_view weekdayName(const ledger::CalendarDate& date) {
    static constexpr std::array<std::string_view, 7> kNames = {"Thursday", "Friday",  "Saturday", "Sunday",
                                                               "Monday",   "Tuesday", "Wednesday"};
    const std::int64_t day = ledger::dateToDay(date); // 1970-01-01 was a Thursday
    // Days before 1970 are negative; adding 7 after % keeps the index in 0..6, so day -1 gives
    // Wednesday.
    return kNames[static_cast<std::size_t>(((day % 7) + 7) % 7)];
}

std::string shortDayText(const ledger::CalendarDate& date) {
    // The day is not padded: "Jan 5".
    return std::string(shortMonthName(date.month)) + " " + std::to_string(date.day);
}

} // namespace quavel::screens
