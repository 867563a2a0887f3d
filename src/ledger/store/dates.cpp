/*
 * Converts between ISO date text, calendar dates, day numbers counted from 1970-01-01, and
 * millisecond instants in the process's local zone. Day arithmetic runs through a proleptic
 * Gregorian day count. The local date and time of an instant come from localtime_r, and
 * localInstant goes the other way through mktime. LocalClockReader caches, for each UTC day,
 * whether the zone offset stays fixed across that day, so most instants are converted by adding
 * minutes to the day's start instead of calling localtime_r.
 */
#include "ledger/store/dates.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <cerrno>

namespace quavel::ledger {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(int y, int m, int d) {
    // Counting years from March puts leap day last, so January and February belong to the previous
    // year.
    y -= m <= 2;
    // Floor division into 400-year blocks: for y = -1, (-1 - 399) / 400 gives era -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // doy counts from March 1: March 1 gives 0, and January 1 (m = 1) gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the sum is y = 1969, era 4, doe 135080, and 4 * 146097 + 135080 = 719468, so
    // the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CalendarDate civilFromDays(std::int64_t z) {
    // This is the inverse of daysFromCivil: day 0 becomes the March-based origin before the
    // 400-year blocks are split off.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so values 10 and 11 are January and February, which take the
    // next civil year below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

std::tm localTm(std::int64_t ms) {
    std::int64_t secs = ms / 1000;
    // Floor division: ms = -1 maps to second -1, which is 23:59:59 on 1969-12-31, not to second 0.
    if (ms % 1000 < 0) --secs;
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    // Only months 1 to 12 may index the table; parseIsoDate and localInstant check the month
    // before calling.
    return kDays[static_cast<std::size_t>(month - 1)];
}

bool hasIsoDateForm(std::string_view t) {
    if (t.size() != 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            if (t[i] != '-') return false;
        } else if (!isDigit(t[i])) {
            return false;
        }
    }
    return true;
}

std::optional<CalendarDate> parseIsoDate(std::string_view t) {
    if (!hasIsoDateForm(t)) return std::nullopt;
    const auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    CalendarDate d{num(0, 4), num(5, 2), num(8, 2)};
    // The form alone accepts 2023-02-30; this check rejects it because February 2023 has 28 days.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
    return d;
}

namespace {

void appendDigits(std::string& out, int value, int width) {
    char buf[16];
    int n = 0;
    // The sign goes before the zero padding, and the width counts digits only: year -5 at width 4
    // gives "-0005", while 12345 keeps all five digits.
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    if (value < 0) out += '-';
    for (int i = n; i < width; ++i) out += '0';
    while (n) out += buf[--n];
}

std::string isoDate(int year, int month, int day) {
    std::string out;
    out.reserve(10);
    appendDigits(out, year, 4);
    out += '-';
    appendDigits(out, month, 2);
    out += '-';
    appendDigits(out, day, 2);
    return out;
}

std::string clockTime(int hour, int minute) {
    std::string out;
    out.reserve(5);
    appendDigits(out, hour, 2);
    out += ':';
    appendDigits(out, minute, 2);
    return out;
}

} // namespace

std::string formatIsoDate(const CalendarDate& d) { return isoDate(d.year, d.month, d.day); }

std::string formatDisplayDate(std::string_view iso) {
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto d = parseIsoDate(iso);
    // Text that is not a real date is shown unchanged.
    if (!d) return std::string(iso);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d, %04d", kMonths[static_cast<std::size_t>(d->month - 1)], d->day, d->year);
    return buf;
}

CalendarDate addDays(const CalendarDate& d, int days) { return civilFromDays(daysFromCivil(d.year, d.month, d.day) + days); }

CalendarDate addMonths(const CalendarDate& d, int months) {
    // Months are counted in one index so the carry crosses years: 2024-11-30 plus 3 gives 24301,
    // which is year 2025, month 2, and the day clamps to 28.
    const int index = d.year * 12 + (d.month - 1) + months;
    int year = index / 12;
    int month = index % 12;
    // Division truncates toward zero, so a negative index needs correcting: index -1 gives year 0
    // and month -1, which becomes year -1, December.
    if (month < 0) {
        month += 12;
        --year;
    }
    CalendarDate out{year, month + 1, d.day};
    const int last = daysInMonth(out.year, out.month);
    if (out.day > last) out.day = last;
    return out;
}

CalendarDate localDateOf(std::int64_t ms) {
    const std::tm tm = localTm(ms);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string localIsoDateOf(std::int64_t ms) { return formatIsoDate(localDateOf(ms)); }

std::string localTimeOf(std::int64_t ms) {
    const std::tm tm = localTm(ms);
    return clockTime(tm.tm_hour, tm.tm_min);
}

DateAndTime localDateAndTimeOf(std::int64_t ms) {
    const std::tm tm = localTm(ms);
    return {isoDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), clockTime(tm.tm_hour, tm.tm_min)};
}

std::optional<std::int64_t> localInstant(const CalendarDate& d, int hour, int minute) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // With -1, mktime decides for itself whether daylight time applies to this wall time.
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    // -1 is also a valid result (one second before 1970), so it counts as failure only when errno
    // was set.
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000;
}

} // namespace quavel::ledger

namespace quavel::ledger {

std::int64_t dateToDay(const CalendarDate& d) { return daysFromCivil(d.year, d.month, d.day); }

CalendarDate dayToDate(std::int64_t day) { return civilFromDays(day); }

// For example, minute 125 gives "02:05".
std::string clockTimeOf(int minuteOfDay) { return clockTime(minuteOfDay / 60, minuteOfDay % 60); }

LocalClockReader::Local LocalClockReader::of(std::int64_t ms) {
    constexpr std::int64_t kSpanMs = 86'400'000;
    const auto localOf = [](const std::tm& tm) {
        return Local{dateToDay({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}), tm.tm_hour * 60 + tm.tm_min};
    };
    std::int64_t span = ms / kSpanMs;
    // The same floor correction as localTm, so negative instants fall into the earlier UTC day.
    if (ms % kSpanMs < 0) --span;
    auto [it, added] = spans_.try_emplace(span);
    if (added) {
        // The offsets at the span's first and last millisecond are compared; when they are equal,
        // the day is treated as having no change.
        const std::tm first = localTm(span * kSpanMs);
        const std::tm last = localTm(span * kSpanMs + kSpanMs - 1);
        // Whole-minute offsets only: zones' old local mean times had seconds.
        it->second.steady = first.tm_gmtoff == last.tm_gmtoff && first.tm_sec == 0;
        it->second.start = localOf(first);
    }
    // On a day treated as unsteady, every instant goes through localtime_r.
    if (!it->second.steady) return localOf(localTm(ms));
    Local local = it->second.start;
    // For example, 90,000 ms into a steady span whose local start is minute 60 gives minute 61.
    local.minute += static_cast<int>((ms - span * kSpanMs) / 60'000);
    // A span's local start is usually not midnight, so adding up to 1439 minutes can cross local
    // midnight once; a span starting at minute 330 rolls over 18 h 30 in.
    if (local.minute >= 24 * 60) {
        local.minute -= 24 * 60;
        ++local.day;
    }
    return local;
}

} // namespace quavel::ledger
