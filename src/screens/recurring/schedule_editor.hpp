#pragma once
// The "Recurring Schedule" editor as pure functions: its state, the derived
// values and coercions while typing, the preview of the next dates, and the
// schedule line of the entry form's recurring card.
#include "ledger/store/schedule.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::screens::recurring {

using ledger::Schedule;

// The editor's state while the dialog is open.
struct ScheduleEditor {
    std::string startDate;
    int startDay = 1;
    std::string frequency = "monthly";
    int interval = 1;
    std::string dayMode = "same_day"; // or "specific_day"
    int chosenDay = 1;
    std::string endType = "never";
    int endCount = 12;
    std::string endDate;
    bool operator==(const ScheduleEditor&) const = default;
};

// Opens the editor on `startDate` ("yyyy-MM-dd"), from `initial` when given.
// `todayDay` stands in for the start day when the start date cannot be read.
ScheduleEditor openScheduleEditor(std::string_view startDate, const std::optional<Schedule>& initial, int todayDay);

// Picking a frequency adjusts the interval: Monthly/Weekly → 1; Every X Days
// from 1 → 14; Every X Months from 1 → 3; otherwise unchanged.
void chooseFrequency(ScheduleEditor& editor, std::string_view frequency);

// While typing: not a number or below 1 → 1.
int coerceTypedInterval(std::string_view typed);
// While typing: not a number, or 0 → 2.
int coerceTypedEndCount(std::string_view typed);

// The day occurrences fall on: for monthly kinds only.
std::optional<int> effectiveDay(const ScheduleEditor& editor);
std::string editorNextDate(const ScheduleEditor& editor);

// Allowed interval range of a frequency: days 1..365, weeks and months 1..60.
int maxInterval(std::string_view frequency);
bool intervalApplies(std::string_view frequency);
bool repeatOnApplies(std::string_view frequency);

// The field that blocks Apply ("interval", "endCount", "endDate"), none when
// the schedule can be applied.
std::optional<std::string> scheduleEditorProblem(const ScheduleEditor& editor);
// The answer of Apply; none while a field blocks it.
std::optional<Schedule> applyScheduleEditor(const ScheduleEditor& editor);

struct PreviewRow {
    std::string label; // "#1".."#4"
    std::string date;  // "yyyy-MM-dd"
    std::string displayDate; // "Mar 05, 2024", or the date as stored
    std::string tag;   // "Today (Paid)", "Next (Pending)" or empty
};
std::vector<PreviewRow> schedulePreview(const ScheduleEditor& editor);

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ScheduleEditor, startDate, startDay, frequency, interval, dayMode,
                                                chosenDay, endType, endCount, endDate)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PreviewRow, label, date, displayDate, tag)

// Interval box texts: "Interval (Days)" and the unit ("day"/"days", ...).
std::string intervalLabel(std::string_view frequency);
std::string intervalUnit(std::string_view frequency, int interval);

// The schedule line of the transaction entry card; `formDay` is the day of the
// form's date, used when the schedule has no day.
std::string entryScheduleText(const Schedule& schedule, int formDay);

} // namespace quavel::screens::recurring
