/*
 * Implements the category dialogs against a StoreView. The builders turn a category found by key
 * into a CategoryDialog. saveCategoryDialog dispatches on the dialog's kind: it adds a category,
 * adds a subcategory through addSubcategory, or changes one through updateCategory. Each of these
 * looks its category up in the current list, so a category or parent that is gone leads to nothing
 * saved and the entered fields handed back. Deletion first derives the full key order from the
 * category tree, then removes each key through the view.
 */
#include "screens/categories/category_dialogs.hpp"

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

// Empty when no listed category has that key.
std::optional<std::size_t> indexOf(const ledger::SharedList<Category>& categories, std::string_view id) {
    return categories.indexWhere([&](const Category& c) { return c.id == id; });
}

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Returns no keys and the fields as entered, so the dialog keeps what the user typed.
CategorySaveResult nothingSaved(const CategoryFields& entered) { return {"", "", entered}; }

// Returns the new key, or an empty string when the parent is not listed or is itself a
// subcategory. saveCategoryDialog reads an empty string as nothing saved.
std::string addSubcategory(ledger::StoreView& view, const CategoryDialog& dialog, const CategoryFields& entered) {
    const auto& categories = view.categories();
    const auto parent = indexOf(categories, dialog.parentId);
    // The type is the parent's as it is now, whatever the dialog was given.
    if (!parent || hasParent(categories[*parent])) return {};
    Category draft;
    draft.name = std::string(ledger::trimWhitespace(entered.name));
    draft.type = categories[*parent].type;
    draft.icon = entered.icon;
    draft.color = entered.color;
    draft.parentId = categories[*parent].id;
    return view.addCategory(draft);
}

// Returns the changed key, or an empty string when the category is no longer listed.
std::string updateCategory(ledger::StoreView& view, const CategoryDialog& dialog, const CategoryFields& entered) {
    const auto& categories = view.categories();
    const auto at = indexOf(categories, dialog.categoryId);
    if (!at) return {};
    const Category& current = categories[*at];
    // Only a main category's dialog shows the type switch.
    const ledger::EntryType type = hasParent(current) ? current.type : ledger::entryTypeFromName(entered.type);
    // The subcategories are collected from the tree before any update changes the list. They then
    // receive the new type only and keep their names, icons and colours.
    std::vector<std::string> following;
    if (type != current.type) {
        const CategoryTree tree = buildCategoryTree(categories);
        for (const std::size_t sub : tree.subcategoriesOf[*at]) following.push_back(categories[sub].id);
    }
    // The key is copied so the updates and the return value do not read through current once the
    // list has changed.
    const std::string id = current.id;
    view.updateCategory(id, [&](Category& c) {
        c.name = std::string(ledger::trimWhitespace(entered.name));
        c.type = type;
        c.color = entered.color;
        c.icon = entered.icon;
    });
    for (const auto& sub : following) view.updateCategory(sub, [&](Category& c) { c.type = type; });
    return id;
}

} // namespace

CategoryFields freshCategoryFields(ledger::EntryType type) {
    return {"", std::string(ledger::entryTypeName(type)), std::string(kTagEmoji), colorSwatches().front()};
}

CategoryDialog newCategoryDialog(ledger::EntryType lastType) {
    return {.kind = CategoryDialogKind::NewCategory,
            .title = "New Category",
            .showTypeSwitch = true,
            .fields = freshCategoryFields(lastType)};
}

std::optional<CategoryDialog> newSubcategoryDialog(const ledger::SharedList<Category>& categories, std::string_view parentId) {
    const auto at = indexOf(categories, parentId);
    // Also none when parentId names a subcategory: a new subcategory goes only under a main
    // category.
    if (!at || hasParent(categories[*at])) return std::nullopt;
    const Category& parent = categories[*at];
    // The fields start with the parent's type and its colour with "#". showTypeSwitch keeps its
    // default of false.
    return CategoryDialog{.kind = CategoryDialogKind::NewSubcategory,
                          .title = "New Subcategory",
                          .subtitle = "Under: " + parent.name,
                          .parentId = parent.id,
                          .fields = {"", std::string(ledger::entryTypeName(parent.type)), std::string(kTagEmoji),
                                     withHash(parent.color)}};
}

std::optional<CategoryDialog> editCategoryDialog(const ledger::SharedList<Category>& categories, std::string_view categoryId) {
    const auto at = indexOf(categories, categoryId);
    if (!at) return std::nullopt;
    const Category& c = categories[*at];
    const bool sub = hasParent(c);
    // An empty icon is shown as the tag emoji, and iconIsEmoji is judged on the icon shown, not on
    // the stored one.
    const std::string icon = c.icon.empty() ? std::string(kTagEmoji) : c.icon;
    return CategoryDialog{.kind = sub ? CategoryDialogKind::EditSubcategory : CategoryDialogKind::EditCategory,
                          .title = sub ? "Edit Subcategory" : "Edit Category",
                          .showTypeSwitch = !sub,
                          .categoryId = c.id,
                          .fields = {c.name, std::string(ledger::entryTypeName(c.type)), icon, withHash(c.color)},
                          .iconIsEmoji = isEmojiIcon(icon)};
}

bool canSaveCategory(const CategoryFields& entered) { return !ledger::isBlank(entered.name); }

CategorySaveResult saveCategoryDialog(ledger::StoreView& view, const CategoryDialog& dialog,
                                      const CategoryFields& entered) {
    // A blank name saves nothing for every kind, before any lookup.
    if (!canSaveCategory(entered)) return nothingSaved(entered);
    switch (dialog.kind) {
    case CategoryDialogKind::NewCategory: {
        Category draft;
        draft.name = std::string(ledger::trimWhitespace(entered.name));
        draft.type = ledger::entryTypeFromName(entered.type);
        draft.icon = entered.icon;
        draft.color = entered.color;
        // The dialog resets to fresh fields of the type just used, so the next new category starts
        // with that type.
        return {view.addCategory(draft), "", freshCategoryFields(draft.type)};
    }
    case CategoryDialogKind::NewSubcategory: {
        const std::string id = addSubcategory(view, dialog, entered);
        if (id.empty()) return nothingSaved(entered);
        // The parent's card is named for opening. The reset uses the entered type, not the
        // parent's.
        return {id, dialog.parentId, freshCategoryFields(ledger::entryTypeFromName(entered.type))};
    }
    case CategoryDialogKind::EditCategory:
    case CategoryDialogKind::EditSubcategory: {
        const std::string id = updateCategory(view, dialog, entered);
        if (id.empty()) return nothingSaved(entered);
        return {id, "", entered};
    }
    }
    // Reached only for a kind outside the four enum values.
    return nothingSaved(entered);
}

std::vector<std::string> categoryDeletionOrder(const ledger::SharedList<Category>& categories, std::string_view categoryId) {
    const auto at = indexOf(categories, categoryId);
    if (!at) return {};
    const CategoryTree tree = buildCategoryTree(categories);
    std::vector<std::string> order;
    // Subcategories come first in tree order, then the category itself. A category with no
    // subcategories in the tree yields only its own key.
    for (const std::size_t sub : tree.subcategoriesOf[*at]) order.push_back(categories[sub].id);
    order.push_back(categories[*at].id);
    return order;
}

std::optional<Confirmation> deleteCategoryConfirmation(const ledger::SharedList<Category>& categories,
                                                       std::string_view categoryId) {
    const auto at = indexOf(categories, categoryId);
    if (!at) return std::nullopt;
    const Category& c = categories[*at];
    Confirmation confirm{.title = hasParent(c) ? "Delete Subcategory" : "Delete Category",
                         .message = "Delete " + inQuotes(c.name) + "? Transactions using it will lose their category.",
                         .confirmLabel = "Delete",
                         .destructive = true};
    // With subcategories, the message names their count. For "Food" with two, it reads: Delete
    // "Food" and its 2 subcategories? All associated transactions will lose their category.
    const std::size_t k = buildCategoryTree(categories).subcategoriesOf[*at].size();
    if (k > 0) {
        confirm.message = "Delete " + inQuotes(c.name) + " and its " + subcategoryCountText(static_cast<int>(k)) +
                          "? All associated transactions will lose their category.";
    }
    return confirm;
}

void deleteCategoryWithSubcategories(ledger::StoreView& view, std::string_view categoryId) {
    // The whole order is computed before the first deletion, while the subcategories are still
    // linked to their listed parent.
    for (const auto& id : categoryDeletionOrder(view.categories(), categoryId)) view.deleteCategory(id);
}

} // namespace quavel::screens::categories
