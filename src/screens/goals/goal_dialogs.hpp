#pragma once
// The rules of the goals screen's three dialogs. Goals are not edited once
// made.
//
//   New:          starts with 🎯, an empty name and target and the first of
//                 the six swatches. Create Goal always closes; a blank name or
//                 a target that is blank or no number creates nothing and the
//                 entered values wait for the next opening; otherwise the goal
//                 is created (every wallet) and the fields go back to their start.
//   Add Progress: asks for an amount; a blank amount, or one that reads as no
//                 number, books nothing. Otherwise the store books a paid
//                 deposit dated with the local date and time.
//   Delete:       a confirmation, then the goal goes; its deposits stay.
#include "bridge/json_types.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/confirmation.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::goals {

struct GoalFields {
    std::string icon;
    std::string name;
    std::string target; // as typed
    std::string color;
    bool operator==(const GoalFields&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GoalFields, icon, name, target, color)

struct NewGoalDialog {
    std::string title = "New Goal";
    std::string confirmLabel = "Create Goal";
    std::string cancelLabel = "Cancel";
    std::string namePlaceholder = "Goal name (e.g. New Home)";
    std::string targetPlaceholder = "Target amount";
    GoalFields fields;
    std::vector<std::string> colorSwatches;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NewGoalDialog, title, confirmLabel, cancelLabel, namePlaceholder,
                                                targetPlaceholder, fields, colorSwatches)

struct CreateGoalResult {
    std::string goalId; // "" when nothing was created
    GoalFields fields;  // what the dialog shows at its next opening
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CreateGoalResult, goalId, fields)

struct ProgressDialog {
    std::string goalId;
    std::string title = "Add Progress";
    std::string message; // 'How much did you save toward "New Home"?'
    std::string placeholder = "Amount saved";
    std::string confirmLabel = "Add";
    std::string cancelLabel = "Cancel";
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ProgressDialog, goalId, title, message, placeholder, confirmLabel,
                                                cancelLabel)

// The first six of the shared swatches.
std::vector<std::string> goalColorSwatches();

NewGoalDialog newGoalDialog();
// The goal Create Goal adds; none for a blank name or a target that is blank
// or reads as no number.
std::optional<ledger::Goal> goalToCreate(const GoalFields& entered);
CreateGoalResult createGoal(ledger::StoreView& view, const GoalFields& entered);

// None when no listed goal has the key.
std::optional<ProgressDialog> progressDialog(const ledger::SharedList<ledger::Goal>& goals, std::string_view goalId);
// False, and nothing booked, for a blank amount, one that is no number, or an
// unknown goal.
bool addGoalProgress(ledger::StoreView& view, std::string_view goalId, std::string_view amount);

Confirmation deleteGoalConfirmation();
// False when no listed goal has the key.
bool deleteGoal(ledger::StoreView& view, std::string_view goalId);

} // namespace quavel::screens::goals
