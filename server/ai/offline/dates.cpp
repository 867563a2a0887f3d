/*
 * Finds the first calendar date and the first time of day in a line of OCR text. Both searches
 * first mend letters that stand among digits, then run regular expressions over the mended copy.
 * findDate tries each of its patterns in turn, turns the first match that passes validation into
 * numbers according to that pattern's Order in readMatch, and keeps the match that starts
 * earliest, preferring the longer one at the same place. Offsets in FoundDate index the mended
 * copy, which has the same length as the input.
 */
#include "ai/offline/dates.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <regex>

namespace quavel::server::offline {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// mendDigits maps S to 5, O and o to 0, and the rest to 1.
bool isConfusable(char c) {
    return c == 'O' || c == 'o' || c == 'l' || c == 'I' || c == 'S' || c == '|';
}

// Letters standing among digits become the digits they were ("2O25" → "2025");
// a letter next to other letters stays, so month names survive.
std::string mendDigits(std::string_view text) {
    // The checks read the original `text`, not `out`, so a letter already mended does not change
    // how its neighbours are judged. "2O25": O has digits on both sides and no plain letter beside
    // it, so it becomes 0; in "Sep 5" the S is followed by the letter e and stays.
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!isConfusable(text[i])) continue;
        char prev = i > 0 ? text[i - 1] : ' ';
        char next = i + 1 < text.size() ? text[i + 1] : ' ';
        bool nearDigit = isDigit(prev) || isDigit(next);
        bool nearLetter = (isLetter(prev) && !isConfusable(prev)) || (isLetter(next) && !isConfusable(next));
        if (!nearDigit || nearLetter) continue;
        out[i] = (text[i] == 'S') ? '5' : (text[i] == 'O' || text[i] == 'o') ? '0' : '1';
    }
    return out;
}

// Full names come before their abbreviations, and "sept" before "sep", so the first matching
// alternative takes the longer word.
constexpr const char* kMonth =
    "(january|february|march|april|may|june|july|august|september|october|november|december|"
    "jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)\\.?";
// Rejects a match followed by a separator and a digit: in "1/2/25.99" the "25" runs into ".99", so
// the whole is not read as a date.
constexpr const char* kNotAmount = "(?![.,:]\\d)";

// Matches on the first three letters, so "sept" and "september" both give 9. 0 means no month;
// readMatch's range check then rejects the date.
int monthNumber(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::array<const char*, 12> names{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name.rfind(names[i], 0) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

int daysIn(int month, int year) {
    static const std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0 stands for an unknown year, so February allows 29 days: "Feb 29" with no year passes,
    // while "29/2/2023" fails because 2023 is not a leap year.
    if (month == 2 && year != 0) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[static_cast<std::size_t>(month - 1)];
}

// Two-digit years are read in the 2000s: "24" gives 2024 and "99" gives 2099.
int fullYear(const std::string& digits) {
    int y = std::stoi(digits);
    return digits.size() == 2 ? 2000 + y : y;
}

enum class Order { YMD, NumericMDY, MonthDY, DMonthY, MonthD, DMonth, NumericMD };

struct Pattern {
    std::regex re;
    Order order;
    bool hasYear;
};

const std::vector<Pattern>& patterns() {
    // Compiled once, on the first call. The \2 backreference in the second pattern requires both
    // separators to be the same character.
    static const std::vector<Pattern> all = [] {
        auto make = [](const std::string& s) { return std::regex(s, std::regex::icase | std::regex::ECMAScript); };
        const std::string m = kMonth;
        const std::string na = kNotAmount;
        return std::vector<Pattern>{
            {make("\\b(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\b" + na), Order::YMD, true},
            {make("\\b(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{4}|\\d{2})\\b" + na), Order::NumericMDY, true},
            {make("\\b" + m + "\\s*(\\d{1,2})(?:st|nd|rd|th)?,?\\s*'?(\\d{4}|\\d{2})\\b" + na), Order::MonthDY, true},
            {make("\\b(\\d{1,2})(?:st|nd|rd|th)?[\\s-]*" + m + "[\\s,-]*'?(\\d{4}|\\d{2})\\b" + na), Order::DMonthY, true},
            {make("\\b" + m + "\\s*(\\d{1,2})\\b" + na), Order::MonthD, false},
            {make("\\b(\\d{1,2})[\\s-]*" + m + "\\b"), Order::DMonth, false},
            {make("\\b(\\d{1,2})/(\\d{1,2})\\b(?![/.,:]\\d)"), Order::NumericMD, false},
        };
    }();
    return all;
}

std::optional<FoundDate> readMatch(const std::smatch& m, Order order) {
    FoundDate d;
    switch (order) {
    case Order::YMD:
        d.year = std::stoi(m[1]);
        d.month = std::stoi(m[2]);
        d.day = std::stoi(m[3]);
        break;
    case Order::NumericMDY: {
        int a = std::stoi(m[1]);
        int b = std::stoi(m[3]);
        // A dot separator or a first number above 12 means day first: "25/12/24" is 25 December
        // 2024 and "03.04.2025" is 3 April.
        bool dayFirst = m[2] == "." || a > 12;
        d.month = dayFirst ? b : a;
        d.day = dayFirst ? a : b;
        d.year = fullYear(m[4]);
        break;
    }
    case Order::MonthDY:
        d.month = monthNumber(m[1]);
        d.day = std::stoi(m[2]);
        d.year = fullYear(m[3]);
        break;
    case Order::DMonthY:
        d.day = std::stoi(m[1]);
        d.month = monthNumber(m[2]);
        d.year = fullYear(m[3]);
        break;
    case Order::MonthD:
        d.month = monthNumber(m[1]);
        d.day = std::stoi(m[2]);
        break;
    case Order::DMonth:
        d.day = std::stoi(m[1]);
        d.month = monthNumber(m[2]);
        break;
    case Order::NumericMD: {
        int a = std::stoi(m[1]);
        int b = std::stoi(m[2]);
        // The same swap without a separator cue: "13/5" is 13 May, while "5/6" is read as month
        // first, 6 May.
        d.month = a > 12 ? b : a;
        d.day = a > 12 ? a : b;
        break;
    }
    }
    // Patterns without a year leave it at 0, which skips this range check.
    if (d.year != 0 && (d.year < 1990 || d.year > 2099)) return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysIn(d.month, d.year)) return std::nullopt;
    // Offsets index the mended string; mendDigits replaces bytes one for one, so they index `text`
    // as well.
    d.begin = static_cast<std::size_t>(m.position(0));
    d.end = d.begin + static_cast<std::size_t>(m.length(0));
    return d;
}

} // namespace

std::string FoundDate::iso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<FoundDate> findDate(std::string_view text, YearRule rule) {
    const std::string mended = mendDigits(text);
    std::optional<FoundDate> best;
    for (const auto& p : patterns()) {
        // With YearRule::Required, patterns that carry no year are not tried at all.
        if (!p.hasYear && rule == YearRule::Required) continue;
        for (auto it = std::sregex_iterator(mended.begin(), mended.end(), p.re); it != std::sregex_iterator(); ++it) {
            auto found = readMatch(*it, p.order);
            if (!found) continue;
            // The earliest date wins; at the same place the fuller reading (with its year) does.
            if (!best || found->begin < best->begin || (found->begin == best->begin && found->end > best->end)) {
                best = found;
            }
            // The iterator moves left to right, so later matches of the same pattern cannot start
            // earlier; stopping after the first valid match loses no better candidate.
            break;
        }
    }
    return best;
}

std::string findTime(std::string_view text) {
    // The semicolon is accepted as a misread colon, and seconds are matched but dropped.
    static const std::regex twelveHour("\\b(\\d{1,2})[:;](\\d{2})(?:[:;]\\d{2})?\\s*([ap])\\.?\\s?m\\b\\.?",
                                       std::regex::icase);
    // The lookahead skips a time running into an amount, such as "3:45.99".
    static const std::regex twentyFourHour("\\b(\\d{1,2})[:;](\\d{2})(?:[:;]\\d{2})?\\b(?![.,]\\d)");
    const std::string mended = mendDigits(text);
    std::smatch m;
    char buf[32];
    // regex_search checks only the first twelve-hour match; if its hour or minute is out of range,
    // the twenty-four-hour scan below still runs.
    if (std::regex_search(mended, m, twelveHour)) {
        int h = std::stoi(m[1]);
        int min = std::stoi(m[2]);
        if (h >= 1 && h <= 12 && min < 60) {
            bool pm = std::tolower(static_cast<unsigned char>(m[3].str()[0])) == 'p';
            // "7:05 pm" gives 7 % 12 + 12 = 19, so "19:05"; "12:30 am" gives 0, so "00:30".
            h = (h % 12) + (pm ? 12 : 0);
            std::snprintf(buf, sizeof buf, "%02d:%02d", h, min);
            return buf;
        }
    }
    for (auto it = std::sregex_iterator(mended.begin(), mended.end(), twentyFourHour); it != std::sregex_iterator();
         ++it) {
        int h = std::stoi((*it)[1]);
        int min = std::stoi((*it)[2]);
        if (h < 24 && min < 60) {
            std::snprintf(buf, sizeof buf, "%02d:%02d", h, min);
            return buf;
        }
    }
    // An empty string means no valid time was found.
    return "";
}

} // namespace quavel::server::offline
