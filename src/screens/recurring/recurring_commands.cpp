/*
 * Registers the recurring commands on the bridge. Rule commands look up a store view by id and
 * call its rule operations. The schedule editor keeps no state here: the page sends the whole
 * ScheduleEditor with every call. Each open or update answers with that state plus every derived
 * value the dialog draws. The apply command returns either a finished Schedule or the name of the
 * field that blocks it.
 */
#include "screens/recurring/recurring_commands.hpp"

#include "ledger/store/dates.hpp"
#include "ledger/store/store_commands.hpp"
#include "platform/clock.hpp"
#include "screens/recurring/recurring_manager.hpp"
#include "screens/recurring/schedule_editor.hpp"

namespace quavel::screens::recurring {

namespace {

using bridge::CommandRegistry;
using ledger::Json;
using ledger::Patch;
using ledger::RecurringRule;
using ledger::StoreViews;
using ledger::ViewArgs;

// The editor's state with every value the dialog derives from it.
struct EditorView {
    ScheduleEditor editor;
};
// The editor's own fields are written first, then the derived keys are added beside them.
void to_json(Json& j, const EditorView& v) {
    const ScheduleEditor& e = v.editor;
    j = e;
    j["effectiveDay"] = effectiveDay(e);
    j["nextDate"] = editorNextDate(e);
    j["showInterval"] = intervalApplies(e.frequency);
    j["showRepeatOn"] = repeatOnApplies(e.frequency);
    j["intervalLabel"] = intervalLabel(e.frequency);
    j["intervalUnit"] = intervalUnit(e.frequency, e.interval);
    j["maxInterval"] = maxInterval(e.frequency);
    // Uses the editor's startDay; for example, a startDay of 15 gives "Day 15 (Same as today)".
    j["sameDayLabel"] = "Day " + std::to_string(e.startDay) + " (Same as today)";
    j["preview"] = schedulePreview(e);
    j["problem"] = scheduleEditorProblem(e);
}

struct AddRuleArgs {
    std::string viewId;
    Patch<RecurringRule> rule;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddRuleArgs, viewId, rule)

struct CancelArgs {
    std::string viewId;
    std::string ruleId;
    // A missing key cancels with removePending true, because this type is read with defaults.
    bool removePending = true;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CancelArgs, viewId, ruleId, removePending)

struct OccurrenceArgs {
    std::string viewId;
    std::string transactionId;
};
// Read without defaults, so both keys are required.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(OccurrenceArgs, viewId, transactionId)

struct NextOccurrenceArgs {
    std::string frequency;
    int interval = 1;
    std::string from;
    // Zero is passed on as no day at all (see the nextOccurrence command), so a day cannot be sent
    // as 0.
    int dayOfMonth = 0; // 0: the day of `from`
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NextOccurrenceArgs, frequency, interval, from, dayOfMonth)

struct ScheduleTextArgs {
    ledger::Schedule schedule;
    // Used by the schedule text only when a monthly schedule has no dayOfMonth; defaults to 1.
    int formDay = 1;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ScheduleTextArgs, schedule, formDay)

struct OpenEditorArgs {
    std::string startDate;
    std::optional<ledger::Schedule> initial;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OpenEditorArgs, startDate, initial)

// One change of the dialog: the fields the user touched. Numbers arrive as
// typed text or as numbers and are coerced the way the boxes coerce them.
struct EditorChange {
    // Each member left unset leaves its editor field untouched in applyChange.
    std::optional<std::string> frequency;
    // Kept as raw JSON because the page may send text or a number; typedText below reduces it to
    // text.
    std::optional<Json> interval;
    std::optional<std::string> dayMode;
    std::optional<int> chosenDay;
    std::optional<std::string> endType;
    std::optional<Json> endCount;
    std::optional<std::string> endDate;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EditorChange, frequency, interval, dayMode, chosenDay, endType,
                                                endCount, endDate)

struct UpdateEditorArgs {
    ScheduleEditor editor;
    EditorChange change;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(UpdateEditorArgs, editor, change)

struct EditorArgs {
    ScheduleEditor editor;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(EditorArgs, editor)

struct ApplyResult {
    // applyScheduleEditor returns nothing exactly when scheduleEditorProblem finds something, so
    // exactly one of the two members is set.
    std::optional<ledger::Schedule> schedule;
    std::optional<std::string> problem;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ApplyResult, schedule, problem)

// Typed field values arrive as text or numbers.
std::string typedText(const Json& v) {
    // Numbers become their whole-number text: 7 gives "7", and 7.9 is cut to "7". Anything else,
    // such as null or a boolean, gives empty text. Empty text then coerces to 1 for the interval
    // and to 2 for the end count.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return std::to_string(static_cast<long long>(v.get<double>()));
    return {};
}

void applyChange(ScheduleEditor& e, const EditorChange& c) {
    // Frequency goes first because chooseFrequency may reset the interval. An interval sent in the
    // same change then overrides that reset.
    if (c.frequency) chooseFrequency(e, *c.frequency);
    if (c.interval) e.interval = coerceTypedInterval(typedText(*c.interval));
    if (c.dayMode) e.dayMode = *c.dayMode;
    if (c.chosenDay) e.chosenDay = *c.chosenDay;
    if (c.endType) e.endType = *c.endType;
    if (c.endCount) e.endCount = coerceTypedEndCount(typedText(*c.endCount));
    if (c.endDate) e.endDate = *c.endDate;
}

} // namespace

void registerRecurringCommands(CommandRegistry& r, StoreViews& views) {
    r.sync("recurring.add", [&views](const AddRuleArgs& a) {
        // Returns the new rule's id wrapped in an IdResult for the page.
        return ledger::IdResult{views.get(a.viewId).addRecurringRule(a.rule.over({}))};
    });
    r.sync("recurring.cancel",
           [&views](const CancelArgs& a) { views.get(a.viewId).cancelRecurringRule(a.ruleId, a.removePending); });
    r.sync("recurring.markPaid",
           [&views](const OccurrenceArgs& a) { views.get(a.viewId).markPendingAsPaid(a.transactionId); });
    r.sync("recurring.skip",
           [&views](const OccurrenceArgs& a) { views.get(a.viewId).skipPendingOccurrence(a.transactionId); });
    r.sync("recurring.manage", [&views](const ViewArgs& a) {
        const auto& v = views.get(a.viewId);
        // Built from the view's current rules and categories on each call; nothing is cached.
        return manageDialogModel(v.recurringRules(), v.categories());
    });
    r.sync("recurring.nextOccurrence", [](const NextOccurrenceArgs& a) {
        return ledger::nextOccurrenceDate(a.frequency, a.interval, a.from,
                                          a.dayOfMonth ? std::optional<int>(a.dayOfMonth) : std::nullopt);
    });
    r.sync("recurring.scheduleText",
           [](const ScheduleTextArgs& a) { return entryScheduleText(a.schedule, a.formDay); });
    r.sync("recurring.editor.open", [&views](const OpenEditorArgs& a) {
        // Today's day of the month is used as the start day only when startDate does not parse.
        const int today = ledger::localDateOf(views.deps().clock.nowMs()).day;
        return EditorView{openScheduleEditor(a.startDate, a.initial, today)};
    });
    r.sync("recurring.editor.update", [](const UpdateEditorArgs& a) {
        // The editor is copied, changed and returned whole; nothing is stored between calls.
        ScheduleEditor e = a.editor;
        applyChange(e, a.change);
        return EditorView{e};
    });
    r.sync("recurring.editor.apply", [](const EditorArgs& a) {
        return ApplyResult{applyScheduleEditor(a.editor), scheduleEditorProblem(a.editor)};
    });
}

} // namespace quavel::screens::recurring
