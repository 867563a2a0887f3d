#pragma once
// Where each category sits in the two-level tree the categories page and the
// category picker share:
//
//   Main         no parent
//   Subcategory  its parent is a main category of its own type
//   Orphan       its parent names no category of its own type (gone, or of
//                the other type); the picker lists it at the end, the
//                categories page leaves it out
//   Nested       its parent is itself a subcategory; shown by neither
//
// An empty parent id counts as no parent. Two categories under one key: the
// first of the type in list order is the parent.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <cstddef>
#include <vector>

namespace quavel::screens::categories {

enum class CategoryPlace { Main, Subcategory, Orphan, Nested };

struct CategoryTree {
    // One entry per category, in list order.
    std::vector<CategoryPlace> places;
    // For a Subcategory, the index of its main category; unused otherwise.
    std::vector<std::size_t> parentOf;
    // For a Main category, the indexes of its subcategories in list order.
    std::vector<std::vector<std::size_t>> subcategoriesOf;
};

CategoryTree buildCategoryTree(const ledger::SharedList<ledger::Category>& categories);

bool hasParent(const ledger::Category& category);

} // namespace quavel::screens::categories
