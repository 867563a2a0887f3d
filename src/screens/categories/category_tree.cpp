/*
 * Places each category in the two-level tree in two passes over the list. The first pass indexes
 * every category by key within its own type, keeping the first in list order. The second pass
 * looks up each category's parent through that index and sets its place, its parent and its
 * parent's subcategory list.
 */
#include "screens/categories/category_tree.hpp"

#include <string_view>
#include <unordered_map>

namespace quavel::screens::categories {

bool hasParent(const ledger::Category& category) { return category.parentId && !category.parentId->empty(); }

CategoryTree buildCategoryTree(const ledger::SharedList<ledger::Category>& categories) {
    const std::size_t n = categories.size();
    // Per type, the first category under each key.
    std::unordered_map<std::string_view, std::size_t> byKey[2];
    // Slot 1 is Income; every other type shares slot 0.
    const auto typeSlot = [](ledger::EntryType type) { return type == ledger::EntryType::Income ? 1 : 0; };
    for (std::size_t i = 0; i < n; ++i) byKey[typeSlot(categories[i].type)].emplace(categories[i].id, i);

    // Every category starts as Main, with parentOf at n (an index no category has) and no
    // subcategories, so the loop only changes those with a parent.
    CategoryTree tree{std::vector<CategoryPlace>(n, CategoryPlace::Main), std::vector<std::size_t>(n, n),
                      std::vector<std::vector<std::size_t>>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const ledger::Category& c = categories[i];
        if (!hasParent(c)) continue;
        const auto& sameType = byKey[typeSlot(c.type)];
        const auto parent = sameType.find(*c.parentId);
        if (parent == sameType.end()) {
            tree.places[i] = CategoryPlace::Orphan;
        } else if (hasParent(categories[parent->second])) {
            tree.places[i] = CategoryPlace::Nested;
        } else {
            tree.places[i] = CategoryPlace::Subcategory;
            tree.parentOf[i] = parent->second;
            // i only rises, so each list stays in list order.
            tree.subcategoriesOf[parent->second].push_back(i);
        }
    }
    return tree;
}

} // namespace quavel::screens::categories
