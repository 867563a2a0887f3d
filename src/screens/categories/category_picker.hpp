#pragma once
// The category picker of the entry form and its quick "New Category" dialog.
//
// The list for the form's type: each main category in list order followed by
// its subcategories (indented, with a colour dot), then the orphans of the
// type (see category_tree.hpp). A selected key that names no category of the
// type shows as "Select Category".
//
// The quick dialog saves through a store view of its own, so the form's view
// learns of the new category only at its next load; the picker is handed the
// categories it created itself and offers them at once (once: a created
// category already in the list is not listed twice).
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/categories/category_dialogs.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::categories {

struct PickerEntry {
    std::string id;
    std::string name;
    std::string icon;
    // False: a tag glyph instead of the icon.
    bool iconIsEmoji = false;
    // With "#".
    std::string color;
    // Indented under its main category, with a colour dot.
    bool subcategory = false;
    // Carries the check mark.
    bool selected = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PickerEntry, id, name, icon, iconIsEmoji, color, subcategory, selected)

struct CategoryPicker {
    // The button shows `selection`; without one it reads "Select Category".
    bool hasSelection = false;
    PickerEntry selection;
    std::string buttonLabel;
    std::vector<PickerEntry> entries;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryPicker, hasSelection, selection, buttonLabel, entries)

CategoryPicker categoryPicker(const ledger::SharedList<ledger::Category>& categories,
                              const std::vector<ledger::Category>& createdHere, ledger::EntryType type,
                              std::string_view selectedId);

struct QuickCategoryDialog {
    std::string title;
    // "Expense Category" / "Income Category".
    std::string subtitle;
    CategoryFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(QuickCategoryDialog, title, subtitle, fields)

QuickCategoryDialog quickCategoryDialog(ledger::EntryType pickerType);
// Create (and Enter) needs a name that is not blank and no save under way.
bool canCreateQuickCategory(const CategoryFields& entered, bool saving);
// Always a main category of the picker's type, with the trimmed name; none for
// a blank name.
std::optional<ledger::Category> quickCategoryDraft(const CategoryFields& entered, ledger::EntryType pickerType);
// Adds the category through `dialogView` and returns it with its key, for
// the picker to offer and select; none for a blank name.
std::optional<ledger::Category> createQuickCategory(ledger::StoreView& dialogView, const CategoryFields& entered,
                                                    ledger::EntryType pickerType);

} // namespace quavel::screens::categories
