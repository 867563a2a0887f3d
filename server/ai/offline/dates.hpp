#pragma once
// Dates and times as receipts and statements print them ("2025-03-07",
// "03/07/2025", "07.03.2025", "Mar 7, 2025", "7 Mar 25", "Mar 07", "03/07"),
// found inside a line of text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::server::offline {

struct FoundDate {
    int year = 0; // 0 when the text had none
    int month = 0;
    int day = 0;
    std::size_t begin = 0; // where in the searched text it stands
    std::size_t end = 0;

    // "yyyy-MM-dd"; needs a year.
    std::string iso() const;
};

enum class YearRule { Required, Optional };

// The first date in `text`. Slashed dates are month first unless the first
// number cannot be a month; dotted dates are day first. Two-digit years are
// 20yy. OCR slips inside the digits (O, l, I, S) are mended.
std::optional<FoundDate> findDate(std::string_view text, YearRule rule);

// The first clock time as "HH:mm" ("2:05 PM" → "14:05"), or "".
std::string findTime(std::string_view text);

} // namespace quavel::server::offline
