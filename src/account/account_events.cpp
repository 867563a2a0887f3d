/*
 * Implements Signal's id-keyed listener list and the navigator, which records a route before
 * asking the page to show it.
 */
#include "account/account_events.hpp"

#include "bridge/bridge.hpp"

#include <vector>

namespace quavel::account {

Signal::Id Signal::connect(Listener listener) {
    const Id id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Signal::disconnect(Id id) { listeners_.erase(id); }

void Signal::raise() {
    // Ids are snapshotted first, so a listener connected during a raise waits for the next raise,
    // and one removed mid-raise is skipped by the lookup.
    std::vector<Id> ids;
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    for (Id id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        auto listener = it->second; // a copy: the listener may disconnect itself
        listener();
    }
}

void PageNavigator::navigate(const std::string& path, bool replace) {
    route_ = path;
    if (sink_) sink_->emit(kNavigateEvent, {{"path", path}, {"replace", replace}});
}

} // namespace quavel::account
