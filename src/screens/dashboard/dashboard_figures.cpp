/*
 * Computes the dashboard from one pass over the transactions. DateSlots maps each stored date text
 * to a balance-line day and an overview month, and the walk adds every amount into one Sums. Once
 * the walk is done, the running balance line, the month bars and their axis, the wallet cards and
 * the budget cards are all read from those sums. Wallet balances are found by position through
 * IdIndex. Budget spending goes through CategorySpending and covers only the first kListedBudgets
 * budgets.
 */
#include "screens/dashboard/dashboard_figures.hpp"

#include "ledger/store/store_view.hpp"
#include "screens/budgets/budget_figures.hpp"
#include "screens/budgets/category_spending.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/id_index.hpp"
#include "screens/common/last_text_answer.hpp"
#include "screens/common/money.hpp"
#include "screens/common/month_names.hpp"
#include "screens/common/query_text.hpp"
#include "screens/common/record_walk.hpp"

#include <array>
#include <cmath>

namespace quavel::screens::dashboard {

namespace {

std::string fixedText(double amount) { return signedMoneyText(amount, MoneyForm::Fixed); }

// The first seven characters of the ISO date text, the "yyyy-MM" key that stored date texts are
// matched against by prefix.
std::string monthKey(const ledger::CalendarDate& month) { return ledger::formatIsoDate(month).substr(0, 7); }

// Where a date text falls in the two windows, worked out once per run of
// transactions sharing their stored date text.
class DateSlots {
public:
    struct Slots {
        int firstDay = kBalanceLineDays; // first line day the date is at most; none after today
        int month = -1;                  // the overview month, -1 for none
    };

    // days_ holds the window's dates as text, oldest first: slot 0 is 13 days before today and
    // slot 13 is today. months_ holds the first days of the six months that end with this one, so
    // slot 5 is the current month. Starting from day 1 keeps addMonths clear of month-end days.
    explicit DateSlots(const ledger::CalendarDate& today) {
        for (int i = 0; i < kBalanceLineDays; ++i)
            days_[static_cast<std::size_t>(i)] = ledger::formatIsoDate(ledger::addDays(today, i - kBalanceLineDays + 1));
        const ledger::CalendarDate thisMonth{today.year, today.month, 1};
        for (int i = 0; i < kOverviewMonths; ++i)
            months_[static_cast<std::size_t>(i)] = ledger::addMonths(thisMonth, i - kOverviewMonths + 1);
        for (std::size_t i = 0; i < months_.size(); ++i) monthKeys_[i] = monthKey(months_[i]);
    }

    const std::array<std::string, kBalanceLineDays>& days() const { return days_; }
    const std::array<ledger::CalendarDate, kOverviewMonths>& months() const { return months_; }
    const std::array<std::string, kOverviewMonths>& monthKeys() const { return monthKeys_; }

    const Slots& of(const ledger::SharedText& date) {
        return answers_.of(date, [this](std::string_view text) { return read(text); });
    }

private:
    // firstDay is the first window day whose text is not before the date text, by plain string
    // comparison. A date before the whole window gets 0. A date after today keeps
    // kBalanceLineDays, the extra step slot. month compares the first seven characters with each
    // month key, and a text shorter than seven gets no month.
    Slots read(std::string_view date) const {
        Slots slots;
        for (int i = 0; i < kBalanceLineDays; ++i) {
            if (date <= days_[static_cast<std::size_t>(i)]) {
                slots.firstDay = i;
                break;
            }
        }
        if (date.size() >= 7) {
            const std::string_view prefix = date.substr(0, 7);
            for (int i = 0; i < kOverviewMonths; ++i)
                if (prefix == monthKeys_[static_cast<std::size_t>(i)]) slots.month = i;
        }
        return slots;
    }

    std::array<std::string, kBalanceLineDays> days_;
    std::array<ledger::CalendarDate, kOverviewMonths> months_;
    std::array<std::string, kOverviewMonths> monthKeys_;
    LastTextAnswer<Slots> answers_;
};

// Everything the walk adds up. walletBalances runs parallel to the wallets list and is indexed by
// IdIndex position.
struct Sums {
    double income = 0;
    double expense = 0;
    std::size_t pending = 0;
    // What each line day gains over the day before; the last slot is for dates after today.
    std::array<double, kBalanceLineDays + 1> lineSteps{};
    std::array<double, kOverviewMonths> monthIncome{};
    std::array<double, kOverviewMonths> monthExpense{};
    std::vector<double> walletBalances;
};

// belowZero is judged with the same fixed money form as balanceText. The route puts the
// query-encoded wallet key into the transactions link.
DashboardWallet walletOf(const ledger::Wallet& w, double balance) {
    DashboardWallet card;
    card.id = w.id;
    card.name = w.name;
    card.icon = w.icon;
    card.iconIsEmoji = isEmojiIcon(w.icon);
    card.belowZero = showsBelowZero(balance, MoneyForm::Fixed);
    card.balanceText = fixedText(balance);
    card.route = "/transactions?wallet=" + encodeQueryValue(w.id);
    return card;
}

// A non-finite budget amount counts as a limit of 0. The text is spent over limit, for example
// "$250.00 / $100.00", and the percent and over flag come from budgets::spendingShare.
DashboardBudget budgetOf(const ledger::Budget& b, double spent) {
    const double limit = std::isfinite(b.amount) ? b.amount : 0;
    const budgets::SpendingShare share = budgets::spendingShare(spent, limit);
    return {b.id, b.name, fixedText(spent) + " / " + fixedText(limit), share.percent, share.over};
}

} // namespace

std::optional<std::string> pendingNotice(std::size_t count) {
    if (count == 0) return std::nullopt;
    return std::to_string(count) + " recurring payment" + (count == 1 ? "" : "s") + " scheduled pending";
}

std::string totalBalanceText(double balance) {
    const std::string text = moneyText(balance, MoneyForm::Fixed);
    // When the balance shows below zero, the first character of moneyText's result is swapped for
    // "$-". This gives the "$-1,234.50" form in place of the wallets' "-$1,234.50".
    return showsBelowZero(balance, MoneyForm::Fixed) ? "$-" + text.substr(1) : text;
}

Dashboard dashboard(const ledger::SharedList<ledger::Transaction>& transactions,
                    const ledger::SharedList<ledger::Wallet>& wallets,
                    const ledger::SharedList<ledger::Budget>& budgets, const ledger::CalendarDate& today) {
    // Only the first kListedBudgets budgets are copied and summed, in list order.
    std::vector<ledger::Budget> listed;
    for (std::size_t i = 0; i < budgets.size() && i < kListedBudgets; ++i) listed.push_back(budgets[i]);
    budgets::CategorySpending budgetSums(listed);
    const IdIndex walletIndex(wallets);
    DateSlots slots(today);
    Sums sums;
    // One zero balance per wallet, in list order, so that IdIndex positions index it directly.
    sums.walletBalances.assign(wallets.size(), 0);

    // Names every field the summing step reads. It is handed to walkAhead together with that step.
    const auto fetch = [](const ledger::Transaction& t) {
        prefetch(t.amount);
        prefetch(t.type);
        prefetch(t.paid);
        prefetch(t.date);
        prefetch(t.walletId);
        prefetch(t.categoryId);
    };
    walkAhead(transactions, fetch, [&](const ledger::Transaction& t) {
        // Pending is counted before the finiteness check, so an unpaid transaction with a
        // non-finite amount still counts in the notice.
        if (!t.paid) ++sums.pending;
        if (!std::isfinite(t.amount)) return;
        const bool income = t.type == ledger::EntryType::Income;
        // Budget spending takes expenses before the paid check. Pending expenses therefore count
        // toward budgets, while every sum below takes only paid transactions.
        if (!income) budgetSums.add(t.categoryId, t.amount);
        if (!t.paid) return;
        const double signedAmount = income ? t.amount : -t.amount;
        (income ? sums.income : sums.expense) += t.amount;
        const DateSlots::Slots& at = slots.of(t.date);
        // Only the first day the date is at most gets the step, and the running sum later carries
        // it to every later day. Dates after today land in the last slot, which the line never
        // reads.
        sums.lineSteps[static_cast<std::size_t>(at.firstDay)] += signedAmount;
        if (at.month >= 0)
            (income ? sums.monthIncome : sums.monthExpense)[static_cast<std::size_t>(at.month)] += t.amount;
        const std::size_t wallet = walletIndex.find(t.walletId);
        // A wallet key that is not in the list still counts in the totals but in no wallet card.
        if (wallet != IdIndex::npos) sums.walletBalances[wallet] += signedAmount;
    });

    Dashboard d;
    const double balance = sums.income - sums.expense;
    d.totalBalanceText = totalBalanceText(balance);
    d.totalBelowZero = showsBelowZero(balance, MoneyForm::Fixed);
    d.incomeText = fixedText(sums.income);
    d.expenseText = fixedText(sums.expense);
    d.pendingNotice = pendingNotice(sums.pending);

    // Example: steps of 5, 0 and -2 give line values of 5, 5 and 3.
    double running = 0;
    for (int i = 0; i < kBalanceLineDays; ++i) {
        running += sums.lineSteps[static_cast<std::size_t>(i)];
        d.balanceLine.push_back({slots.days()[static_cast<std::size_t>(i)], running});
    }

    // tallest starts at 0, so six empty months pass 0 to chartAxis and get the empty scale.
    double tallest = 0;
    for (std::size_t i = 0; i < kOverviewMonths; ++i) {
        const double income = sums.monthIncome[i];
        const double expense = sums.monthExpense[i];
        d.months.push_back({slots.monthKeys()[i], std::string(shortMonthName(slots.months()[i].month)), income,
                            expense, fixedText(income), fixedText(expense)});
        tallest = std::max({tallest, income, expense});
    }
    d.axis = chartAxis(tallest);

    d.wallets.reserve(wallets.size());
    // A second wallet under one key shows the first one's balance.
    for (const ledger::Wallet& w : wallets) d.wallets.push_back(walletOf(w, sums.walletBalances[walletIndex.find(w.id)]));
    for (const ledger::Budget& b : listed) d.budgets.push_back(budgetOf(b, budgetSums.spentBy(b)));
    return d;
}

// Reads the three lists from the store view and computes from them.
Dashboard dashboard(const ledger::StoreView& view, const ledger::CalendarDate& today) {
    return dashboard(view.transactions(), view.wallets(), view.budgets(), today);
}

} // namespace quavel::screens::dashboard
