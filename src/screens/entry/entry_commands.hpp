#pragma once
// The add-transaction page over the bridge: a fresh form, its figures while
// the user types, the item-line rules, the save and the discard question.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::entry {

void registerEntryCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::entry
