/*
 * Holds the "Recurring Schedule" editor's rules as free functions over a plain ScheduleEditor
 * value. openScheduleEditor builds the value from a start date and an optional existing schedule.
 * chooseFrequency and the two coerce functions apply user edits to it. The remaining functions
 * derive labels, the next date and a four-row preview. scheduleEditorProblem names the first
 * invalid field, and applyScheduleEditor turns a valid editor into a Schedule.
 */
#include "screens/recurring/schedule_editor.hpp"

#include "ledger/store/dates.hpp"

#include <algorithm>

namespace quavel::screens::recurring {

using namespace ledger;

namespace {

bool isMonthlyKind(std::string_view f) { return f == "monthly" || f == "custom_months"; }

// Leading whole number of a typed text (blanks and a sign allowed), like a
// browser's integer parse; none when there is no digit.
std::optional<long> leadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long value = 0;
    bool any = false;
    // Digits past the cap are consumed but not added. For example, "1234567890" gives 123456789,
    // and " -12abc" gives -12. A text that is only "-" or "abc" gives none.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (value < 100000000) value = value * 10 + (s[i] - '0');
        ++i;
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

ScheduleEditor openScheduleEditor(std::string_view startDate, const std::optional<Schedule>& initial, int todayDay) {
    ScheduleEditor e;
    e.startDate = std::string(startDate);
    const auto start = parseIsoDate(startDate);
    // An unparsable start date falls back to the day of the month passed in as today.
    e.startDay = start ? start->day : todayDay;
    if (initial) {
        e.frequency = initial->frequency.empty() ? "monthly" : initial->frequency;
        e.interval = initial->interval == 0 ? 1 : initial->interval;
        // Specific-day mode is chosen only when the schedule has a day that differs from the start
        // day. A matching day opens in same-day mode.
        e.dayMode = initial->dayOfMonth && *initial->dayOfMonth != e.startDay ? "specific_day" : "same_day";
        e.chosenDay = initial->dayOfMonth.value_or(e.startDay);
        e.endType = initial->endType.empty() ? "never" : initial->endType;
        e.endCount = initial->endCount.value_or(12);
        // The default end date is twelve months after the start, on the start day. It is computed
        // even when the schedule has its own end date.
        e.endDate = initial->endDate.value_or(nextOccurrenceDate("monthly", 12, startDate, e.startDay));
    } else {
        e.chosenDay = e.startDay;
        // Without a schedule, frequency, interval, modes and count keep ScheduleEditor's own
        // defaults.
        e.endDate = nextOccurrenceDate("monthly", 12, startDate, e.startDay);
    }
    return e;
}

void chooseFrequency(ScheduleEditor& e, std::string_view frequency) {
    // Monthly and weekly always reset the interval to 1. The custom kinds replace it only when it
    // is still 1: switching weekly to custom_days gives 14, while custom_days 10 switched to
    // custom_months keeps 10.
    if (frequency == "monthly" || frequency == "weekly")
        e.interval = 1;
    else if (frequency == "custom_days" && e.interval == 1)
        e.interval = 14;
    else if (frequency == "custom_months" && e.interval == 1)
        e.interval = 3;
    e.frequency = std::string(frequency);
}

int coerceTypedInterval(std::string_view typed) {
    const auto v = leadingInteger(typed);
    // Empty, zero or negative text gives 1. Values above the limit are kept here and reported by
    // scheduleEditorProblem.
    if (!v || *v < 1) return 1;
    return static_cast<int>(*v);
}

int coerceTypedEndCount(std::string_view typed) {
    const auto v = leadingInteger(typed);
    // Only empty text or zero becomes 2. For example, "-5" stays -5 and "1" stays 1, and
    // scheduleEditorProblem then reports both.
    if (!v || *v == 0) return 2;
    return static_cast<int>(*v);
}

std::optional<int> effectiveDay(const ScheduleEditor& e) {
    // Only monthly and custom_months use a day of the month; other frequencies get none.
    if (!isMonthlyKind(e.frequency)) return std::nullopt;
    return e.dayMode == "specific_day" ? e.chosenDay : e.startDay;
}

std::string editorNextDate(const ScheduleEditor& e) {
    return nextOccurrenceDate(e.frequency, e.interval, e.startDate, effectiveDay(e));
}

// Every frequency other than custom_days, weekly included, is limited to 60.
int maxInterval(std::string_view frequency) { return frequency == "custom_days" ? 365 : 60; }

bool intervalApplies(std::string_view f) { return f == "custom_days" || f == "weekly" || f == "custom_months"; }

bool repeatOnApplies(std::string_view f) { return isMonthlyKind(f); }

std::optional<std::string> scheduleEditorProblem(const ScheduleEditor& e) {
    // The checks run in order and the first problem found is the one returned.
    if (intervalApplies(e.frequency) && (e.interval < 1 || e.interval > maxInterval(e.frequency))) return "interval";
    if (e.endType == "after_count" && (e.endCount < 2 || e.endCount > 120)) return "endCount";
    if (e.endType == "until_date") {
        // The comparison is between date texts, so the end date must be a valid date on or after
        // the next occurrence.
        if (!parseIsoDate(e.endDate) || e.endDate < editorNextDate(e)) return "endDate";
    }
    if (repeatOnApplies(e.frequency) && e.dayMode == "specific_day" && (e.chosenDay < 1 || e.chosenDay > 31))
        return "dayOfMonth";
    return std::nullopt;
}

std::optional<Schedule> applyScheduleEditor(const ScheduleEditor& e) {
    if (scheduleEditorProblem(e)) return std::nullopt;
    Schedule s;
    s.frequency = e.frequency;
    // The interval is raised to at least 1 even for monthly, which the problem check does not
    // bound.
    s.interval = std::max(1, e.interval);
    s.dayOfMonth = effectiveDay(e);
    s.endType = e.endType;
    // An end count or end date is stored only for its own end type.
    if (e.endType == "after_count") s.endCount = std::max(1, e.endCount);
    if (e.endType == "until_date") s.endDate = e.endDate;
    s.nextDate = editorNextDate(e);
    return s;
}

std::vector<PreviewRow> schedulePreview(const ScheduleEditor& e) {
    std::vector<PreviewRow> rows;
    std::string date = e.startDate;
    const auto day = effectiveDay(e);
    // Row 1 is the start date itself; each later row is the next occurrence after the row before
    // it, so four rows span three intervals.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) date = nextOccurrenceDate(e.frequency, e.interval, date, day);
        const char* tag = i == 0 ? "Today (Paid)" : i == 1 ? "Next (Pending)" : "";
        std::string label = "#";
        label += std::to_string(i + 1);
        rows.push_back({std::move(label), date, formatDisplayDate(date), tag});
    }
    return rows;
}

std::string intervalLabel(std::string_view f) {
    if (f == "custom_days") return "Interval (Days)";
    if (f == "weekly") return "Interval (Weeks)";
    // Any frequency other than days or weeks is labelled in months.
    return "Interval (Months)";
}

std::string intervalUnit(std::string_view f, int interval) {
    const std::string unit = f == "custom_days" ? "day" : f == "weekly" ? "week" : "month";
    // Plural unless the interval is exactly 1; for example ("weekly", 2) gives "weeks".
    return interval == 1 ? unit : unit + "s";
}

std::string entryScheduleText(const Schedule& s, int formDay) {
    const std::string n = std::to_string(s.interval);
    // A monthly schedule without a day uses the form's day.
    if (s.frequency == "monthly") return "Repeats monthly on day " + std::to_string(s.dayOfMonth.value_or(formDay));
    if (s.frequency == "custom_days") return "Repeats every " + n + " days";
    if (s.frequency == "weekly") return "Repeats every " + n + " weeks";
    // Frequencies not matched above are described in months.
    return "Repeats every " + n + " months";
}

} // namespace quavel::screens::recurring
