#pragma once
// Everything the budgets screen draws for a period (a year or every year; a
// month or the whole year), worked out from a store view's lists.
//
// A budget's spending on this screen is the sum of the period's expenses in
// its categories (every expense when it names none). Pending expenses count and
// the wallet plays no part: this is not StoreView::getBudgetSpent, which counts
// paid expenses of every date in the budget's wallet. Transactions whose date
// does not read, and amounts that are not finite numbers, are left out. The
// sums take one pass over the transactions.
//
//   percent = min(100, spent × 100 ÷ limit) rounded, halves upward
//   left    = max(0, limit − spent)
//   over    = spent > limit (equal is not over)
// A limit of 0 or less has no share to divide: it shows 100% once spent goes
// over it and 0% until then.
#include "bridge/json_types.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/empty_note.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::budgets {

struct BudgetPeriod {
    std::optional<int> year; // none: every year
    int month = 0;           // 0: the whole year, 1..12
};

// How much of a limit is used: the bar's fill and whether it is exceeded.
// Shared with the dashboard, which counts spending its own way.
struct SpendingShare {
    int percent = 0; // 0..100
    bool over = false;
};
SpendingShare spendingShare(double spent, double limit);

struct BudgetCard {
    std::string id;
    std::string name;
    // With "#": the top band, the tile (with alpha "20") and the limit.
    std::string color;
    std::string icon;
    bool iconIsEmoji = false;
    // The name's first character, drawn when the icon is no emoji.
    std::string letter;
    double spent = 0;
    int percent = 0;
    // The left figure, the limit, the percentage and the used figure in the error colour.
    bool over = false;
    std::string leftText;   // "$60.00"
    std::string limitLine;  // "left of $100"
    std::string limitText;  // "$100"
    std::string percentText; // "40% spent"
    std::string usedText;   // "$40.00 used"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BudgetCard, id, name, color, icon, iconIsEmoji, letter, spent, percent,
                                                over, leftText, limitLine, limitText, percentText, usedText)

struct BudgetsScreen {
    std::string heading; // "Budgets 2026", "Budgets All Years"
    std::string caption; // "January 2026 spending", "All Time spending"…
    std::vector<BudgetCard> budgets;
    std::optional<EmptyNote> empty; // only without budgets
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BudgetsScreen, heading, caption, budgets, empty)

std::string budgetsHeading(const BudgetPeriod& period);
std::string spendingCaption(const BudgetPeriod& period);

// Each budget's spending in the period, in the budgets' order.
std::vector<double> budgetSpending(const ledger::SharedList<ledger::Budget>& budgets,
                                   const ledger::SharedList<ledger::Transaction>& transactions,
                                   const BudgetPeriod& period);

BudgetsScreen budgetsScreen(const ledger::SharedList<ledger::Budget>& budgets,
                            const ledger::SharedList<ledger::Transaction>& transactions, const BudgetPeriod& period);
BudgetsScreen budgetsScreen(const ledger::StoreView& view, const BudgetPeriod& period);

} // namespace quavel::screens::budgets
