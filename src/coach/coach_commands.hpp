#pragma once
// The money coach over the bridge; each answers the coach's state
// {acknowledged, messages, waiting, error, figures} for the page's view:
//   coach.state {viewId}
//   coach.acknowledge {viewId}   "Got it — start chatting": stored on this device
//   coach.ask {viewId, text}     answers once the reply or the error is in; the
//                                question reaches the page before, by "coach.changed"
//   coach.clear {viewId}         the conversation emptied and its entry removed
// "coach.changed" carries {messages, waiting, error} after every change.
#include "bridge/bridge.hpp"
#include "coach/money_coach.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::coach {

// The registry keeps the coach for as long as its commands live.
void registerCoachCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views, const CoachDeps& deps);

} // namespace quavel::coach
