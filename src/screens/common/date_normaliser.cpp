/*
 * Reads a typed or scanned date on the trimmed text in three tries: a leading year-month-day, then
 * a leading month/day/year, then a token reader. The token reader collects year, month name, day,
 * time, am/pm and zone from words and numbers in whatever order they come. It fills one
 * GeneralDate and checks it only once the text is used up. localDateOf then turns a date with a
 * zone into the local calendar date of that moment, and normaliseDate adds the fallback to today.
 */
#include "screens/common/date_normaliser.hpp"

#include "ledger/store/text.hpp"

#include <array>
#include <cctype>
#include <ctime>
#include <optional>

namespace quavel::screens {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only, so the bytes of a letter such as "é" are neither digit nor letter and make the
// general reader give up.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "7" becomes "07" and two digits pass as they are; the width limit of leadingNumbers means no
// longer part reaches here.
std::string pad2(std::string_view digits) {
    return digits.size() == 1 ? "0" + std::string(digits) : std::string(digits);
}

// Three numbers separated by "/" or "-" at the start of `t`: a width of 2
// takes one or two digits, a width of 4 exactly four.
std::optional<std::array<std::string_view, 3>> leadingNumbers(std::string_view t, std::array<int, 3> widths) {
    std::array<std::string_view, 3> parts;
    std::size_t i = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= t.size() || (t[i] != '/' && t[i] != '-')) return std::nullopt;
            ++i;
        }
        const std::size_t start = i;
        while (i < t.size() && isDigit(t[i]) && static_cast<int>(i - start) < widths[k]) ++i;
        const auto len = static_cast<int>(i - start);
        // A four-wide part must have exactly four digits, so "26-3-7" is no year-month-day; a
        // two-wide part needs at least one digit.
        if (len == 0 || (widths[k] == 4 && len != 4)) return std::nullopt;
        parts[k] = t.substr(start, i - start);
    }
    return parts;
}

std::string lower(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// 1..12 for an English month name or its abbreviation, 0 otherwise.
int monthOfName(const std::string& w) {
    static constexpr std::array<const char*, 12> kNames = {"january",   "february", "march",    "april",
                                                           "may",       "june",     "july",     "august",
                                                           "september", "october",  "november", "december"};
    // This is the only four-letter abbreviation taken; other months match their full name or first
    // three letters, so "mar" and "march" give 3 but "marc" gives 0.
    if (w == "sept") return 9;
    for (std::size_t m = 0; m < kNames.size(); ++m) {
        const std::string_view name = kNames[m];
        if (w == name || (w.size() == 3 && name.substr(0, 3) == w)) return static_cast<int>(m) + 1;
    }
    return 0;
}

bool isWeekdayName(const std::string& w) {
    static constexpr std::array<const char*, 7> kNames = {"monday", "tuesday",  "wednesday", "thursday",
                                                          "friday", "saturday", "sunday"};
    for (const std::string_view name : kNames) {
        if (w == name || w == name.substr(0, 3)) return true;
    }
    // Besides the full names and three-letter forms, only these longer abbreviations are known.
    return w == "tues" || w == "thur" || w == "thurs";
}

// The pieces of a written date and time, in the order they turn up.
struct GeneralDate {
    // A zero means unset, and read() refuses a year, month or day still at zero.
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    int meridiem = 0; // 0 none, 1 am, 2 pm
    // Offset from UTC in minutes, east positive; set by a numeric offset or by Z, UTC, GMT or UT.
    std::optional<int> zoneMinutes;
};

// Walks the text once, left to right, choosing a reader by the current character. Each reader
// moves i_ past what it consumed, and any piece it cannot place ends the whole read with none.
class GeneralDateReader {
public:
    explicit GeneralDateReader(std::string_view text) : t_(text) {}

    std::optional<GeneralDate> read() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '(') {
                // "(Central European Standard Time)": a zone's name, the offset was given before it.
                const std::size_t close = t_.find(')', i_);
                if (close == std::string_view::npos) return std::nullopt;
                i_ = close + 1;
            } else if (c == '+' ||
                       (c == '-' && (d_.hasTime || d_.zoneMinutes) && i_ + 1 < t_.size() && isDigit(t_[i_ + 1]))) {
                // A "-" counts as an offset only after a time or zone and before a digit;
                // elsewhere, as in "7-Mar-2026", it is a separator.
                if (!readOffset()) return std::nullopt;
            } else if (c == ' ' || c == ',' || c == '.' || c == '-' || c == '/' || c == '\t') {
                ++i_;
            } else if (isDigit(c)) {
                if (!readNumber()) return std::nullopt;
            } else if (isLetter(c)) {
                if (!readWord()) return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
        // Checked only here, once every token is read: "February 30, 2026" fails on daysInMonth. A
        // text without a month name never reads, since numbers alone fill only year and day.
        if (!d_.year || !d_.month || !d_.day || d_.day > ledger::daysInMonth(d_.year, d_.month)) return std::nullopt;
        if (d_.meridiem) {
            if (d_.hour < 1 || d_.hour > 12) return std::nullopt;
            // 12 am becomes 0, 12 pm stays 12, and 7 pm becomes 19; the 1..12 check above it
            // refuses "13:00 pm".
            d_.hour = d_.hour % 12 + (d_.meridiem == 2 ? 12 : 0);
        }
        // Without am/pm the hour is taken as written, so "24:00" fails here.
        if (d_.hour > 23 || d_.minute > 59 || d_.second > 59) return std::nullopt;
        return d_;
    }

private:
    // Consumes every digit at i_, possibly none, and leaves i_ just after them.
    std::string_view digitsAt() {
        const std::size_t start = i_;
        while (i_ < t_.size() && isDigit(t_[i_])) ++i_;
        return t_.substr(start, i_ - start);
    }

    static int valueOf(std::string_view digits) {
        int v = 0;
        for (char c : digits) v = v * 10 + (c - '0');
        return v;
    }

    bool readNumber() {
        const std::string_view n = digitsAt();
        // A colon right after the digits makes them the hour.
        if (i_ < t_.size() && t_[i_] == ':') return readTime(n);
        // The first four-digit number is the year and the first number of at most two digits the
        // day. A second of either, or a number of three or five digits, fails the read.
        if (n.size() == 4 && !d_.year) {
            d_.year = valueOf(n);
            return true;
        }
        if (n.size() <= 2 && !d_.day) {
            d_.day = valueOf(n);
            // A day of 0 fails at once.
            return d_.day >= 1;
        }
        return false;
    }

    bool readTime(std::string_view hours) {
        // Only one time per text, with hours of at most two digits; minutes and seconds need
        // exactly two digits, so "10:5" fails.
        if (d_.hasTime || hours.size() > 2) return false;
        d_.hasTime = true;
        d_.hour = valueOf(hours);
        ++i_;
        const std::string_view minutes = digitsAt();
        if (minutes.size() != 2) return false;
        d_.minute = valueOf(minutes);
        if (i_ < t_.size() && t_[i_] == ':') {
            ++i_;
            const std::string_view seconds = digitsAt();
            if (seconds.size() != 2) return false;
            d_.second = valueOf(seconds);
            // Fractions of a second after a dot are consumed and dropped, so "23:30:00.123" reads
            // as 23:30:00.
            if (i_ < t_.size() && t_[i_] == '.') {
                ++i_;
                if (digitsAt().empty()) return false;
            }
        }
        return true;
    }

    // "+0100", "-05:00", "+1"
    bool readOffset() {
        // "+0530" gives 5 × 60 + 30 = 330, "-05:00" gives -300 and "+1" gives 60; three digits, as
        // in "+100", fall to the final else and fail.
        const int sign = t_[i_] == '-' ? -1 : 1;
        ++i_;
        const std::string_view first = digitsAt();
        int minutes = 0;
        if (i_ < t_.size() && t_[i_] == ':') {
            ++i_;
            const std::string_view rest = digitsAt();
            if (first.empty() || first.size() > 2 || rest.size() != 2) return false;
            minutes = valueOf(first) * 60 + valueOf(rest);
        } else if (first.size() == 4) {
            minutes = valueOf(first.substr(0, 2)) * 60 + valueOf(first.substr(2));
        } else if (!first.empty() && first.size() <= 2) {
            minutes = valueOf(first) * 60;
        } else {
            return false;
        }
        // Offsets beyond 14 hours, such as "+1500" (900 minutes), are refused.
        if (minutes > 14 * 60) return false;
        d_.zoneMinutes = sign * minutes;
        return true;
    }

    bool readWord() {
        const std::size_t start = i_;
        while (i_ < t_.size() && isLetter(t_[i_])) ++i_;
        const std::string w = lower(t_.substr(start, i_ - start));
        // An ordinal suffix is skipped only when it sits right after a number, as in "7th"; a lone
        // "th" matches nothing below and fails.
        const bool afterNumber = start > 0 && isDigit(t_[start - 1]);
        if (afterNumber && (w == "st" || w == "nd" || w == "rd" || w == "th")) return true;
        if (const int m = monthOfName(w)) {
            // A second month name fails, so "March May 2026" does not read.
            if (d_.month) return false;
            d_.month = m;
            return true;
        }
        if (w == "am" || w == "pm") {
            // am/pm must follow a time and may appear only once.
            if (!d_.hasTime || d_.meridiem) return false;
            d_.meridiem = w == "am" ? 1 : 2;
            return true;
        }
        if (w == "z" || w == "utc" || w == "gmt" || w == "ut") {
            if (d_.zoneMinutes) return false;
            d_.zoneMinutes = 0;
            return true;
        }
        // Weekday names and "at" are accepted and dropped, without checking that the weekday fits
        // the date; any other word fails the read.
        return isWeekdayName(w) || w == "at";
    }

    std::string_view t_;
    std::size_t i_ = 0;
    GeneralDate d_;
};

// The local calendar date of a written date and time: as written, unless a
// zone says which moment it was.
ledger::CalendarDate localDateOf(const GeneralDate& g) {
    // Without a zone the date stays as written, and any time is ignored.
    if (!g.zoneMinutes) return {g.year, g.month, g.day};
    std::tm tm{};
    tm.tm_year = g.year - 1900;
    tm.tm_mon = g.month - 1;
    tm.tm_mday = g.day;
    tm.tm_hour = g.hour;
    tm.tm_min = g.minute;
    tm.tm_sec = g.second;
    // timegm reads the fields as UTC, and subtracting the offset gives the moment in UTC seconds:
    // 23:30 at +0100 is 22:30 UTC. ledger::localDateOf takes milliseconds, so "23:30:00 GMT" may
    // land on the next day in a zone ahead of UTC.
    const std::int64_t utcSeconds = static_cast<std::int64_t>(timegm(&tm)) - std::int64_t{*g.zoneMinutes} * 60;
    return ledger::localDateOf(utcSeconds * 1000);
}

} // namespace

std::string normaliseDate(std::string_view text, const ledger::CalendarDate& today) {
    // An empty text, or one that none of the forms reads, gives today in the same yyyy-MM-dd form.
    if (auto read = normaliseReadableDate(text)) return std::move(*read);
    return ledger::formatIsoDate(today);
}

std::optional<std::string> normaliseReadableDate(std::string_view text) {
    const std::string_view t = ledger::trimWhitespace(text);
    if (t.empty()) return std::nullopt;
    // Tried before the general reader, so "2026-3-7 10:00" keeps its written numbers, unchecked,
    // and the time after them is ignored.
    if (const auto ymd = leadingNumbers(t, {4, 2, 2}))
        return std::string((*ymd)[0]) + "-" + pad2((*ymd)[1]) + "-" + pad2((*ymd)[2]);
    // Tried only when year-month-day fails: "3/7/2026" gives "2026-03-07", month first.
    if (const auto mdy = leadingNumbers(t, {2, 2, 4}))
        return std::string((*mdy)[2]) + "-" + pad2((*mdy)[0]) + "-" + pad2((*mdy)[1]);
    if (const auto general = GeneralDateReader(t).read()) return ledger::formatIsoDate(localDateOf(*general));
    return std::nullopt;
}

std::optional<ledger::CalendarDate> readGeneralDate(std::string_view text) {
    // The numeric forms are not tried here, so "2026-3-7" gives none: the reader takes 2026 as the
    // year and 3 as the day, and then fails on the 7.
    const auto general = GeneralDateReader(ledger::trimWhitespace(text)).read();
    if (!general) return std::nullopt;
    return localDateOf(*general);
}

} // namespace quavel::screens
