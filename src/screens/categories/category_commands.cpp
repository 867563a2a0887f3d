/*
 * Binds the category commands to bridge handlers. Each command's JSON arguments are read into a
 * small struct, and the matching page, dialog, picker or suggestion function runs against the
 * StoreView named by viewId. The handler returns that function's result. TypeField checks a type
 * string before it becomes an EntryType, so any other text fails argument parsing. Structs
 * declared with the _WITH_DEFAULT macro let fields be left out, while ParentArgs, CategoryArgs and
 * SaveArgs require every field.
 */
#include "screens/categories/category_commands.hpp"

#include "ledger/store/store_commands.hpp"
#include "screens/categories/categories_page.hpp"
#include "screens/categories/category_dialogs.hpp"
#include "screens/categories/category_picker.hpp"
#include "screens/categories/category_suggestion.hpp"
#include "screens/common/choosers.hpp"

namespace quavel::screens::categories {

namespace {

using bridge::NoArgs;
using ledger::EntryType;
using ledger::ViewArgs;

// "income" or "expense" as the page writes a type; anything else is refused.
struct TypeField {
    // Stays Expense when an argument struct with defaults leaves the field out.
    EntryType type = EntryType::Expense;
};
// The text is compared as is, so any other string, including another capitalisation, throws
// invalid_argument. A value that is not a string already throws from get.
void from_json(const nlohmann::json& j, TypeField& t) {
    const auto text = j.get<std::string>();
    if (text != "income" && text != "expense") throw std::invalid_argument("Invalid argument: type");
    t.type = ledger::entryTypeFromName(text);
}
void to_json(nlohmann::json& j, const TypeField& t) { j = std::string(ledger::entryTypeName(t.type)); }

struct NewDialogArgs {
    TypeField lastType;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NewDialogArgs, lastType)

struct ParentArgs {
    std::string viewId;
    std::string parentId;
};
// Without _WITH_DEFAULT, both keys must be present for the arguments to parse.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ParentArgs, viewId, parentId)

struct CategoryArgs {
    std::string viewId;
    std::string categoryId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CategoryArgs, viewId, categoryId)

struct SaveArgs {
    std::string viewId;
    CategoryDialog dialog;
    CategoryFields fields;
};
// dialog and fields are read through their own from_json, and all three keys are required.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SaveArgs, viewId, dialog, fields)

struct PickerArgs {
    std::string viewId;
    TypeField type;
    std::string selectedId;
    std::vector<ledger::Category> createdHere;
};
// A missing selectedId or createdHere parses as empty.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PickerArgs, viewId, type, selectedId, createdHere)

struct QuickDialogArgs {
    TypeField type;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(QuickDialogArgs, type)

struct QuickCreateArgs {
    std::string viewId;
    TypeField type;
    CategoryFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(QuickCreateArgs, viewId, type, fields)

struct SuggestArgs {
    std::string viewId;
    std::string title;
    std::string selectedCategoryId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SuggestArgs, viewId, title, selectedCategoryId)

} // namespace

// Every handler that captures views holds it by reference, so views must outlive every use of
// these handlers. Each call looks its view up again by viewId.
void registerCategoryCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("categories.page", [&views](const ViewArgs& a) { return categoriesPage(views.get(a.viewId)); });
    r.sync("categories.newDialog", [](const NewDialogArgs& a) { return newCategoryDialog(a.lastType.type); });
    r.sync("categories.newSubcategoryDialog", [&views](const ParentArgs& a) {
        return newSubcategoryDialog(views.get(a.viewId).categories(), a.parentId);
    });
    r.sync("categories.editDialog", [&views](const CategoryArgs& a) {
        return editCategoryDialog(views.get(a.viewId).categories(), a.categoryId);
    });
    r.sync("categories.save",
           [&views](const SaveArgs& a) { return saveCategoryDialog(views.get(a.viewId), a.dialog, a.fields); });
    r.sync("categories.deleteConfirmation", [&views](const CategoryArgs& a) {
        return deleteCategoryConfirmation(views.get(a.viewId).categories(), a.categoryId);
    });
    // Returns nothing, because the lambda yields void.
    r.sync("categories.delete",
           [&views](const CategoryArgs& a) { deleteCategoryWithSubcategories(views.get(a.viewId), a.categoryId); });
    // createdHere carries categories made from the form, which the picker merges in when their
    // keys are not yet listed.
    r.sync("categories.picker", [&views](const PickerArgs& a) {
        return categoryPicker(views.get(a.viewId).categories(), a.createdHere, a.type.type, a.selectedId);
    });
    r.sync("categories.quickDialog", [](const QuickDialogArgs& a) { return quickCategoryDialog(a.type.type); });
    r.sync("categories.quickCreate", [&views](const QuickCreateArgs& a) {
        return createQuickCategory(views.get(a.viewId), a.fields, a.type.type);
    });
    r.sync("categories.suggest", [&views](const SuggestArgs& a) {
        return suggestCategory(views.get(a.viewId), a.title, a.selectedCategoryId);
    });
    r.sync("screens.choosers", [](const NoArgs&) { return choosers(); });
}

} // namespace quavel::screens::categories
