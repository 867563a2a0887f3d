#pragma once
// Turns whatever a user typed, or a receipt scan read, into the "yyyy-MM-dd"
// the ledger stores. Read in this order, on the text trimmed of white space:
//
//   empty                                   today
//   2026-3-7, 2026/12/1 (and text after)    year, month, day
//   3/7/2026, 3-7-2026 (and text after)     month, day, year (US order)
//   March 7, 2026 · 7 Mar 2026 · Sat, 07 Mar 2026 23:30:00 GMT · Tuesday,
//   March 7th 2026 10:00 pm · …             a general date and time; with a
//                                           zone, the local date of that moment
//   anything else                           today
//
// The two numeric patterns copy the month and day as written (padded to two
// digits) without checking their range; the general form needs a real date.
// Today comes from the caller, so the rule is the same in tests and at night.
#include "ledger/store/dates.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quavel::screens {

std::string normaliseDate(std::string_view text, const ledger::CalendarDate& today);

// The same reading without its fallback: none for an empty text or one that
// none of the forms reads. Statement rows use it, as a row stored under the
// import's day would put its money on the wrong date without a word.
std::optional<std::string> normaliseReadableDate(std::string_view text);

// The general form alone ("March 7, 2026", "Sat, 07 Mar 2026 23:30:00 GMT"…)
// on the trimmed text: the date normaliseDate gives for it, none when the text
// is not such a date.
std::optional<ledger::CalendarDate> readGeneralDate(std::string_view text);

} // namespace quavel::screens
