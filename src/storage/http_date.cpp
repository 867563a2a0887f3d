/*
 * Turns the server's date texts into milliseconds since 1970 with a Cursor that reads fixed fields
 * in order and, after any mismatch, stays failed, so later reads return nothing and a single ok()
 * check at the end catches it. parseDateMs tries the HTTP form first, then ISO 8601 UTC;
 * jsonDateMs also accepts plain numbers.
 */
#include "storage/http_date.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

namespace quavel::storage {

namespace {

// Reads a date text left to right; any mismatch leaves it failed.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == text_.size(); }

    void literal(std::string_view expected) {
        if (!ok_ || text_.substr(pos_, expected.size()) != expected)
            ok_ = false;
        else
            pos_ += expected.size();
    }
    // Unlike literal, a mismatch here leaves the cursor usable, so an optional part can be tried
    // and something else read in its place.
    bool tryLiteral(std::string_view expected) {
        if (!ok_ || text_.substr(pos_, expected.size()) != expected) return false;
        pos_ += expected.size();
        return true;
    }
    // Exactly `count` decimal digits.
    int digits(std::size_t count) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!ok_ || pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') {
                ok_ = false;
                return 0;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }
    // One or more digits; the first three count as milliseconds.
    int fractionMs() {
        int ms = 0;
        std::size_t taken = 0;
        while (ok_ && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Digits after the third are consumed but ignored, and fewer are scaled up: ".5" gives
            // 500 ms, ".1234" gives 123.
            if (taken < 3) ms = ms * 10 + (text_[pos_] - '0');
            ++taken;
            ++pos_;
        }
        if (taken == 0) ok_ = false;
        for (; taken < 3; ++taken) ms *= 10;
        return ms;
    }
    std::string_view take(std::size_t count) {
        if (!ok_ || pos_ + count > text_.size()) {
            ok_ = false;
            return {};
        }
        auto part = text_.substr(pos_, count);
        pos_ += count;
        return part;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

std::optional<std::int64_t> toEpochMs(const DateTime& t) {
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
    // year_month_day::ok rejects impossible dates such as 31 April or 29 February outside leap
    // years; a second of 60 is let through and lands in the next minute.
    if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;
    const auto midnight = sys_days{date}.time_since_epoch();
    // For 1970-01-02T00:00:01Z the day count is 1, giving 86400000 + 1000 = 86401000.
    return duration_cast<milliseconds>(midnight).count() +
           ((t.hour * 60LL + t.minute) * 60LL + t.second) * 1000LL + t.ms;
}

int monthFromName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (kMonths[i] == name) return static_cast<int>(i) + 1;
    // An unknown or differently cased name gives 0, which parseHttpDate rejects.
    return 0;
}

void readClock(Cursor& in, DateTime& t) {
    t.hour = in.digits(2);
    in.literal(":");
    t.minute = in.digits(2);
    in.literal(":");
    t.second = in.digits(2);
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    Cursor in(text);
    DateTime t;
    // The weekday name is skipped without being checked against the date.
    in.take(3);
    in.literal(", ");
    t.day = in.digits(2);
    in.literal(" ");
    t.month = monthFromName(in.take(3));
    in.literal(" ");
    t.year = in.digits(4);
    in.literal(" ");
    readClock(in, t);
    in.literal(" GMT");
    if (!in.ok() || !in.atEnd() || t.month == 0) return std::nullopt;
    return toEpochMs(t);
}

// "1994-11-06T08:49:37Z", optionally with a fraction of a second.
std::optional<std::int64_t> parseIsoUtc(std::string_view text) {
    Cursor in(text);
    DateTime t;
    t.year = in.digits(4);
    in.literal("-");
    t.month = in.digits(2);
    in.literal("-");
    t.day = in.digits(2);
    in.literal("T");
    readClock(in, t);
    if (in.tryLiteral(".")) t.ms = in.fractionMs();
    // The zone must be "Z" or "+00:00"; any other offset fails.
    if (!in.tryLiteral("Z")) in.literal("+00:00");
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return toEpochMs(t);
}

} // namespace

std::optional<std::int64_t> parseDateMs(std::string_view text) {
    if (auto ms = parseHttpDate(text)) return ms;
    return parseIsoUtc(text);
}

std::optional<std::int64_t> jsonDateMs(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double ms = value.get<double>();
        // Finite values within half the int64 range are truncated toward zero, so 1500.9 gives
        // 1500; NaN, infinity and larger magnitudes give none.
        if (!std::isfinite(ms) || std::fabs(ms) > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
            return std::nullopt;
        return static_cast<std::int64_t>(ms);
    }
    if (value.is_string()) return parseDateMs(value.get_ref<const std::string&>());
    // Booleans, null, arrays and objects give none.
    return std::nullopt;
}

} // namespace quavel::storage
