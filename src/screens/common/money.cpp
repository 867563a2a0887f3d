/*
 * Writes amounts by rounding the shortest decimal text that reads back as the double, not its
 * binary value. roundDecimal turns the absolute value into whole and fraction digit strings,
 * rounded half away from zero to the form's fraction digits. written then trims fraction zeros by
 * form, groups thousands and puts "$" in front. Callers choose the sign, testing isZero on the
 * rounded result so that a value rounding to zero gets no minus. roundToCents and centsText reuse
 * the same rounding at two places.
 */
#include "screens/common/money.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quavel::screens {

namespace {

// A non-negative decimal rounded to a number of fraction digits: the digits
// before the point (no leading zeros, "0" for none) and exactly that many after.
struct RoundedDecimal {
    std::string whole;
    std::string fraction;
    bool isZero() const { return whole == "0" && fraction.find_first_not_of('0') == std::string::npos; }
};

RoundedDecimal roundDecimal(double value, int fractionDigits) {
    if (!std::isfinite(value)) throw NonFiniteAmount();
    value = std::fabs(value);
    // The shortest scientific text that reads back as `value`: "d.ddde±x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    // The value is 0.<digits> × 10^point.
    int point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;

    // For 0.1235 ("1.235e-01", point 0) in a three-digit form, keep = 3 and the dropped digit '5'
    // rounds "123" up to "124". In a two-digit form, keep = 2 and the dropped '3' leaves "12".
    const int keep = point + fractionDigits; // digits that survive the rounding
    // Every digit lies more than one place beyond the last kept place, so the value rounds to
    // zero; keep == 0 still goes through the rounding below.
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5'; // half (or more) goes away from zero
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // The carry runs past the first digit: 0.996 to two places gives "99", then "00",
                // then "100" with point 1, that is 1.00.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        // Digits can only be empty after a resize to zero with no carry: 0.004 to two places has
        // point -2 and keep 0, and it ends as whole "0" and fraction "00".
        if (digits.empty()) digits = "0";
    }

    RoundedDecimal out;
    if (point <= 0) {
        out.whole = "0";
        out.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else {
        if (digits.size() < static_cast<std::size_t>(point))
            digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out.whole = digits.substr(0, static_cast<std::size_t>(point));
        out.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    // Strips leading zeros but keeps the last digit, so a whole part of zero stays "0".
    out.whole.erase(0, std::min(out.whole.find_first_not_of('0'), out.whole.size() - 1));
    out.fraction.resize(static_cast<std::size_t>(fractionDigits), '0');
    return out;
}

int maxFractionDigits(MoneyForm form) { return form == MoneyForm::Grouped || form == MoneyForm::Number ? 3 : 2; }

std::string groupThousands(const std::string& whole) {
    std::string out;
    out.reserve(whole.size() + whole.size() / 3);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return out;
}

std::string_view signText(MoneySign sign) {
    switch (sign) {
    case MoneySign::Plus:
        return "+";
    case MoneySign::Hyphen:
        return "-";
    case MoneySign::Minus:
        return "\u2212";
    case MoneySign::None:
        break;
    }
    return "";
}

std::string written(const RoundedDecimal& d, MoneyForm form) {
    std::string fraction = d.fraction;
    // The grouped form keeps a third digit only when it is not zero.
    if (form == MoneyForm::Grouped && fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
    // The number form writes only the fraction digits that are not trailing zeros.
    if (form == MoneyForm::Number)
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string whole = form == MoneyForm::Plain ? d.whole : groupThousands(d.whole);
    return "$" + whole + (fraction.empty() ? "" : "." + fraction);
}

} // namespace

std::string moneyText(double amount, MoneyForm form) {
    return written(roundDecimal(amount, maxFractionDigits(form)), form);
}

std::string moneyText(double amount, MoneyForm form, MoneySign sign) {
    const RoundedDecimal d = roundDecimal(amount, maxFractionDigits(form));
    const bool minus = sign == MoneySign::Hyphen || sign == MoneySign::Minus;
    // A minus is dropped when the rounded value is zero, so -0.004 in Fixed with Hyphen gives
    // "$0.00".
    if (minus && d.isZero()) sign = MoneySign::None;
    return std::string(signText(sign)) + written(d, form);
}

double roundToCents(double amount) {
    const RoundedDecimal d = roundDecimal(amount, 2);
    const double magnitude = std::strtod((d.whole + "." + d.fraction).c_str(), nullptr);
    // The sign is put back because roundDecimal works on the absolute value; -0.001 rounds to
    // "0.00" and returns +0, not -0.
    return amount < 0 && !d.isZero() ? -magnitude : magnitude;
}

std::string centsText(double amount) {
    const RoundedDecimal d = roundDecimal(amount, 2);
    return (amount < 0 && !d.isZero() ? "-" : "") + d.whole + "." + d.fraction;
}

std::string signedMoneyText(double amount, MoneyForm form) {
    return moneyText(amount, form, showsBelowZero(amount, form) ? MoneySign::Hyphen : MoneySign::None);
}

bool showsBelowZero(double amount, MoneyForm form) {
    const RoundedDecimal d = roundDecimal(amount, maxFractionDigits(form));
    return amount < 0 && !d.isZero();
}

} // namespace quavel::screens
