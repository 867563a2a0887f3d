#include "screens/budgets/category_spending.hpp"

#include <algorithm>

namespace quavel::screens::budgets {

double CategorySpending::spentBy(const ledger::Budget& budget) const {
    if (budget.categoryIds.empty()) return total_;
    // Two keys can land in one slot (a key listed twice): each slot once.
    std::vector<std::size_t> slots;
    slots.reserve(budget.categoryIds.size());
    for (const std::string& id : budget.categoryIds) slots.push_back(index_.find(id));
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    double spent = 0;
    for (const std::size_t slot : slots) spent += sums_[slot];
    return spent;
}

} // namespace quavel::screens::budgets
