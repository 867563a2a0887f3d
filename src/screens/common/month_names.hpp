#pragma once
// English month names: the month strip's labels ("January"), the budgets
// caption, and the short forms of day headers and chart axes ("Jan").
#include <string_view>

namespace quavel::screens {

// `month` 1..12; an empty text outside that range.
std::string_view monthName(int month);
std::string_view shortMonthName(int month);

} // namespace quavel::screens
