#pragma once
// Sums expenses by the category keys some budgets name, so a walk over the
// transactions can work out every budget's spending at once: each expense
// handed to add() goes to its category's sum and to the total, and a budget's
// spending is then the sum of its categories (the total when it names none).
// A key a budget lists twice counts once. Which expenses count (a period,
// pending or not) is the caller's rule; amounts must be finite.
#include "ledger/store/records.hpp"
#include "screens/common/id_index.hpp"

#include <string_view>
#include <vector>

namespace quavel::screens::budgets {

class CategorySpending {
public:
    // Keys of `budgets`, which must outlive this object.
    template <typename Budgets>
    explicit CategorySpending(const Budgets& budgets) : index_(keysOf(budgets)), sums_(keys_.size(), 0.0) {}

    void add(std::string_view categoryId, double amount) {
        total_ += amount;
        const std::size_t slot = index_.find(categoryId);
        if (slot != IdIndex::npos) sums_[slot] += amount;
    }

    double spentBy(const ledger::Budget& budget) const;

private:
    struct Key {
        std::string_view id;
    };

    template <typename Budgets>
    const std::vector<Key>& keysOf(const Budgets& budgets) {
        for (const ledger::Budget& b : budgets)
            for (const std::string& id : b.categoryIds) keys_.push_back({id});
        return keys_;
    }

    std::vector<Key> keys_;
    IdIndex index_;
    std::vector<double> sums_;
    double total_ = 0;
};

} // namespace quavel::screens::budgets
