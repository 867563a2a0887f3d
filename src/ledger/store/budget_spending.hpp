#pragma once
// Which paid expenses count toward a budget's all-time spending: those in the
// budget's wallet (any wallet when it names "0") and in one of its categories
// (any category when it names none). StoreView::getBudgetSpent applies the
// rule to one budget; BudgetSpending works it out for every budget from one
// walk over the transactions, by summing the walk's paid expenses per wallet
// and category first (a ledger has a few hundred such pairs, not 100,000).
#include "ledger/store/records.hpp"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quavel::ledger {

bool countsTowardBudget(const Budget& budget, std::string_view walletId, std::string_view categoryId);

class BudgetSpending {
public:
    // One paid expense of the walk. The key texts must outlive this object
    // (the walked records hold them).
    void add(std::string_view walletId, std::string_view categoryId, double amount);
    // getBudgetSpent of each budget, in the budgets' order.
    template <typename Budgets>
    std::vector<double> spentBy(const Budgets& budgets) const {
        std::vector<double> out;
        for (const Budget& b : budgets) out.push_back(spentBy(b));
        return out;
    }
    double spentBy(const Budget& budget) const;

private:
    using Pair = std::pair<std::string_view, std::string_view>; // wallet key, category key
    // Keys are short: their lengths and first and last bytes tell them apart
    // well enough without hashing every byte.
    struct PairHash {
        std::size_t operator()(const Pair& p) const noexcept;
    };
    std::unordered_map<Pair, double, PairHash> sums_;
    Pair lastKey_;
    double* last_ = nullptr;
};

} // namespace quavel::ledger
