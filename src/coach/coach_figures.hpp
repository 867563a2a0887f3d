#pragma once
// What the coach's screen shows around the conversation, worked out from the
// financial summary: whether there are enough transactions to ask anything
// (at least 3, pending ones included), the input's placeholder, and the card
// that tells a user with too few transactions what to add.
//
//   progress   min(100, transactions ÷ 3 × 100) rounded, halves upward
//   badges     "Ready" or "N/3"; "{n} categories" (names other than
//              "Uncategorised") or "Recommended"; "{n} budgets" or "Optional"
#include "coach/financial_summary.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace quavel::coach {

inline constexpr int kMinimumTransactions = 3;
inline constexpr const char* kNeedsMoreTransactions =
    "The coach needs at least 3 transactions to analyse your finances. Add a few transactions first.";

struct CoachPrerequisite {
    bool met = false;
    std::string badge;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CoachPrerequisite, met, badge)

struct MinimumDataCard {
    std::string title;
    std::string text;
    int progress = 0;
    CoachPrerequisite transactions;
    CoachPrerequisite categories;
    CoachPrerequisite budgets;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(MinimumDataCard, title, text, progress, transactions, categories, budgets)

struct CoachFigures {
    int transactionCount = 0;
    int minimum = kMinimumTransactions;
    int missing = kMinimumTransactions;
    bool enough = false;
    std::string periodLabel;
    std::string placeholder;
    MinimumDataCard card;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CoachFigures, transactionCount, minimum, missing, enough, periodLabel, placeholder,
                                   card)

CoachFigures coachFigures(const FinancialSummary& summary);

} // namespace quavel::coach
