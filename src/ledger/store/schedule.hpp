#pragma once
// Recurring schedules: the date arithmetic and the schedule a rule is made
// from. The editor dialog that makes one lives with the recurring screens.
#include "ledger/store/records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {

// The date after `from` on the schedule; `from` unchanged when it cannot be
// read. Monthly kinds clamp to the month's last day, then to `dayOfMonth`.
std::string nextOccurrenceDate(std::string_view frequency, int interval, std::string_view from,
                               std::optional<int> dayOfMonth);

// What the schedule editor answers with on apply.
struct Schedule {
    std::string frequency = "monthly";
    int interval = 1;
    std::optional<int> dayOfMonth;
    std::string endType = "never";
    std::optional<int> endCount;
    std::optional<std::string> endDate;
    std::string nextDate;
    bool operator==(const Schedule&) const = default;
};

Json toJson(const Schedule& s);
// Fields present in `json` laid over `into`; wrong types throw std::invalid_argument.
void applyJson(Schedule& into, const Json& json);
inline void to_json(Json& j, const Schedule& s) { j = toJson(s); }
inline void from_json(const Json& j, Schedule& s) {
    s = Schedule{};
    applyJson(s, j);
}

} // namespace quavel::ledger
