/*
 * Builds the wallets screen's cards from a wallet list and a transaction list. walletTotals makes
 * one pass over the transactions, adding each counted amount to its wallet's slot found through an
 * index of the wallets. walletsScreen then pairs each wallet with its totals by position and turns
 * them into a card with money texts, a colour and a route. The screen's delete flag uses the same
 * count rule as the Delete dialog.
 */
#include "screens/wallets/wallet_figures.hpp"

#include "ledger/store/store_view.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/id_index.hpp"
#include "screens/common/money.hpp"
#include "screens/common/query_text.hpp"
#include "screens/common/record_walk.hpp"
#include "screens/wallets/wallet_dialogs.hpp"

#include <cmath>

namespace quavel::screens::wallets {

namespace {

// Only the ASCII letters a to z change, so "usd" becomes "USD"; every other byte, including those
// of multi-byte UTF-8 characters, passes through unchanged.
std::string inCapitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

WalletCard cardOf(const ledger::Wallet& w, const WalletTotals& totals) {
    WalletCard card;
    card.id = w.id;
    card.name = w.name;
    card.color = withHash(w.color);
    card.icon = w.icon;
    card.iconIsEmoji = isEmojiIcon(w.icon);
    card.currency = inCapitals(w.currency);
    card.totals = totals;
    // The minus sign below is chosen from this same test, so the alert colour and the hyphen
    // always appear together; income and expenses use the default sign.
    card.balanceBelowZero = showsBelowZero(totals.balance, MoneyForm::Grouped);
    card.balanceText =
        moneyText(totals.balance, MoneyForm::Grouped, card.balanceBelowZero ? MoneySign::Hyphen : MoneySign::None);
    card.incomeText = moneyText(totals.income, MoneyForm::Grouped);
    card.expensesText = moneyText(totals.expenses, MoneyForm::Grouped);
    card.transactionsRoute = "/transactions?wallet=" + encodeQueryValue(w.id);
    return card;
}

} // namespace

std::vector<WalletTotals> walletTotals(const ledger::SharedList<ledger::Wallet>& wallets,
                                       const ledger::SharedList<ledger::Transaction>& transactions) {
    const IdIndex index(wallets);
    std::vector<WalletTotals> totals(wallets.size());
    // Names exactly the four fields the loop body reads, and is handed to walkAhead alongside that
    // body.
    const auto fetch = [](const ledger::Transaction& t) {
        prefetch(t.amount);
        prefetch(t.type);
        prefetch(t.walletId);
        prefetch(t.paid);
    };
    walkAhead(transactions, fetch, [&](const ledger::Transaction& t) {
        // Pending rows and rows whose amount is not finite add nothing; a row whose wallet key is
        // not in the index is skipped next.
        if (!t.paid || !std::isfinite(t.amount)) return;
        const std::size_t slot = index.find(t.walletId);
        if (slot == IdIndex::npos) return;
        WalletTotals& sum = totals[slot];
        // Every type other than Income counts as an expense: an income of 100 and an expense of 30
        // in one wallet give balance 70, income 100 and expenses 30.
        if (t.type == ledger::EntryType::Income) {
            sum.balance += t.amount;
            sum.income += t.amount;
        } else {
            sum.balance -= t.amount;
            sum.expenses += t.amount;
        }
    });
    // A second wallet under the same key shows the first one's figures.
    for (std::size_t i = 0; i < wallets.size(); ++i) totals[i] = totals[index.find(wallets[i].id)];
    return totals;
}

WalletsScreen walletsScreen(const ledger::SharedList<ledger::Wallet>& wallets,
                            const ledger::SharedList<ledger::Transaction>& transactions) {
    const std::vector<WalletTotals> totals = walletTotals(wallets, transactions);
    WalletsScreen screen;
    // One card per wallet, in list order, so totals[i] always belongs to wallets[i].
    screen.wallets.reserve(wallets.size());
    for (std::size_t i = 0; i < wallets.size(); ++i) screen.wallets.push_back(cardOf(wallets[i], totals[i]));
    screen.canDelete = canDeleteWallets(wallets.size());
    return screen;
}

WalletsScreen walletsScreen(const ledger::StoreView& view) {
    return walletsScreen(view.wallets(), view.transactions());
}

} // namespace quavel::screens::wallets
