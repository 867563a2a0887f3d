/*
 * Decides whether a wallet and category pair counts toward a budget, and totals paid expenses per
 * pair. Each budget's spending then becomes a sum over the distinct pairs rather than over every
 * transaction. add accumulates into a map keyed by views of the caller's strings, and spentBy
 * filters that map with countsTowardBudget.
 */
#include "ledger/store/budget_spending.hpp"

#include <algorithm>
#include <cstdint>

namespace quavel::ledger {

bool countsTowardBudget(const Budget& budget, std::string_view walletId, std::string_view categoryId) {
    // Wallet "0" matches any wallet, and an empty category list matches any category.
    if (budget.walletFk != "0" && walletId != budget.walletFk) return false;
    return budget.categoryIds.empty() ||
           std::find(budget.categoryIds.begin(), budget.categoryIds.end(), categoryId) != budget.categoryIds.end();
}

namespace {

std::uint64_t wordsOf(std::string_view text) {
    if (text.empty()) return 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(8, text.size());
    // Up to eight bytes are copied from each end, and for keys of eight bytes or fewer the head
    // and tail cover the same bytes; the length is mixed in below.
    std::memcpy(&head, text.data(), n);
    std::memcpy(&tail, text.data() + text.size() - n, n);
    return (head * 0x9E3779B97F4A7C15ULL) ^ (tail + text.size() * 0xC2B2AE3D27D4EB4FULL);
}

} // namespace

std::size_t BudgetSpending::PairHash::operator()(const Pair& p) const noexcept {
    const std::uint64_t h = wordsOf(p.first) * 31 + wordsOf(p.second);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void BudgetSpending::add(std::string_view walletId, std::string_view categoryId, double amount) {
    // Consecutive expenses of the same pair reuse the cached pointer and skip the lookup;
    // unordered_map keeps element addresses stable across inserts, so last_ stays valid.
    if (!last_ || lastKey_.first != walletId || lastKey_.second != categoryId) {
        lastKey_ = {walletId, categoryId};
        last_ = &sums_[lastKey_];
    }
    *last_ += amount;
}

double BudgetSpending::spentBy(const Budget& budget) const {
    double sum = 0;
    for (const auto& [key, amount] : sums_)
        if (countsTowardBudget(budget, key.first, key.second)) sum += amount;
    return sum;
}

} // namespace quavel::ledger
