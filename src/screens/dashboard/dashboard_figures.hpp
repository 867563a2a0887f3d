#pragma once
// Every figure the dashboard draws, from one walk over a store view's
// transactions. Nothing follows the active month: the totals cover the whole
// ledger, the line and the bars a fixed window ending today.
//
//   totals        paid incomes and paid expenses of every date; the balance
//                 is their difference
//   pending       the transactions not yet paid
//   balance line  for each of the 14 days up to today, the paid incomes
//                 minus paid expenses whose date text is at most that day's
//                 "yyyy-MM-dd" (texts compared as texts)
//   six months    paid incomes and expenses whose date text starts with the
//                 month's "yyyy-MM", the current month last
//   wallets       each wallet's paid incomes minus paid expenses
//   budgets       the first four; spent = every expense (pending too, any
//                 date, any wallet) in the budget's categories, or every
//                 expense when it names none
// Amounts that are not finite numbers are left out of every sum.
#include "bridge/json_types.hpp"
#include "ledger/store/dates.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/dashboard/chart_axis.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::dashboard {

inline constexpr int kBalanceLineDays = 14;
inline constexpr int kOverviewMonths = 6;
inline constexpr std::size_t kListedBudgets = 4;

struct BalancePoint {
    std::string date; // "yyyy-MM-dd"
    double value = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BalancePoint, date, value)

struct MonthBars {
    std::string key;   // "2026-07"
    std::string label; // "Jul"
    double income = 0;
    double expense = 0;
    std::string incomeText; // fixed money text, for the tooltip
    std::string expenseText;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MonthBars, key, label, income, expense, incomeText, expenseText)

struct DashboardWallet {
    std::string id;
    std::string name;
    std::string icon;
    bool iconIsEmoji = false; // false: a wallet glyph
    std::string balanceText;  // "-$1,234.50" below zero
    bool belowZero = false;
    std::string route; // "/transactions?wallet=<key>"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DashboardWallet, id, name, icon, iconIsEmoji, balanceText, belowZero,
                                                route)

struct DashboardBudget {
    std::string id;
    std::string name;
    std::string spentText; // "$250.00 / $100.00"
    int percent = 0;
    bool over = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DashboardBudget, id, name, spentText, percent, over)

struct Dashboard {
    std::string totalBalanceText; // "$-1,234.50": the minus after the dollar sign
    bool totalBelowZero = false;
    std::string incomeText;
    std::string expenseText;
    std::optional<std::string> pendingNotice; // "2 recurring payments scheduled pending"
    std::vector<BalancePoint> balanceLine;    // oldest first
    std::vector<MonthBars> months;            // oldest first
    ChartAxis axis;
    std::vector<DashboardWallet> wallets;
    std::vector<DashboardBudget> budgets;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Dashboard, totalBalanceText, totalBelowZero, incomeText, expenseText,
                                                pendingNotice, balanceLine, months, axis, wallets, budgets)

// "1 recurring payment scheduled pending", "2 recurring payments …"; none for 0.
std::optional<std::string> pendingNotice(std::size_t count);
// "$1,234.50", "$-1,234.50".
std::string totalBalanceText(double balance);

Dashboard dashboard(const ledger::SharedList<ledger::Transaction>& transactions,
                    const ledger::SharedList<ledger::Wallet>& wallets,
                    const ledger::SharedList<ledger::Budget>& budgets, const ledger::CalendarDate& today);
Dashboard dashboard(const ledger::StoreView& view, const ledger::CalendarDate& today);

} // namespace quavel::screens::dashboard
