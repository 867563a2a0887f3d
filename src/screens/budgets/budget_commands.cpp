/*
 * Registers the budget screen's bridge commands. Each is a synchronous handler that parses its
 * JSON arguments into a small struct, fetches the store view named by viewId and hands the work to
 * the figures or dialog functions. Save and delete wrap their bool in DoneResult, and create
 * passes the clock's current time.
 */
#include "screens/budgets/budget_commands.hpp"

#include "ledger/store/store_commands.hpp"
#include "platform/clock.hpp"
#include "screens/budgets/budget_dialogs.hpp"
#include "screens/budgets/budget_figures.hpp"
#include "screens/common/done_result.hpp"

#include <stdexcept>

namespace quavel::screens::budgets {

namespace {

using bridge::NoArgs;
using ledger::ViewArgs;
using Json = nlohmann::json;

// Signed and unsigned JSON integers both count, but a float such as 2026.0 does not, so as a year
// it is refused.
bool isWholeNumber(const Json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

// The year is a number or "all"; a month index outside 1..12 is the whole
// year, as the month strip's first entry stands in for an index out of range.
struct ScreenArgs {
    std::string viewId;
    BudgetPeriod period;
};
void from_json(const Json& j, ScreenArgs& a) {
    a.viewId = j.at("viewId").get<std::string>();
    // A missing year reads as null, which is neither a number nor "all", so it is refused too.
    // "all" leaves period.year empty.
    const Json year = j.value("year", Json());
    if (isWholeNumber(year))
        a.period.year = year.get<int>();
    else if (!(year.is_string() && year.get<std::string>() == "all"))
        throw std::invalid_argument("Invalid argument: year");
    const Json month = j.value("monthIndex", Json());
    // A missing or non-integer monthIndex reads as 0. Anything outside 1..12, such as 13 or -1,
    // also becomes 0, the whole year.
    const int index = isWholeNumber(month) ? month.get<int>() : 0;
    a.period.month = index >= 1 && index <= 12 ? index : 0;
}

struct BudgetArgs {
    std::string viewId;
    std::string budgetId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(BudgetArgs, viewId, budgetId)

struct CreateArgs {
    std::string viewId;
    BudgetFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CreateArgs, viewId, fields)

struct SaveArgs {
    std::string viewId;
    std::string budgetId;
    BudgetFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SaveArgs, viewId, budgetId, fields)

} // namespace

void registerBudgetCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("budgets.screen", [&views](const ScreenArgs& a) { return budgetsScreen(views.get(a.viewId), a.period); });
    r.sync("budgets.newDialog",
           [&views](const ViewArgs& a) { return newBudgetDialog(views.get(a.viewId).categories()); });
    r.sync("budgets.create", [&views](const CreateArgs& a) {
        // The new budget's start is read from the clock in the views' dependencies at the moment
        // the command runs.
        return createBudget(views.get(a.viewId), a.fields, views.deps().clock.nowMs());
    });
    r.sync("budgets.editDialog",
           [&views](const BudgetArgs& a) { return editBudgetDialog(views.get(a.viewId), a.budgetId); });
    r.sync("budgets.save", [&views](const SaveArgs& a) {
        return DoneResult{saveBudgetEdit(views.get(a.viewId), a.budgetId, a.fields)};
    });
    r.sync("budgets.deleteConfirmation", [](const NoArgs&) { return deleteBudgetConfirmation(); });
    r.sync("budgets.delete",
           [&views](const BudgetArgs& a) { return DoneResult{deleteBudget(views.get(a.viewId), a.budgetId)}; });
}

} // namespace quavel::screens::budgets
