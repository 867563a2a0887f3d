#pragma once
// Local-time helpers shared by the unit tests: a fixed time zone and instants
// of local wall-clock times in it.
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace quavel::testing {

inline void useTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

// Milliseconds of a local wall-clock time in the current TZ.
inline std::int64_t localMs(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

} // namespace quavel::testing
