#pragma once
// The rules of the wallets screen's three dialogs. The page keeps the fields
// while the user types; what a dialog starts with, what it offers, what its
// buttons allow and what they change are decided here.
//
//   Add:    starts with 💳, an empty name, USD and the first swatch. Confirm
//           always closes; a blank name creates nothing and the entered values
//           wait for the next opening, otherwise the wallet is created (trimmed
//           name, decimals 2) and the fields go back to their start.
//   Edit:   pre-filled from the wallet (💳 when it has no icon); Save only
//           with a name that is not blank.
//   Delete: only while more than one wallet exists; a wallet's transactions
//           stay and keep its key.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/confirmation.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::wallets {

struct WalletFields {
    std::string icon;
    std::string name;
    std::string currency;
    std::string color;
    bool operator==(const WalletFields&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(WalletFields, icon, name, currency, color)

struct AddWalletDialog {
    WalletFields fields;
    std::vector<std::string> currencies;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddWalletDialog, fields, currencies)

struct EditWalletDialog {
    std::string walletId;
    WalletFields fields;
    // False for a glyph name such as "Wallet": the icon picker draws the
    // generic wallet glyph rather than the name.
    bool iconIsEmoji = false;
    std::vector<std::string> currencies;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EditWalletDialog, walletId, fields, iconIsEmoji, currencies)

struct AddWalletResult {
    // Empty when nothing was created.
    std::string walletId;
    // What the dialog shows at its next opening.
    WalletFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddWalletResult, walletId, fields)

// "USD", "EUR", "GBP", "BRL", "JPY", "CAD", "AUD"; editing adds "MXN",
// "COP", "CLP" and "ARS".
const std::vector<std::string>& addWalletCurrencies();
const std::vector<std::string>& editWalletCurrencies();

AddWalletDialog addWalletDialog();
// The wallet "Create Wallet" adds for the entered fields; none for a blank name.
std::optional<ledger::Wallet> walletToCreate(const WalletFields& entered);
AddWalletResult confirmAddWallet(ledger::StoreView& view, const WalletFields& entered);

// None when no listed wallet has the key.
std::optional<EditWalletDialog> editWalletDialog(const ledger::SharedList<ledger::Wallet>& wallets, std::string_view walletId);
bool canSaveWallet(const WalletFields& entered);
// Lays the dialog's name (trimmed), currency, colour and icon over `wallet`.
void applyWalletFields(ledger::Wallet& wallet, const WalletFields& entered);
// False, and nothing written, when the name is blank.
bool saveWalletEdit(ledger::StoreView& view, std::string_view walletId, const WalletFields& entered);

bool canDeleteWallets(std::size_t walletCount);
Confirmation deleteWalletConfirmation();
// False, and nothing deleted, while the wallet is the only one.
bool deleteWallet(ledger::StoreView& view, std::string_view walletId);

} // namespace quavel::screens::wallets
