#pragma once
// The categories page's dialogs: the one category dialog in its four uses and
// the delete confirmation. The page keeps the fields while the user types;
// what a dialog starts with, when Save is allowed and what it changes are
// decided here.
//
//   New Category     type switch; the type last used, 🏷️, the first swatch
//   New Subcategory  "Under: {parent}"; no switch: always the parent's type;
//                    the parent's colour, 🏷️; only under a main category
//   Edit Category    type switch; pre-filled (colour with "#", 🏷️ for no icon)
//   Edit Subcategory the same without the switch
//
// Save needs a name that is not blank and stores it trimmed. A main category
// whose type changes takes its subcategories along: left behind they would
// name a parent of the other type, drop out of the page and could no longer
// be edited or deleted there.
//
// Deleting a main category deletes its subcategories first, then the category;
// each deletion also drops that category's learned title rules. Transactions
// keep the old key and show as uncategorised.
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

namespace quavel::screens::categories {

enum class CategoryDialogKind { NewCategory, NewSubcategory, EditCategory, EditSubcategory };
NLOHMANN_JSON_SERIALIZE_ENUM(CategoryDialogKind, {{CategoryDialogKind::NewCategory, "newCategory"},
                                                  {CategoryDialogKind::NewSubcategory, "newSubcategory"},
                                                  {CategoryDialogKind::EditCategory, "editCategory"},
                                                  {CategoryDialogKind::EditSubcategory, "editSubcategory"}})

struct CategoryFields {
    std::string name;
    // "expense" or "income".
    std::string type = "expense";
    std::string icon;
    std::string color;
    bool operator==(const CategoryFields&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryFields, name, type, icon, color)

struct CategoryDialog {
    CategoryDialogKind kind = CategoryDialogKind::NewCategory;
    std::string title;
    // "Under: {parent name}" for a new subcategory, else empty.
    std::string subtitle;
    bool showTypeSwitch = false;
    // The category edited (the Edit kinds).
    std::string categoryId;
    // The main category a new subcategory goes under.
    std::string parentId;
    CategoryFields fields;
    // False for a glyph name from older data ("Utensils"): the icon picker
    // draws the glyph rather than the name.
    bool iconIsEmoji = true;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryDialog, kind, title, subtitle, showTypeSwitch, categoryId,
                                                parentId, fields, iconIsEmoji)

struct CategorySaveResult {
    // The category added or changed; empty when nothing was saved.
    std::string categoryId;
    // The main category whose card opens (after a new subcategory), else empty.
    std::string expandCategoryId;
    // What the dialog holds afterwards: reset after a new category or
    // subcategory (the type kept), as entered when nothing was saved.
    CategoryFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategorySaveResult, categoryId, expandCategoryId, fields)

// Empty name, 🏷️ and the first swatch, of `type`: the New Category dialog's
// start, and what Cancel and Save leave behind.
CategoryFields freshCategoryFields(ledger::EntryType type);

CategoryDialog newCategoryDialog(ledger::EntryType lastType);
// None unless `parentId` names a listed main category.
std::optional<CategoryDialog> newSubcategoryDialog(const ledger::SharedList<ledger::Category>& categories,
                                                   std::string_view parentId);
// None when the category is not listed.
std::optional<CategoryDialog> editCategoryDialog(const ledger::SharedList<ledger::Category>& categories,
                                                 std::string_view categoryId);

// Save (and Enter in the name) only with a name that is not blank.
bool canSaveCategory(const CategoryFields& entered);
CategorySaveResult saveCategoryDialog(ledger::StoreView& view, const CategoryDialog& dialog,
                                      const CategoryFields& entered);

// The keys deleteCategoryWithSubcategories removes, in order: the category's
// subcategories in list order, then the category. Empty when it is not listed.
std::vector<std::string> categoryDeletionOrder(const ledger::SharedList<ledger::Category>& categories,
                                               std::string_view categoryId);
// None when the category is not listed.
std::optional<Confirmation> deleteCategoryConfirmation(const ledger::SharedList<ledger::Category>& categories,
                                                       std::string_view categoryId);
void deleteCategoryWithSubcategories(ledger::StoreView& view, std::string_view categoryId);

} // namespace quavel::screens::categories
