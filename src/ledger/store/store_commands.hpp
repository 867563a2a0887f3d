#pragma once
// The store views over the bridge. The page opens a view with `store.open`
// and names it by id in every later call; views belong to the page generation
// that opened them and are dropped when the page reloads. Records travel as
// camelCase JSON; the full transaction list only in pages
// (`store.transactions`), so a large ledger never crosses whole.
//
// Events: "store.reloaded" {viewId} after a view reloaded because a ledger
// was created or opened.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

#include <string>

namespace quavel::ledger {

inline constexpr const char* kStoreReloadedEvent = "store.reloaded";

// The arguments of every command that works on one view; screens' commands
// take the same field.
struct ViewArgs {
    std::string viewId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ViewArgs, viewId)

struct IdResult {
    std::string id;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(IdResult, id)

// `events` may be null (no events are sent then). `views` and `events` must
// outlive the registry.
void registerStoreCommands(bridge::CommandRegistry& registry, StoreViews& views, bridge::EventSink* events);

} // namespace quavel::ledger
