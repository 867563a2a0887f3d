/*
 * Holds the open StoreViews by id, each tagged with the page generation that opened it, and every
 * view loads from the one shared SnapshotSource. open hooks a view's loads to the registry's
 * listener only after the view's first load, so only later loads are reported.
 */
#include "ledger/store/store_views.hpp"

#include <map>

namespace quavel::ledger {

std::string StoreViews::open(std::uint64_t pageGeneration, std::function<void(const std::string&)> ready) {
    // Ids are "view-1", "view-2" and so on; the counter only grows, so a closed id is never issued
    // again.
    const std::string id = "view-" + std::to_string(++counter_);
    auto view = std::make_unique<StoreView>(source_);
    StoreView& opened = *view;
    views_.emplace(id, Entry{pageGeneration, std::move(view)});
    // The first load is the opening itself: only later loads are news.
    opened.whenLoaded([this, &opened, id, ready = std::move(ready)] {
        opened.setLoadListener([this, id] {
            if (loadListener_) loadListener_(id);
        });
        if (ready) ready(id);
    });
    return id;
}

void StoreViews::close(std::string_view id) {
    if (auto it = views_.find(id); it != views_.end()) views_.erase(it);
}

StoreView& StoreViews::get(std::string_view id) const {
    auto it = views_.find(id);
    if (it == views_.end()) throw StoreViewNotFoundError();
    return *it->second.view;
}

void StoreViews::dropGeneration(std::uint64_t pageGeneration) {
    std::erase_if(views_, [&](const auto& kv) { return kv.second.generation == pageGeneration; });
}

} // namespace quavel::ledger
