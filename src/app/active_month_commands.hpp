#pragma once
// The Active month over the bridge. Every command answers the whole state
//   {selectedYear, MONTHS, activeIdx, activeMonth}
// where a year is a number or "all" and a month entry is
//   {year, month ("all" or 1..12), label, key}:
//   month.state
//   month.goToMonth       {index}
//   month.setSelectedYear {year}
//   month.prevYear / month.nextYear
//   month.goToYearMonth   {year, month}
// and every change is also sent as the event "month.changed" with the new
// state, so every screen that shows the month follows it.
#include "app/active_month.hpp"
#include "bridge/bridge.hpp"

namespace quavel::app {

inline constexpr const char* kMonthChangedEvent = "month.changed";

bridge::Json toJson(const ActiveMonth& month);

void registerActiveMonthCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, ActiveMonth& month);

} // namespace quavel::app
