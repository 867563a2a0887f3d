#pragma once
// The transaction pieces over the bridge: one month's rows, the detail view
// and the edit dialog.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::transactions {

void registerTransactionCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::transactions
