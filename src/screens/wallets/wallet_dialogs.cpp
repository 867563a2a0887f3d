/*
 * Sets what the Add, Edit and Delete wallet dialogs start with and offer, and applies what the
 * user confirms to a store view. Creating and editing share one gate, canSaveWallet, and one
 * writer, applyWalletFields, so a blank name is refused by both and a kept name is trimmed by
 * both. Deleting is gated only by how many wallets exist.
 */
#include "screens/wallets/wallet_dialogs.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"

#include <algorithm>

namespace quavel::screens::wallets {

namespace {

constexpr std::string_view kCardEmoji = "\U0001F4B3"; // 💳

// Each call builds a fresh value, so every confirmed Add resets the dialog to the same start.
WalletFields initialFields() { return {std::string(kCardEmoji), "", "USD", colorSwatches().front()}; }

} // namespace

const std::vector<std::string>& addWalletCurrencies() {
    static const std::vector<std::string> kCodes = {"USD", "EUR", "GBP", "BRL", "JPY", "CAD", "AUD"};
    return kCodes;
}

const std::vector<std::string>& editWalletCurrencies() {
    // Built once on first use: the seven Add codes in their order, then four more, eleven in all.
    static const std::vector<std::string> kCodes = [] {
        auto codes = addWalletCurrencies();
        codes.insert(codes.end(), {"MXN", "COP", "CLP", "ARS"});
        return codes;
    }();
    return kCodes;
}

AddWalletDialog addWalletDialog() { return {initialFields(), addWalletCurrencies()}; }

std::optional<ledger::Wallet> walletToCreate(const WalletFields& entered) {
    if (!canSaveWallet(entered)) return std::nullopt;
    ledger::Wallet wallet;
    applyWalletFields(wallet, entered);
    // Fixed at 2 whatever currency was picked; applyWalletFields never writes it, so a later edit
    // keeps it.
    wallet.decimals = 2;
    return wallet;
}

AddWalletResult confirmAddWallet(ledger::StoreView& view, const WalletFields& entered) {
    const auto wallet = walletToCreate(entered);
    // Nothing is created and the typed values come back, e.g. a name of "   " is offered again at
    // the next opening.
    if (!wallet) return {"", entered};
    return {view.addWallet(*wallet), initialFields()};
}

std::optional<EditWalletDialog> editWalletDialog(const ledger::SharedList<ledger::Wallet>& wallets,
                                                 std::string_view walletId) {
    // With duplicate keys, the first matching wallet fills the dialog.
    const auto it =
        std::find_if(wallets.begin(), wallets.end(), [&](const ledger::Wallet& w) { return w.id == walletId; });
    if (it == wallets.end()) return std::nullopt;
    const std::string icon = it->icon.empty() ? std::string(kCardEmoji) : it->icon;
    return EditWalletDialog{
        it->id, {icon, it->name, it->currency, it->color}, isEmojiIcon(icon), editWalletCurrencies()};
}

// A name of only spaces, such as "  ", counts as blank and blocks both Create and Save.
bool canSaveWallet(const WalletFields& entered) { return !ledger::isBlank(entered.name); }

void applyWalletFields(ledger::Wallet& wallet, const WalletFields& entered) {
    // Only the name is trimmed, so "  Travel " is stored as "Travel"; icon, currency and colour
    // are stored as entered, and the key and decimals are left alone.
    wallet.name = std::string(ledger::trimWhitespace(entered.name));
    wallet.currency = entered.currency;
    wallet.color = entered.color;
    wallet.icon = entered.icon;
}

bool saveWalletEdit(ledger::StoreView& view, std::string_view walletId, const WalletFields& entered) {
    if (!canSaveWallet(entered)) return false;
    // The name is checked before updateWallet is called, so a refused Save writes nothing.
    view.updateWallet(walletId, [&](ledger::Wallet& w) { applyWalletFields(w, entered); });
    return true;
}

bool canDeleteWallets(std::size_t walletCount) { return walletCount > 1; }

Confirmation deleteWalletConfirmation() {
    return {.title = "Delete Wallet",
            .message = "Are you sure you want to delete this wallet? All associated transactions will remain but "
                       "lose their wallet link.",
            .confirmLabel = "Delete",
            .destructive = true};
}

bool deleteWallet(ledger::StoreView& view, std::string_view walletId) {
    // The count is taken over the whole list: with two wallets either one may go, and the one left
    // then cannot.
    if (!canDeleteWallets(view.wallets().size())) return false;
    view.deleteWallet(walletId);
    return true;
}

} // namespace quavel::screens::wallets
