#pragma once
// Calendar dates ("yyyy-MM-dd") and times ("HH:mm") in the process's local
// time zone, and the instants (ms since 1970) they stand for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::ledger {

struct CalendarDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..daysInMonth
    bool operator==(const CalendarDate&) const = default;
};

int daysInMonth(int year, int month);
// True when `text` is four digits, a hyphen, two digits, a hyphen, two digits.
bool hasIsoDateForm(std::string_view text);
// A real calendar date in the "yyyy-MM-dd" form; none otherwise.
std::optional<CalendarDate> parseIsoDate(std::string_view text);
std::string formatIsoDate(const CalendarDate& date);
// "Mar 05, 2024"; the text as given when it is not a readable date.
std::string formatDisplayDate(std::string_view isoDate);

CalendarDate addDays(const CalendarDate& date, int days);
// Adds calendar months; a day that does not exist in the target month becomes
// that month's last day.
CalendarDate addMonths(const CalendarDate& date, int months);

struct DateAndTime {
    std::string date;
    std::string time;
};

// Local calendar date and "HH:mm" of an instant.
DateAndTime localDateAndTimeOf(std::int64_t ms);
CalendarDate localDateOf(std::int64_t ms);
std::string localIsoDateOf(std::int64_t ms);
std::string localTimeOf(std::int64_t ms);
// The instant of a local wall-clock time; none when it is not a valid time.
std::optional<std::int64_t> localInstant(const CalendarDate& date, int hour, int minute);


} // namespace quavel::ledger
