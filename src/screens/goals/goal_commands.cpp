/*
 * Exposes the goals screen as seven named synchronous commands on the bridge registry. Each
 * handler decodes its JSON arguments into one of the small structs below, fetches the store view
 * by viewId through views.get, and hands off to the dialog or figure functions. Calls that return
 * a bool are wrapped in DoneResult. The lambdas hold views by reference, so views must outlive the
 * registry.
 */
#include "screens/goals/goal_commands.hpp"

#include "ledger/store/store_commands.hpp"
#include "screens/common/done_result.hpp"
#include "screens/goals/goal_dialogs.hpp"
#include "screens/goals/goal_figures.hpp"

namespace quavel::screens::goals {

namespace {

using bridge::NoArgs;
using ledger::ViewArgs;

// Shared by progressDialog and delete, which both name one goal within one view.
struct GoalArgs {
    std::string viewId;
    std::string goalId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(GoalArgs, viewId, goalId)

struct CreateArgs {
    std::string viewId;
    GoalFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CreateArgs, viewId, fields)

struct ProgressArgs {
    std::string viewId;
    std::string goalId;
    // Kept as typed; addGoalProgress reads the number from it.
    std::string amount;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ProgressArgs, viewId, goalId, amount)

} // namespace

void registerGoalCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("goals.screen", [&views](const ViewArgs& a) { return goalsScreen(views.get(a.viewId)); });
    r.sync("goals.newDialog", [](const NoArgs&) { return newGoalDialog(); });
    r.sync("goals.create", [&views](const CreateArgs& a) { return createGoal(views.get(a.viewId), a.fields); });
    r.sync("goals.progressDialog",
           [&views](const GoalArgs& a) { return progressDialog(views.get(a.viewId).goals(), a.goalId); });
    r.sync("goals.addProgress", [&views](const ProgressArgs& a) {
        return DoneResult{addGoalProgress(views.get(a.viewId), a.goalId, a.amount)};
    });
    r.sync("goals.deleteConfirmation", [](const NoArgs&) { return deleteGoalConfirmation(); });
    r.sync("goals.delete",
           [&views](const GoalArgs& a) { return DoneResult{deleteGoal(views.get(a.viewId), a.goalId)}; });
}

} // namespace quavel::screens::goals
