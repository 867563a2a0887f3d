#include "ledger/store/schedule.hpp"

#include "ledger/store/dates.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quavel::ledger {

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
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (value < 100000000) value = value * 10 + (s[i] - '0');
        ++i;
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::string nextOccurrenceDate(std::string_view frequency, int interval, std::string_view from,
                               std::optional<int> dayOfMonth) {
    const auto start = parseIsoDate(from);
    if (!start) return std::string(from);
    const int step = interval == 0 ? 1 : interval;
    if (frequency == "daily" || frequency == "custom_days") return formatIsoDate(addDays(*start, step));
    if (frequency == "weekly") return formatIsoDate(addDays(*start, 7 * step));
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
    r.frequency = s.frequency;
    r.interval = s.interval;
    r.dayOfMonth = s.dayOfMonth;
    r.endType = s.endType;
    r.endCount = s.endCount;
    r.endDate = s.endDate;
    r.nextDate = s.nextDate;
    Json subset = Json::object();
    for (const char* key : {"frequency", "interval", "dayOfMonth", "endType", "endCount", "endDate", "nextDate"})
        if (j.is_object() && j.contains(key)) subset[key] = j.at(key);
    applyJson(r, subset);
    s = {r.frequency, r.interval, r.dayOfMonth, r.endType, r.endCount, r.endDate, r.nextDate};
}

ScheduleEditor openScheduleEditor(std::string_view startDate, const std::optional<Schedule>& initial, int todayDay) {
    ScheduleEditor e;
    e.startDate = std::string(startDate);
    const auto start = parseIsoDate(startDate);
    e.startDay = start ? start->day : todayDay;
    if (initial) {
        e.frequency = initial->frequency.empty() ? "monthly" : initial->frequency;
        e.interval = initial->interval == 0 ? 1 : initial->interval;
        e.dayMode = initial->dayOfMonth && *initial->dayOfMonth != e.startDay ? "specific_day" : "same_day";
        e.chosenDay = initial->dayOfMonth.value_or(e.startDay);
        e.endType = initial->endType.empty() ? "never" : initial->endType;
        e.endCount = initial->endCount.value_or(12);
        e.endDate = initial->endDate.value_or(nextOccurrenceDate("monthly", 12, startDate, e.startDay));
    } else {
        e.chosenDay = e.startDay;
        e.endDate = nextOccurrenceDate("monthly", 12, startDate, e.startDay);
    }
    return e;
}

void chooseFrequency(ScheduleEditor& e, std::string_view frequency) {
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
    if (!v || *v < 1) return 1;
    return static_cast<int>(*v);
}

int coerceTypedEndCount(std::string_view typed) {
    const auto v = leadingInteger(typed);
    if (!v || *v == 0) return 2;
    return static_cast<int>(*v);
}

std::optional<int> effectiveDay(const ScheduleEditor& e) {
    if (!isMonthlyKind(e.frequency)) return std::nullopt;
    return e.dayMode == "specific_day" ? e.chosenDay : e.startDay;
}

std::string editorNextDate(const ScheduleEditor& e) {
    return nextOccurrenceDate(e.frequency, e.interval, e.startDate, effectiveDay(e));
}

int maxInterval(std::string_view frequency) { return frequency == "custom_days" ? 365 : 60; }

bool intervalApplies(std::string_view f) { return f == "custom_days" || f == "weekly" || f == "custom_months"; }

bool repeatOnApplies(std::string_view f) { return isMonthlyKind(f); }

std::optional<std::string> scheduleEditorProblem(const ScheduleEditor& e) {
    if (intervalApplies(e.frequency) && (e.interval < 1 || e.interval > maxInterval(e.frequency))) return "interval";
    if (e.endType == "after_count" && (e.endCount < 2 || e.endCount > 120)) return "endCount";
    if (e.endType == "until_date") {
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
    s.interval = std::max(1, e.interval);
    s.dayOfMonth = effectiveDay(e);
    s.endType = e.endType;
    if (e.endType == "after_count") s.endCount = std::max(1, e.endCount);
    if (e.endType == "until_date") s.endDate = e.endDate;
    s.nextDate = editorNextDate(e);
    return s;
}

std::vector<PreviewRow> schedulePreview(const ScheduleEditor& e) {
    std::vector<PreviewRow> rows;
    std::string date = e.startDate;
    const auto day = effectiveDay(e);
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
    return "Interval (Months)";
}

std::string intervalUnit(std::string_view f, int interval) {
    const std::string unit = f == "custom_days" ? "day" : f == "weekly" ? "week" : "month";
    return interval == 1 ? unit : unit + "s";
}

std::string manageScheduleText(const RecurringRule& r) {
    const std::string n = std::to_string(r.interval);
    if (r.frequency == "monthly")
        return r.dayOfMonth ? "Repeats monthly on day " + std::to_string(*r.dayOfMonth) : "Repeats monthly on the same day";
    if (r.frequency == "custom_days") return "Repeats every " + n + " days";
    if (r.frequency == "weekly") return r.interval == 1 ? "Repeats every week" : "Repeats every " + n + " weeks";
    if (r.frequency == "custom_months") return "Repeats every " + n + " months";
    return "Recurring schedule";
}

std::string entryScheduleText(const Schedule& s, int formDay) {
    const std::string n = std::to_string(s.interval);
    if (s.frequency == "monthly") return "Repeats monthly on day " + std::to_string(s.dayOfMonth.value_or(formDay));
    if (s.frequency == "custom_days") return "Repeats every " + n + " days";
    if (s.frequency == "weekly") return "Repeats every " + n + " weeks";
    return "Repeats every " + n + " months";
}

std::string plainAmountText(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "$%.2f", amount);
    return buf;
}

std::string signedAmountText(const RecurringRule& r) {
    std::string text = r.type == EntryType::Income ? "+" : "-";
    text += plainAmountText(r.amount);
    return text;
}

std::string cancelConfirmationMessage(std::string_view title) {
    return "Are you sure you want to cancel the recurring schedule for \"" + std::string(title) +
           "\"? Future automatic transactions will stop. Past completed transactions will remain untouched.";
}

Json manageDialogModel(const std::vector<RecurringRule>& rules, const std::vector<Category>& categories) {
    Json active = Json::array();
    Json cancelled = Json::array();
    for (const auto& r : rules) {
        if (r.isActive) {
            const auto cat = std::find_if(categories.begin(), categories.end(),
                                          [&](const Category& c) { return c.id == r.categoryId; });
            active.push_back({{"id", r.id},
                              {"title", r.title},
                              {"amountText", signedAmountText(r)},
                              {"scheduleText", manageScheduleText(r)},
                              {"nextText", "Next: " + formatDisplayDate(r.nextDate)},
                              {"categoryName", cat != categories.end() ? Json(cat->name) : Json(nullptr)},
                              {"confirmMessage", cancelConfirmationMessage(r.title)}});
        } else {
            cancelled.push_back({{"id", r.id}, {"title", r.title}, {"amountText", plainAmountText(r.amount)}});
        }
    }
    Json model = {{"hasRules", !rules.empty()},
                  {"emptyText", "No recurring payments yet"},
                  {"emptyHint", "When adding an expense or income, toggle \"Recurring\" to schedule automatic repetition "
                                "and pending queues."},
                  {"noActiveText", "No active recurring rules right now."},
                  {"activeHeading", "Active Schedules (" + std::to_string(active.size()) + ")"},
                  {"active", active},
                  {"cancelled", cancelled}};
    if (!cancelled.empty()) model["cancelledHeading"] = "Cancelled Schedules (" + std::to_string(cancelled.size()) + ")";
    return model;
}

} // namespace quavel::ledger
