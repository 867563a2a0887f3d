#pragma once
// Everything the wallets screen draws, worked out from a store view's lists:
// one card per wallet in list order with its balance, income and expenses.
//
// Over a wallet's transactions that are not pending (a pending occurrence of a
// recurring payment has not moved money yet), of every date:
//   balance  = incomes − expenses
//   income   = the sum of the incomes
//   expenses = the sum of the expenses
// Amounts that are not finite numbers (a text that did not read as a number
// in a ledger made elsewhere) are left out, so one bad row cannot turn every
// figure of its wallet into "NaN". The sums take one pass over the transactions.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <string>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::wallets {

struct WalletTotals {
    double balance = 0;
    double income = 0;
    double expenses = 0;
    bool operator==(const WalletTotals&) const = default;
};

struct WalletCard {
    std::string id;
    std::string name;
    // With "#"; the top band, the icon tile (at low opacity) and the glyph.
    std::string color;
    std::string icon;
    // False: draw the generic wallet glyph instead of `icon` (a glyph name).
    bool iconIsEmoji = false;
    // In capitals; a label only, every amount is written with "$".
    std::string currency;
    WalletTotals totals;
    // Grouped money text: "-$150.00" below zero, "$2.00", "$0.125".
    std::string balanceText;
    // The balance is drawn in the alert colour (it shows a minus sign).
    bool balanceBelowZero = false;
    std::string incomeText;
    std::string expensesText;
    // The transactions list of this wallet: "/transactions?wallet=<key>".
    std::string transactionsRoute;
};

struct WalletsScreen {
    std::vector<WalletCard> wallets;
    // Each card has a delete button only while more than one wallet exists.
    bool canDelete = false;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(WalletTotals, balance, income, expenses)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(WalletCard, id, name, color, icon, iconIsEmoji, currency, totals,
                                                balanceText, balanceBelowZero, incomeText, expensesText,
                                                transactionsRoute)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(WalletsScreen, wallets, canDelete)

// The totals of each wallet, in the wallets' order.
std::vector<WalletTotals> walletTotals(const ledger::SharedList<ledger::Wallet>& wallets,
                                       const ledger::SharedList<ledger::Transaction>& transactions);

WalletsScreen walletsScreen(const ledger::SharedList<ledger::Wallet>& wallets,
                            const ledger::SharedList<ledger::Transaction>& transactions);
WalletsScreen walletsScreen(const ledger::StoreView& view);

} // namespace quavel::screens::wallets
