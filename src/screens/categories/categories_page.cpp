/*
 * Builds the categories page model from a category list and a transaction list.
 * directTransactionCounts walks the transactions once and counts each one against the slot an
 * IdIndex finds for its key. categoriesPage then uses the category tree to pick the main
 * categories of each type. It folds each subcategory's direct count into its card's total and
 * fills every line with display texts.
 */
#include "screens/categories/categories_page.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/categories/category_texts.hpp"
#include "screens/categories/category_tree.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/id_index.hpp"
#include "screens/common/initials.hpp"
#include "screens/common/record_walk.hpp"

namespace quavel::screens::categories {

namespace {

// Builds a display line with a count passed in, so a card can show its folded total while each
// subcategory line shows its own direct count.
CategoryLine lineOf(const ledger::Category& c, int count) {
    return {.id = c.id,
            .name = c.name,
            .type = std::string(ledger::entryTypeName(c.type)),
            .icon = c.icon,
            .iconIsEmoji = isEmojiIcon(c.icon),
            .initial = firstCharacter(c.name),
            .color = withHash(c.color),
            .transactionCount = count,
            .countText = transactionCountText(count)};
}

} // namespace

std::vector<int> directTransactionCounts(const ledger::SharedList<ledger::Category>& categories,
                                         const ledger::SharedList<ledger::Transaction>& transactions) {
    const IdIndex index(categories);
    std::vector<int> counts(categories.size(), 0);
    walkAhead(
        transactions, [](const ledger::Transaction& t) { prefetch(t.categoryId); },
        [&](const ledger::Transaction& t) {
            // Only the slot find returns for a key is incremented, so a later category sharing
            // that key stays at zero until the copy below. With two categories under "k" and three
            // "k" transactions, the walk leaves {3, 0} and the copy gives {3, 3}.
            const std::size_t slot = index.find(t.categoryId);
            // A transaction whose key names no listed category (npos) is counted nowhere.
            if (slot != IdIndex::npos) ++counts[slot];
        });
    // A second category under the same key counts what the first does.
    for (std::size_t i = 0; i < categories.size(); ++i) counts[i] = counts[index.find(categories[i].id)];
    return counts;
}

CategoriesPage categoriesPage(const ledger::SharedList<ledger::Category>& categories,
                              const ledger::SharedList<ledger::Transaction>& transactions) {
    // The tree decides which categories are main ones and lists each one's subcategories as
    // indexes into categories.
    const CategoryTree tree = buildCategoryTree(categories);
    const std::vector<int> direct = directTransactionCounts(categories, transactions);

    CategoriesPage page;
    // Expense comes before income, and a section is added only when it has at least one card.
    for (const ledger::EntryType type : {ledger::EntryType::Expense, ledger::EntryType::Income}) {
        CategorySection section{std::string(ledger::entryTypeName(type)), typeLabel(type), {}};
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (categories[i].type != type || tree.places[i] != CategoryPlace::Main) continue;
            CategoryCard card;
            // A card's count is its own direct count plus each subcategory's. Direct 2 with
            // subcategories at 3 and 0 gives 5, and the summary reads "5 transactions · 2
            // subcategories".
            int total = direct[i];
            for (const std::size_t sub : tree.subcategoriesOf[i]) {
                card.subcategories.push_back(lineOf(categories[sub], direct[sub]));
                total += direct[sub];
            }
            card.category = lineOf(categories[i], total);
            card.subcategoryCount = static_cast<int>(card.subcategories.size());
            card.summary = card.category.countText;
            if (card.subcategoryCount > 0) card.summary += " \u00B7 " + subcategoryCountText(card.subcategoryCount);
            section.cards.push_back(std::move(card));
        }
        if (!section.cards.empty()) page.sections.push_back(std::move(section));
    }
    return page;
}

// Forwards the view's category and transaction lists.
CategoriesPage categoriesPage(const ledger::StoreView& view) {
    return categoriesPage(view.categories(), view.transactions());
}

} // namespace quavel::screens::categories
