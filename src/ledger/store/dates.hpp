#pragma once
// Calendar dates ("yyyy-MM-dd") and times ("HH:mm") in the process's local
// time zone, and the instants (ms since 1970) they stand for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Days since 1970-01-01 and back.
std::int64_t dateToDay(const CalendarDate& date);
CalendarDate dayToDate(std::int64_t day);
// "HH:mm" of a minute of the day (0..1439).
std::string clockTimeOf(int minuteOfDay);

// The local date and minute of many instants, as localDateAndTimeOf gives
// them, worked out once per UTC day: within a day whose offset from UTC stays
// the same (all but the days of a change, which are read one instant at a
// time), local time moves with the instant.
class LocalClockReader {
public:
    struct Local {
        std::int64_t day = 0; // dateToDay of the local date
        int minute = 0;       // of the local day
    };
    Local of(std::int64_t ms);

private:
    struct Span {
        bool steady = false;
        Local start;
    };
    std::unordered_map<std::int64_t, Span> spans_;
};


} // namespace quavel::ledger
