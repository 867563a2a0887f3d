/*
 * Builds the contents of the goals dialogs and applies their actions to a store view. Text fields
 * arrive as typed and are checked here: goalToCreate trims the name and reads the target, and
 * createGoal turns its result into either a new goal or the entered fields handed back. Progress
 * and delete first look the goal up by id in the view's list through findGoal, so an unknown id
 * changes nothing.
 */
#include "screens/goals/goal_dialogs.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/typed_number.hpp"

#include <algorithm>

namespace quavel::screens::goals {

namespace {

constexpr std::string_view kTargetEmoji = "\U0001F3AF"; // 🎯
constexpr std::size_t kGoalSwatchCount = 6;

// Takes the first shared swatch, so the shared list must not be empty.
GoalFields initialFields() { return {std::string(kTargetEmoji), "", "", colorSwatches().front()}; }

const ledger::Goal* findGoal(const ledger::SharedList<ledger::Goal>& goals, std::string_view goalId) {
    const auto it = std::find_if(goals.begin(), goals.end(), [&](const ledger::Goal& g) { return g.id == goalId; });
    return it == goals.end() ? nullptr : &*it;
}

} // namespace

std::vector<std::string> goalColorSwatches() {
    const auto& all = colorSwatches();
    // Capped at the list's length, so fewer than six shared swatches yields all of them.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(kGoalSwatchCount, all.size()))};
}

NewGoalDialog newGoalDialog() {
    NewGoalDialog dialog;
    dialog.fields = initialFields();
    dialog.colorSwatches = goalColorSwatches();
    return dialog;
}

std::optional<ledger::Goal> goalToCreate(const GoalFields& entered) {
    const std::string_view name = ledger::trimWhitespace(entered.name);
    const auto target = readTypedNumber(entered.target);
    // A name made only of whitespace counts as blank after trimming.
    if (name.empty() || !target) return std::nullopt;
    ledger::Goal goal;
    goal.name = std::string(name);
    goal.targetAmount = *target;
    goal.color = entered.color;
    goal.icon = entered.icon;
    // Every new goal is stored with wallet key "0".
    goal.walletFk = "0";
    return goal;
}

CreateGoalResult createGoal(ledger::StoreView& view, const GoalFields& entered) {
    auto goal = goalToCreate(entered);
    // Returns the entered fields with an empty id so the dialog reopens with them.
    if (!goal) return {"", entered};
    return {view.addGoal(std::move(*goal)), initialFields()};
}

std::optional<ProgressDialog> progressDialog(const ledger::SharedList<ledger::Goal>& goals, std::string_view goalId) {
    const ledger::Goal* goal = findGoal(goals, goalId);
    if (!goal) return std::nullopt;
    ProgressDialog dialog;
    dialog.goalId = goal->id;
    // Appended piece by piece: a literal + string here trips GCC 12's -Wrestrict.
    dialog.message = "How much did you save toward \"";
    dialog.message += goal->name;
    dialog.message += "\"?";
    return dialog;
}

bool addGoalProgress(ledger::StoreView& view, std::string_view goalId, std::string_view amount) {
    const auto value = readTypedNumber(amount);
    // The goal must be in the view's list before the store is asked to book anything.
    if (!value || !findGoal(view.goals(), goalId)) return false;
    view.addGoalProgress(goalId, *value);
    return true;
}

Confirmation deleteGoalConfirmation() {
    return {.title = "Delete Goal",
            .message = "Are you sure you want to delete this goal?",
            .confirmLabel = "Delete",
            .destructive = true};
}

bool deleteGoal(ledger::StoreView& view, std::string_view goalId) {
    if (!findGoal(view.goals(), goalId)) return false;
    view.deleteGoal(goalId);
    return true;
}

} // namespace quavel::screens::goals
