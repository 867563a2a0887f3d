/*
 * Works out when a recurring schedule falls next and converts a Schedule to and from JSON. Reading
 * JSON goes through the RecurringRule field readers: the schedule is copied into a rule, only its
 * seven keys are applied, and the result is copied back.
 */
#include "ledger/store/schedule.hpp"

#include "ledger/store/dates.hpp"

#include <algorithm>

namespace quavel::ledger {


// The "daily" and "custom_days" kinds step by days, and "weekly" steps by weeks. Every other
// frequency string steps by months.
std::string nextOccurrenceDate(std::string_view frequency, int interval, std::string_view from,
                               std::optional<int> dayOfMonth) {
    const auto start = parseIsoDate(from);
    if (!start) return std::string(from);
    // An interval of 0 counts as 1, so the date always moves.
    const int step = interval == 0 ? 1 : interval;
    if (frequency == "daily" || frequency == "custom_days") return formatIsoDate(addDays(*start, step));
    if (frequency == "weekly") return formatIsoDate(addDays(*start, 7 * step));
    // A dayOfMonth outside 1..31 is ignored. A valid one is cut to the target month's length. For
    // example, from 2024-01-31 monthly with a dayOfMonth of 31, February 2024 has 29 days, so the
    // result is 2024-02-29.
    CalendarDate next = addMonths(*start, step);
    if (dayOfMonth && *dayOfMonth >= 1 && *dayOfMonth <= 31)
        next.day = std::min(*dayOfMonth, daysInMonth(next.year, next.month));
    return formatIsoDate(next);
}

Json toJson(const Schedule& s) {
    return {{"frequency", s.frequency},
            {"interval", s.interval},
            {"dayOfMonth", s.dayOfMonth ? Json(*s.dayOfMonth) : Json(nullptr)},
            {"endType", s.endType},
            {"endCount", s.endCount ? Json(*s.endCount) : Json(nullptr)},
            {"endDate", s.endDate ? Json(*s.endDate) : Json(nullptr)},
            {"nextDate", s.nextDate}};
}

void applyJson(Schedule& s, const Json& j) {
    // Reuse the rule's field readers: a schedule is a subset of a rule.
    RecurringRule r;
    // The rule starts from the schedule's current values, so keys missing from `j` leave those
    // fields as they were.
    r.frequency = s.frequency;
    r.interval = s.interval;
    r.dayOfMonth = s.dayOfMonth;
    r.endType = s.endType;
    r.endCount = s.endCount;
    r.endDate = s.endDate;
    r.nextDate = s.nextDate;
    Json subset = Json::object();
    // Only the schedule's keys are passed to the rule reader. A non-object `j` gives an empty
    // subset and changes nothing.
    for (const char* key : {"frequency", "interval", "dayOfMonth", "endType", "endCount", "endDate", "nextDate"})
        if (j.is_object() && j.contains(key)) subset[key] = j.at(key);
    applyJson(r, subset);
    // Type errors thrown by the rule reader escape before this line, so `s` is untouched when one
    // occurs.
    s = {r.frequency, r.interval, r.dayOfMonth, r.endType, r.endCount, r.endDate, r.nextDate};
}

} // namespace quavel::ledger
