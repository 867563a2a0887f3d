#pragma once
// The financial summary the money coach sends with every question: the only
// figures of the ledger that leave the device. Totals, spending per category
// name, the monthly trend, budgets and goals; never a transaction, a note, a
// date, a wallet's name or anything that names the user.
//
//   currency          the first listed wallet's, "USD" without wallets
//   periodLabel       "Mar 2025 to Apr 2025" (first and last month kept),
//                     "Mar 2025" (one month), "all activity" (transactions but
//                     no dated month), "no activity yet"
//   income / expense  income transactions / every other transaction
//   net               income − expense, before either is rounded
//   transactionCount  every transaction, pending ones included
//   walletCount       the wallets, at least 1
//   categories        expenses per category name ("Uncategorised" when the key
//                     names no category): spent and its share of all expenses;
//                     largest first, ties in the order the names first occur
//   months            the last 12 "yyyy-MM" keys (sorted as text), oldest first
//   budgets           list order: limit, and getBudgetSpent (all time, paid)
//   goals             list order: target and the saved amount the view keeps
//
// Money figures and shares are rounded to cents, halves upward; an amount
// that is not a finite number counts as 0. One walk over the transactions.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::coach {

inline constexpr const char* kUncategorised = "Uncategorised";

struct CategorySpending {
    std::string name;
    double spent = 0;
    double share = 0; // percent of all expenses
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CategorySpending, name, spent, share)

struct MonthTrend {
    std::string month; // "Mar 2025", or the key itself when it does not read as a month
    double income = 0;
    double expense = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(MonthTrend, month, income, expense)

struct BudgetUse {
    std::string name;
    double limit = 0;
    double spent = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(BudgetUse, name, limit, spent)

struct GoalStanding {
    std::string name;
    double target = 0;
    double saved = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(GoalStanding, name, target, saved)

struct FinancialSummary {
    std::string currency = "USD";
    std::string periodLabel;
    double income = 0;
    double expense = 0;
    double net = 0;
    int transactionCount = 0;
    int walletCount = 1;
    std::vector<CategorySpending> categories;
    std::vector<MonthTrend> months;
    std::vector<BudgetUse> budgets;
    std::vector<GoalStanding> goals;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FinancialSummary, currency, periodLabel, income, expense, net, transactionCount,
                                   walletCount, categories, months, budgets, goals)

inline constexpr std::size_t kTrendMonths = 12;

FinancialSummary financialSummary(const ledger::StoreView& view);

// `amount` × 100 rounded to the nearest whole number, halves upward, ÷ 100.
double roundCents(double amount);
// "Mar 2025" for "2025-03"; the key itself when its year or month is no number
// (or no month of the year).
std::string monthLabel(std::string_view key);

} // namespace quavel::coach
