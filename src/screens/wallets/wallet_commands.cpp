/*
 * Registers the wallet screen's bridge commands. Each handler is synchronous: it decodes its JSON
 * arguments into the small structs here and calls a wallet screen function on the store view named
 * by `viewId`. The handlers capture `views` by reference, so the `StoreViews` object must outlive
 * the registry's handlers.
 */
#include "screens/wallets/wallet_commands.hpp"

#include "ledger/store/store_commands.hpp"
#include "screens/common/done_result.hpp"
#include "screens/wallets/wallet_dialogs.hpp"
#include "screens/wallets/wallet_figures.hpp"

namespace quavel::screens::wallets {

namespace {

using bridge::NoArgs;
using ledger::ViewArgs;

struct WalletArgs {
    std::string viewId;
    std::string walletId;
};
// The macro maps JSON keys to the field names exactly. Decoding a payload that lacks one of these
// keys throws instead of filling a default.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(WalletArgs, viewId, walletId)

struct AddArgs {
    std::string viewId;
    WalletFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AddArgs, viewId, fields)

struct SaveArgs {
    std::string viewId;
    std::string walletId;
    WalletFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SaveArgs, viewId, walletId, fields)

} // namespace

void registerWalletCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("wallets.screen", [&views](const ViewArgs& a) { return walletsScreen(views.get(a.viewId)); });
    // The add dialog, and the delete confirmation below, take no arguments and consult no view.
    r.sync("wallets.addDialog", [](const NoArgs&) { return addWalletDialog(); });
    r.sync("wallets.add",
           [&views](const AddArgs& a) { return confirmAddWallet(views.get(a.viewId), a.fields); });
    r.sync("wallets.editDialog", [&views](const WalletArgs& a) {
        return editWalletDialog(views.get(a.viewId).wallets(), a.walletId);
    });
    r.sync("wallets.save", [&views](const SaveArgs& a) {
        // Save and delete results are wrapped in `DoneResult` rather than returned bare as the
        // other commands' results are.
        return DoneResult{saveWalletEdit(views.get(a.viewId), a.walletId, a.fields)};
    });
    r.sync("wallets.deleteConfirmation", [](const NoArgs&) { return deleteWalletConfirmation(); });
    r.sync("wallets.delete",
           [&views](const WalletArgs& a) { return DoneResult{deleteWallet(views.get(a.viewId), a.walletId)}; });
}

} // namespace quavel::screens::wallets
