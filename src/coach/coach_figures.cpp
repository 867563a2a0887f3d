/*
 * Derives what the coach screen shows from a financial summary: how many transactions are still
 * missing, the input placeholder, and the minimum-data card with its progress and three badges. It
 * reads only counts: transactions, budgets, and summary categories whose name is not the
 * uncategorised one.
 */
#include "coach/coach_figures.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::coach {

namespace {

// The noun follows the count: missing 1 reads "1 more transaction", missing 2 reads "2 more
// transactions".
std::string placeholderFor(int missing) {
    if (missing == 0) return "Ask about your spending\xE2\x80\xA6"; // …
    return "Add " + std::to_string(missing) + " more transaction" + (missing == 1 ? "" : "s") + " to unlock chat";
}

int namedCategories(const FinancialSummary& summary) {
    return static_cast<int>(std::count_if(summary.categories.begin(), summary.categories.end(),
                                          [](const CategorySpending& c) { return c.name != kUncategorised; }));
}

} // namespace

CoachFigures coachFigures(const FinancialSummary& summary) {
    CoachFigures f;
    const int count = summary.transactionCount;
    f.transactionCount = count;
    // Clamped at 0, so extra transactions never give a negative count: 1 transaction gives missing
    // 2, and 5 give 0.
    f.missing = std::max(0, kMinimumTransactions - count);
    f.enough = f.missing == 0;
    f.periodLabel = summary.periodLabel;
    f.placeholder = placeholderFor(f.missing);

    MinimumDataCard& card = f.card;
    if (count == 0) {
        card.title = "Nothing to look at yet";
        card.text = "Add a few transactions and the coach will have something to work with.";
    } else {
        card.title = "Coach needs a bit more data";
        card.text = "You have logged " + std::to_string(count) + " of " + std::to_string(kMinimumTransactions) +
                    " required transactions. Add " + std::to_string(f.missing) +
                    " more to unlock financial guidance.";
    }
    // Rounds halves up and caps at 100: 1 transaction gives floor(33.33 + 0.5) = 33, 2 give 67,
    // and 4 give 133, capped to 100.
    card.progress = std::min(100, static_cast<int>(std::floor(count * 100.0 / kMinimumTransactions + 0.5)));
    card.transactions = {f.enough,
                         f.enough ? "Ready" : std::to_string(count) + "/" + std::to_string(kMinimumTransactions)};
    // Only summary entries whose name differs from the uncategorised one unlock the categories
    // badge.
    const int categories = namedCategories(summary);
    card.categories = {categories > 0, categories > 0 ? std::to_string(categories) + " categories" : "Recommended"};
    const int budgets = static_cast<int>(summary.budgets.size());
    card.budgets = {budgets > 0, budgets > 0 ? std::to_string(budgets) + " budgets" : "Optional"};
    return f;
}

} // namespace quavel::coach
