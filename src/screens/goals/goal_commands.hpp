#pragma once
// The goals screen over the bridge:
//   goals.screen {viewId}                        → the cards, or the empty note
//   goals.newDialog                              → the New dialog's start and swatches
//   goals.create {viewId, fields}                → {goalId ("" when nothing was made), fields}
//   goals.progressDialog {viewId, goalId}        → the Add Progress dialog, null for an unknown goal
//   goals.addProgress {viewId, goalId, amount}   → {done}; a blank amount books nothing
//   goals.deleteConfirmation                     → the confirmation's texts
//   goals.delete {viewId, goalId}                → {done}
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::goals {

void registerGoalCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::goals
