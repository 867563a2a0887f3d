/*
 * Works out the budgets screen for a period. budgetSpending makes one pass over the transactions
 * and adds finite expenses dated in the period to CategorySpending, then reads each budget's sum
 * in list order. budgetsScreen pairs budgets with sums by index to build the cards, and adds the
 * heading, the caption and, without budgets, an empty note.
 */
#include "screens/budgets/budget_figures.hpp"

#include "ledger/store/store_view.hpp"
#include "screens/budgets/category_spending.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/date_reading.hpp"
#include "screens/common/last_text_answer.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/initials.hpp"
#include "screens/common/money.hpp"
#include "screens/common/month_names.hpp"
#include "screens/common/percent.hpp"
#include "screens/common/record_walk.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::screens::budgets {

namespace {

// Whether a date text falls in the period, read once per run of transactions
// sharing their stored date text.
class PeriodFilter {
public:
    explicit PeriodFilter(const BudgetPeriod& period) : period_(period) {}

    bool contains(const ledger::SharedText& date) {
        return answers_.of(date, [this](std::string_view text) { return read(text); });
    }

private:
    bool read(std::string_view text) const {
        const auto date = readTransactionDate(text);
        // An unreadable date falls outside every period, even all years with the whole year, so
        // such a transaction never counts.
        if (!date) return false;
        // An empty year matches any year and month 0 matches any month. With year 2026 and month
        // 3, a date in March 2025 fails on the year.
        return (!period_.year || date->year == *period_.year) && (period_.month == 0 || date->month == period_.month);
    }

    BudgetPeriod period_;
    LastTextAnswer<bool> answers_;
};

// What a budget stored by another program may hold in place of a number.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

BudgetCard cardOf(const ledger::Budget& b, double spent) {
    // A NaN amount reads as limit 0. So 5 spent shows 100%, over, with 0 left.
    const double limit = finiteOrZero(b.amount);
    const SpendingShare share = spendingShare(spent, limit);
    BudgetCard card;
    card.id = b.id;
    card.name = b.name;
    card.color = withHash(b.color);
    card.icon = b.icon;
    card.iconIsEmoji = isEmojiIcon(b.icon);
    card.letter = firstCharacter(b.name);
    card.spent = spent;
    card.percent = share.percent;
    card.over = share.over;
    // With limit 100 and spent 130, the left figure is 0, not −30.
    card.leftText = moneyText(std::max(0.0, limit - spent), MoneyForm::Grouped);
    card.limitText = signedMoneyText(limit, MoneyForm::Number);
    card.limitLine = "left of " + card.limitText;
    card.percentText = std::to_string(share.percent) + "% spent";
    card.usedText = signedMoneyText(spent, MoneyForm::Grouped) + " used";
    return card;
}

} // namespace

SpendingShare spendingShare(double spent, double limit) {
    const bool over = spent > limit;
    // The negated test also catches a NaN limit. Spent 50 against limit 0 gives 100% and over, and
    // spent 0 gives 0% and not over.
    if (!(limit > 0)) return {over ? 100 : 0, over};
    return {wholePercent(spent, limit), over};
}

std::string budgetsHeading(const BudgetPeriod& period) {
    return period.year ? "Budgets " + std::to_string(*period.year) : "Budgets All Years";
}

std::string spendingCaption(const BudgetPeriod& period) {
    // Month 0 drops the month name: year 2026 gives "2026 spending", and no year gives "All Time
    // spending".
    if (period.month == 0) return (period.year ? std::to_string(*period.year) : "All Time") + " spending";
    const std::string month(monthName(period.month));
    if (!period.year) return month + " (All Years) spending";
    return month + " " + std::to_string(*period.year) + " spending";
}

std::vector<double> budgetSpending(const ledger::SharedList<ledger::Budget>& budgets,
                                   const ledger::SharedList<ledger::Transaction>& transactions,
                                   const BudgetPeriod& period) {
    std::vector<double> spent;
    // With no budgets, the pass over transactions is skipped and the vector stays empty.
    if (budgets.empty()) return spent;
    CategorySpending sums(budgets);
    PeriodFilter filter(period);
    const auto fetch = [](const ledger::Transaction& t) {
        prefetch(t.type);
        prefetch(t.amount);
        prefetch(t.date);
        prefetch(t.categoryId);
    };
    walkAhead(transactions, fetch, [&](const ledger::Transaction& t) {
        // Income and non-finite amounts are dropped before the date is read, so only expenses ever
        // reach the filter.
        if (t.type != ledger::EntryType::Expense || !std::isfinite(t.amount)) return;
        if (!filter.contains(t.date)) return;
        sums.add(t.categoryId, t.amount);
    });
    spent.reserve(budgets.size());
    for (const ledger::Budget& b : budgets) spent.push_back(sums.spentBy(b));
    return spent;
}

BudgetsScreen budgetsScreen(const ledger::SharedList<ledger::Budget>& budgets,
                            const ledger::SharedList<ledger::Transaction>& transactions, const BudgetPeriod& period) {
    BudgetsScreen screen;
    screen.heading = budgetsHeading(period);
    screen.caption = spendingCaption(period);
    const std::vector<double> spent = budgetSpending(budgets, transactions, period);
    screen.budgets.reserve(budgets.size());
    // spent holds one entry per budget in the same order, so index i pairs each card with its own
    // sum.
    for (std::size_t i = 0; i < budgets.size(); ++i) screen.budgets.push_back(cardOf(budgets[i], spent[i]));
    if (budgets.empty()) screen.empty = EmptyNote{"No budgets yet", "Create a budget to start tracking spending."};
    return screen;
}

BudgetsScreen budgetsScreen(const ledger::StoreView& view, const BudgetPeriod& period) {
    return budgetsScreen(view.budgets(), view.transactions(), period);
}

} // namespace quavel::screens::budgets
