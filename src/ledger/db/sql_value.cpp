/*
 * Implements SqlValue's conversions and Row's column lookup. A double that is a whole number
 * within int64 range is stored as an integer when the value is built, and toNumber, toText and
 * truthy then branch on whichever alternative the variant holds. Row finds a column by a linear
 * scan of its shared name list. Both Row accessors fall back to function-local static empties when
 * the row has no names or lacks the column.
 */
#include "ledger/db/sql_value.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quavel::ledger {

namespace {

// NaN and infinities are rejected before any comparison, because casting them to int64 is
// undefined; -2^63 itself passes as int64's minimum.
bool isExactInt64(double d) {
    // 2^63 is exactly representable; anything at or above it is not an int64.
    return std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

// Strips the six ASCII whitespace characters from both ends, so " 12 " reads as 12 in toNumber.
std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

// For example, 5.0 is stored as integer 5, while 5.5 and 1e19 stay reals, since 1e19 is above
// 2^63.
SqlValue::SqlValue(double d) {
    if (isExactInt64(d))
        v_ = static_cast<std::int64_t>(d);
    else
        v_ = d;
}

double SqlValue::toNumber() const {
    if (isInteger()) return static_cast<double>(integer());
    if (isReal()) return real();
    if (isNull()) return 0.0;
    const std::string_view t = trim(text());
    if (t.empty()) return 0.0;
    // strtod needs a NUL-terminated buffer, which a trimmed string_view does not give, so the view
    // is copied.
    const std::string owned(t);
    char* end = nullptr;
    const double d = std::strtod(owned.c_str(), &end);
    // Leftover characters make the whole text non-numeric: "12abc" stops at 'a' and yields NaN,
    // not 12.
    if (end != owned.c_str() + owned.size()) return std::numeric_limits<double>::quiet_NaN();
    return d;
}

std::string SqlValue::toText() const {
    if (isText()) return text();
    if (isInteger()) return std::to_string(integer());
    if (isReal()) {
        const double d = real();
        // A real holding a whole number prints without a fraction, so 3.0 reads as "3", the same
        // as integer 3; other reals use to_chars' shortest round-trip form.
        if (isExactInt64(d)) return std::to_string(static_cast<std::int64_t>(d));
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, res.ptr);
    }
    return {};
}

bool SqlValue::truthy() const {
    if (isNull()) return false;
    if (isInteger()) return integer() != 0;
    if (isReal()) return real() != 0.0 && !std::isnan(real());
    // Only empty text is false, so the text "0" counts as true.
    return !text().empty();
}

const SqlValue* Row::find(std::string_view column) const {
    if (!columns_) return nullptr;
    const auto& cols = *columns_;
    // The scan is bounded by both lengths, so it never indexes past either vector when names and
    // values differ in count.
    for (std::size_t i = 0; i < cols.size() && i < values_.size(); ++i)
        if (cols[i] == column) return &values_[i];
    return nullptr;
}

const SqlValue& Row::operator[](std::string_view column) const {
    // A missing column yields a reference to one shared static NULL, which stays valid after the
    // call.
    static const SqlValue kNull;
    const SqlValue* v = find(column);
    return v ? *v : kNull;
}

const std::vector<std::string>& Row::columns() const {
    static const std::vector<std::string> kNone;
    return columns_ ? *columns_ : kNone;
}

} // namespace quavel::ledger
