#pragma once
// The store views and recurring payments over the bridge. The page opens a
// view with `store.open` and names it by id in every later call; views belong
// to the page generation that opened them and are dropped when the page
// reloads. Records travel as camelCase JSON; the full transaction list only
// in pages (`store.transactions`), so a large ledger never crosses whole.
//
// Events: "store.reloaded" {viewId} after a view reloaded because a ledger
// was created or opened.
#include "ledger/store/store_view.hpp"

namespace quavel::bridge {
class CommandRegistry;
class EventSink;
} // namespace quavel::bridge

namespace quavel::ledger {

// `events` may be null (no events are sent then). Every reference must
// outlive the registry.
void registerStoreCommands(bridge::CommandRegistry& registry, LedgerDatabase& db, const platform::Clock& clock,
                           platform::SecureRandom& random, platform::Logger& logger, SaveRequester& saver,
                           bridge::EventSink* events = nullptr);

} // namespace quavel::ledger
