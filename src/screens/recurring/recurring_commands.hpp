#pragma once
// The recurring payments over the bridge: the store's rule operations on a
// view, the "Recurring Schedule" editor (every change answered with the
// editor's whole derived state) and the manager's model.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::recurring {

void registerRecurringCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::recurring
