#pragma once
// The categories page, its dialogs and the entry form's category picker over
// the bridge:
//   categories.page {viewId}                               → sections of cards with counts
//   categories.newDialog {lastType}                        → the New Category dialog
//   categories.newSubcategoryDialog {viewId, parentId}     → null unless under a main category
//   categories.editDialog {viewId, categoryId}             → null for an unknown category
//   categories.save {viewId, dialog, fields}               → what was saved and what the dialog keeps
//   categories.deleteConfirmation {viewId, categoryId}     → the texts, null for an unknown category
//   categories.delete {viewId, categoryId}                 → the category, its subcategories and their rules
//   categories.picker {viewId, type, selectedId, createdHere}
//   categories.quickDialog {type}
//   categories.quickCreate {viewId, type, fields}          → the new category, null for a blank name
//   categories.suggest {viewId, title, selectedCategoryId} → the learned category, or null
//   screens.choosers                                       → colour swatches and emoji groups
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::categories {

void registerCategoryCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::categories
