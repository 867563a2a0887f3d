#pragma once
// Statement import over the bridge: the chooser, the reading (the file sent
// to the statement parser off the interface thread), the review's figures,
// the "New Category" dialog and the import.
#include "bridge/bridge.hpp"
#include "screens/receipts/scanning_deps.hpp"

namespace quavel::screens::statements {

void registerStatementCommands(bridge::CommandRegistry& registry, const receipts::ScanningDeps& deps);

} // namespace quavel::screens::statements
