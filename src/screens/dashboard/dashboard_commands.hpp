#pragma once
// The dashboard over the bridge:
//   dashboard.figures {viewId}   → every figure, today being the local date of the view's clock
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::dashboard {

void registerDashboardCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::dashboard
