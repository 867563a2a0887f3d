#pragma once
// The rules of the budgets screen's three dialogs. The page keeps the fields
// while the user types; what a dialog starts with, what it offers and what its
// buttons change are decided here.
//
//   New:    starts with 📊, an empty name and limit, "All categories (total
//           spend)" and the first swatch. Create always closes; a blank name
//           or a limit that is blank or no number creates nothing and the
//           entered values wait for the next opening; otherwise the budget is
//           created (period of one, from now for 720 hours, every wallet) and
//           the fields go back to their start.
//   Edit:   pre-filled from the budget; only its first category is offered and
//           kept on saving. Save changes nothing for the same fields as Create.
//   Delete: a confirmation, then the budget goes.
#include "bridge/json_types.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/confirmation.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::budgets {

struct BudgetFields {
    std::string icon;
    std::string name;
    std::string limit; // as typed
    std::string categoryId; // "": every category
    std::string color;
    bool operator==(const BudgetFields&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BudgetFields, icon, name, limit, categoryId, color)

struct CategoryChoice {
    std::string id;
    std::string name;
    bool operator==(const CategoryChoice&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryChoice, id, name)

struct BudgetDialog {
    std::optional<std::string> budgetId; // none for a new budget
    std::string title;
    std::string confirmLabel;
    std::string cancelLabel = "Cancel";
    std::string namePlaceholder = "Budget name";
    std::string limitPlaceholder = "Amount limit";
    BudgetFields fields;
    std::vector<CategoryChoice> categories;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BudgetDialog, budgetId, title, confirmLabel, cancelLabel,
                                                namePlaceholder, limitPlaceholder, fields, categories)

struct CreateBudgetResult {
    std::string budgetId; // "" when nothing was created
    BudgetFields fields;  // what the dialog shows at its next opening
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CreateBudgetResult, budgetId, fields)

// "All categories (total spend)" (key ""), then every expense category, main
// and sub alike, in the list's order.
std::vector<CategoryChoice> budgetCategoryChoices(const ledger::SharedList<ledger::Category>& categories);

BudgetDialog newBudgetDialog(const ledger::SharedList<ledger::Category>& categories);
// The budget Create adds at `nowMs`; none for a blank name or a limit that is
// blank or reads as no number.
std::optional<ledger::Budget> budgetToCreate(const BudgetFields& entered, std::int64_t nowMs);
CreateBudgetResult createBudget(ledger::StoreView& view, const BudgetFields& entered, std::int64_t nowMs);

// None when no listed budget has the key.
std::optional<BudgetDialog> editBudgetDialog(const ledger::StoreView& view, std::string_view budgetId);
// False, and nothing written, for the fields Create refuses or an unknown key.
bool saveBudgetEdit(ledger::StoreView& view, std::string_view budgetId, const BudgetFields& entered);

Confirmation deleteBudgetConfirmation();
// False when no listed budget has the key.
bool deleteBudget(ledger::StoreView& view, std::string_view budgetId);

} // namespace quavel::screens::budgets
