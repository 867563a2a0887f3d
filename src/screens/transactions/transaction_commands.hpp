#pragma once
// The transaction pieces over the bridge: the detail view, the edit dialog,
// and the transactions list with its lines in windows.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::transactions {

void registerTransactionCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::transactions
