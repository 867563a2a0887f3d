#pragma once
// Everything the categories page draws: one section per type ("expense"
// first, then "income"; a type without main categories has none), in each the
// main categories of that type in list order as cards, and under each card
// its subcategories. Orphans and nested categories are not shown (see
// category_tree.hpp).
//
// A card counts the transactions booked to the category or to one of its
// subcategories; a subcategory line counts its own. Pending transactions are
// counted too: they are booked to the category like any other. Transactions are
// walked once, whatever the number of categories.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <string>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::categories {

struct CategoryLine {
    std::string id;
    std::string name;
    // "expense" or "income".
    std::string type;
    std::string icon;
    // False: the bubble shows `initial` in `color` instead of the icon.
    bool iconIsEmoji = false;
    // The name's first character.
    std::string initial;
    // With "#".
    std::string color;
    int transactionCount = 0;
    // "1 transaction", "7 transactions".
    std::string countText;
};

struct CategoryCard {
    CategoryLine category;
    int subcategoryCount = 0;
    // countText, and with subcategories " · 2 subcategories" / " · 1 subcategory".
    std::string summary;
    std::vector<CategoryLine> subcategories;
};

struct CategorySection {
    std::string type;
    // The type capitalised: "Expense", "Income".
    std::string label;
    std::vector<CategoryCard> cards;
};

struct CategoriesPage {
    std::vector<CategorySection> sections;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryLine, id, name, type, icon, iconIsEmoji, initial, color,
                                                transactionCount, countText)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoryCard, category, subcategoryCount, summary, subcategories)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategorySection, type, label, cards)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CategoriesPage, sections)

// The transactions booked directly to each category, in the categories' order.
std::vector<int> directTransactionCounts(const ledger::SharedList<ledger::Category>& categories,
                                         const ledger::SharedList<ledger::Transaction>& transactions);

CategoriesPage categoriesPage(const ledger::SharedList<ledger::Category>& categories,
                              const ledger::SharedList<ledger::Transaction>& transactions);
CategoriesPage categoriesPage(const ledger::StoreView& view);

} // namespace quavel::screens::categories
