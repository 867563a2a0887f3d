#include "ai/offline/amounts.hpp"

#include <cctype>

namespace quavel::server::offline {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The letters OCR puts in place of digits.
char mendDigit(char c) {
    switch (c) {
    case 'O': case 'o': case 'D': case 'Q': return '0';
    case 'l': case 'I': case 'i': case '|': case '!': return '1';
    case 'S': case 's': return '5';
    case 'B': return '8';
    case 'Z': return '2';
    default: return c;
    }
}

bool startsWithCi(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

bool endsWithCi(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && startsWithCi(s.substr(s.size() - suffix.size()), suffix);
}

// Strips signs, brackets, currency and CR/DR marks into `a`; returns the core.
std::string_view stripMarks(std::string_view w, Amount& a) {
    auto trimFront = [&](std::string_view mark) {
        if (w.substr(0, mark.size()) == mark) {
            w.remove_prefix(mark.size());
            return true;
        }
        return false;
    };
    if (endsWithCi(w, "CR")) {
        a.creditMark = true;
        w.remove_suffix(2);
    } else if (endsWithCi(w, "DR")) {
        a.debitMark = true;
        w.remove_suffix(2);
    }
    while (!w.empty() && (w.back() == '*' || w.back() == ',' || w.back() == ';' || w.back() == ':')) w.remove_suffix(1);
    if (!w.empty() && w.front() == '(' && w.back() == ')') {
        a.negative = true;
        w = w.substr(1, w.size() - 2);
    }
    // A closing bracket or bar with no opening one is the paper's edge or a speck.
    while (!w.empty() && (w.back() == ')' || w.back() == '|' || w.back() == ']')) w.remove_suffix(1);
    for (bool again = true; again && !w.empty();) {
        again = false;
        if (trimFront("-") || trimFront("\xE2\x80\x93") || trimFront("\xE2\x88\x92")) {
            a.negative = true;
            again = true;
        } else if (trimFront("+") || trimFront("$") || trimFront("\xE2\x82\xAC") || trimFront("\xC2\xA3") ||
                   trimFront("USD")) {
            again = true;
        }
    }
    if (!w.empty() && w.back() == '-') {
        a.negative = true;
        w.remove_suffix(1);
    }
    return w;
}

} // namespace

std::optional<Amount> parseAmount(std::string_view word) {
    Amount a;
    std::string_view core = stripMarks(word, a);
    if (core.size() < 4 || core.size() > 16) return std::nullopt;

    int realDigits = 0;
    std::string mended;
    // "§" is a 5 with its top misread; it is two bytes in UTF-8.
    std::string plain;
    for (std::size_t i = 0; i < core.size(); ++i) {
        if (core.substr(i, 2) == "\xC2\xA7") {
            plain += '5';
            ++i;
        } else {
            plain += core[i];
        }
    }
    for (char c : plain) {
        if (isDigit(c)) ++realDigits;
        mended += mendDigit(c);
    }
    // A word of letters that happens to mend into digits ("SOS.IS") is a word.
    if (realDigits * 2 < static_cast<int>(mended.size()) - 1) return std::nullopt;

    // The last separator is the decimal point when exactly two digits follow it.
    std::size_t n = mended.size();
    if (mended[n - 3] != '.' && mended[n - 3] != ',') return std::nullopt;
    if (!isDigit(mended[n - 2]) || !isDigit(mended[n - 1])) return std::nullopt;
    std::string_view whole(mended.data(), n - 3);
    if (whole.empty()) return std::nullopt;
    // Thousands groups: a first group of one to three digits, then groups of three.
    std::int64_t units = 0;
    std::size_t group = 0;
    bool sawSeparator = false;
    for (char c : whole) {
        if (isDigit(c)) {
            units = units * 10 + (c - '0');
            ++group;
            if (units > 100'000'000'000LL) return std::nullopt;
        } else if (c == ',' || c == '.') {
            if (group == 0 || (sawSeparator && group != 3) || (!sawSeparator && group > 3)) return std::nullopt;
            sawSeparator = true;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    if (sawSeparator && group != 3) return std::nullopt;
    a.cents = units * 100 + (mended[n - 2] - '0') * 10 + (mended[n - 1] - '0');
    return a;
}

std::optional<Amount> parseAmountWithoutPoint(std::string_view word) {
    Amount a;
    std::string_view core = stripMarks(word, a);
    if (core.size() < 3 || core.size() > 6) return std::nullopt;
    std::int64_t cents = 0;
    for (char c : core) {
        if (!isDigit(c)) return std::nullopt;
        cents = cents * 10 + (c - '0');
    }
    a.cents = cents;
    return a;
}

bool isCurrencyMark(std::string_view word) {
    return word == "$" || word == "\xE2\x82\xAC" || word == "\xC2\xA3" || word == "USD" || word == "-";
}

std::vector<std::string> joinSplitAmounts(std::vector<std::string> words) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // "$ 3.49" and "- 2.00": the mark belongs to the amount after it.
        if ((w == "$" || w == "-") && i + 1 < words.size() && parseAmount(words[i + 1])) {
            words[i + 1] = (w == "-" ? "-" : "") + words[i + 1];
            continue;
        }
        // "3 49" at a line's end: a point read as a blank.
        if (i + 2 == words.size() && words[i + 1].size() == 2 && isDigit(words[i + 1][0]) &&
            isDigit(words[i + 1][1]) && !w.empty() && w.size() <= 4 && !parseAmount(w)) {
            std::string_view core = w;
            if (core.front() == '-' || core.front() == '$') core.remove_prefix(1);
            bool digits = !core.empty();
            for (char c : core) digits = digits && isDigit(c);
            if (digits) {
                out.push_back(w + "." + words[i + 1]);
                ++i;
                continue;
            }
        }
        out.push_back(w);
    }
    return out;
}

} // namespace quavel::server::offline
