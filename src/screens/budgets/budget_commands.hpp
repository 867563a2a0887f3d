#pragma once
// The budgets screen over the bridge:
//   budgets.screen {viewId, year, monthIndex}    → the heading, caption and cards of a period
//                                                  (year a number or "all"; monthIndex 0 the whole year)
//   budgets.newDialog {viewId}                   → the New dialog with the category choices
//   budgets.create {viewId, fields}              → {budgetId ("" when nothing was made), fields}
//   budgets.editDialog {viewId, budgetId}        → the Edit dialog, null for an unknown budget
//   budgets.save {viewId, budgetId, fields}      → {done}
//   budgets.deleteConfirmation                   → the confirmation's texts
//   budgets.delete {viewId, budgetId}            → {done}
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::budgets {

void registerBudgetCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::budgets
