/*
 * Builds the entry form's category picker and its quick-create dialog. categoryPicker merges
 * categories created from the form into the listed ones and builds the category tree over the
 * merged list. It emits entries of the requested type: each main category followed by its
 * subcategories, then the orphans. It also resolves the current selection and the button label.
 * The quick dialog takes its type from the picker rather than from the entered fields, and
 * createQuickCategory adds the draft through the given view.
 */
#include "screens/categories/category_picker.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/categories/category_texts.hpp"
#include "screens/categories/category_tree.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"

#include <algorithm>

namespace quavel::screens::categories {

namespace {

using ledger::Category;

PickerEntry entryOf(const Category& c, bool subcategory, std::string_view selectedId) {
    return {.id = c.id,
            .name = c.name,
            .icon = c.icon,
            .iconIsEmoji = isEmojiIcon(c.icon),
            .color = withHash(c.color),
            .subcategory = subcategory,
            .selected = c.id == selectedId};
}

// Copies the listed categories and appends each created one whose key is not yet present. Because
// the check runs against the growing list, a key repeated in created is added once, and a listed
// category wins over a created one.
std::vector<Category> withCreated(const ledger::SharedList<Category>& categories, const std::vector<Category>& created) {
    std::vector<Category> all = categories.toVector();
    for (const auto& c : created) {
        const bool listed = std::any_of(all.begin(), all.end(), [&](const Category& a) { return a.id == c.id; });
        if (!listed) all.push_back(c);
    }
    return all;
}

} // namespace

CategoryPicker categoryPicker(const ledger::SharedList<Category>& categories, const std::vector<Category>& createdHere,
                              ledger::EntryType type, std::string_view selectedId) {
    const std::vector<Category> all = withCreated(categories, createdHere);
    const CategoryTree tree = buildCategoryTree(all);
    CategoryPicker picker;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Subcategories follow their main category and are flagged as subcategories. Orphans of
        // the type come after every main group.
        if (all[i].type != type || tree.places[i] != CategoryPlace::Main) continue;
        picker.entries.push_back(entryOf(all[i], false, selectedId));
        for (const std::size_t sub : tree.subcategoriesOf[i])
            picker.entries.push_back(entryOf(all[sub], true, selectedId));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].type == type && tree.places[i] == CategoryPlace::Orphan)
            picker.entries.push_back(entryOf(all[i], false, selectedId));
    }

    const auto selected =
        std::find_if(all.begin(), all.end(), [&](const Category& c) { return c.type == type && c.id == selectedId; });
    // A selection needs a non-empty key naming a category of the picker's type; otherwise the
    // button shows "Select Category".
    picker.hasSelection = !selectedId.empty() && selected != all.end();
    if (picker.hasSelection) picker.selection = entryOf(*selected, hasParent(*selected), selectedId);
    picker.buttonLabel = picker.hasSelection ? picker.selection.name : "Select Category";
    return picker;
}

QuickCategoryDialog quickCategoryDialog(ledger::EntryType pickerType) {
    // The subtitle is the type's label plus " Category", as in "Expense Category".
    return {"New Category", typeLabel(pickerType) + " Category", freshCategoryFields(pickerType)};
}

// Refused while saving is set, whatever the name.
bool canCreateQuickCategory(const CategoryFields& entered, bool saving) { return !saving && canSaveCategory(entered); }

std::optional<Category> quickCategoryDraft(const CategoryFields& entered, ledger::EntryType pickerType) {
    if (!canSaveCategory(entered)) return std::nullopt;
    Category draft;
    draft.name = std::string(ledger::trimWhitespace(entered.name));
    // The type is the picker's, and entered.type is ignored.
    draft.type = pickerType;
    draft.icon = entered.icon;
    draft.color = entered.color;
    return draft;
}

std::optional<Category> createQuickCategory(ledger::StoreView& dialogView, const CategoryFields& entered,
                                            ledger::EntryType pickerType) {
    auto draft = quickCategoryDraft(entered, pickerType);
    if (!draft) return std::nullopt;
    // The returned draft carries the key addCategory gave it, the shape categoryPicker accepts in
    // createdHere.
    draft->id = dialogView.addCategory(*draft);
    return draft;
}

} // namespace quavel::screens::categories
