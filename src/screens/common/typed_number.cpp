#include "screens/common/typed_number.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace quavel::screens {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the leading decimal of `s`: sign, digits, point, digits and an
// exponent that has digits. Zero when there is none.
std::size_t leadingDecimalLength(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

std::optional<double> readTypedNumber(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text.remove_prefix(start);
    const std::size_t length = leadingDecimalLength(text);
    if (length == 0) return std::nullopt;
    // from_chars takes no "+" and no bare leading point.
    std::string number(text.substr(0, length));
    bool negative = false;
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        number.erase(0, 1);
    }
    if (number[0] == '.') number.insert(number.begin(), '0');
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

} // namespace quavel::screens
