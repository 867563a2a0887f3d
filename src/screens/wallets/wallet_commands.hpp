#pragma once
// The wallets screen over the bridge:
//   wallets.screen {viewId}                      → the cards, and whether they can be deleted
//   wallets.addDialog                            → the Add dialog's start and currencies
//   wallets.add {viewId, fields}                 → {walletId ("" when nothing was made), fields}
//   wallets.editDialog {viewId, walletId}        → the Edit dialog, null for an unknown wallet
//   wallets.save {viewId, walletId, fields}      → {done}
//   wallets.deleteConfirmation                   → the confirmation's texts
//   wallets.delete {viewId, walletId}            → {done}
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::wallets {

void registerWalletCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::wallets
