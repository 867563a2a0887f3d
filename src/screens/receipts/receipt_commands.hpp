#pragma once
// Receipt scanning over the bridge: picking a photo in the native chooser,
// the scan itself (checked, converted, shrunk and parsed off the interface
// thread, then the entry form filled) and the error dialog's detail line.
#include "bridge/bridge.hpp"
#include "screens/receipts/scanning_deps.hpp"

namespace quavel::screens::receipts {

void registerReceiptCommands(bridge::CommandRegistry& registry, const ScanningDeps& deps);

} // namespace quavel::screens::receipts
