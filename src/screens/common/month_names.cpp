/*
 * Maps month numbers 1 to 12 to English names, with the first three letters as the short form. Any
 * other number gives empty text, and the short form of empty text is empty too.
 */
#include "screens/common/month_names.hpp"

#include <array>

namespace quavel::screens {

namespace {

constexpr std::array<std::string_view, 12> kNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

bool isMonth(int month) { return month >= 1 && month <= 12; }

} // namespace

std::string_view monthName(int month) { return isMonth(month) ? kNames[static_cast<std::size_t>(month - 1)] : ""; }

std::string_view shortMonthName(int month) { return monthName(month).substr(0, 3); }

} // namespace quavel::screens
