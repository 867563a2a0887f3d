#pragma once
// How the transactions list and the budgets screen read a transaction's date
// text, for a period and a day header. In this order: "yyyy-MM-dd"; a general
// date text (as the date normaliser reads one); a leading year-month-day
// ("2025/3/7 …"); a leading month/day/year ("3-7-2025 …"). Numbers out of
// range roll over the way a calendar counts on ("2025-02-30" is March 2).
// Anything else belongs to no period.
#include "ledger/store/dates.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quavel::screens {

std::optional<ledger::CalendarDate> readTransactionDate(std::string_view text);

// "Monday" and "Jan 5" for a day header.
std::string_view weekdayName(const ledger::CalendarDate& date);
std::string shortDayText(const ledger::CalendarDate& date);

} // namespace quavel::screens
