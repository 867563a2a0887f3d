#include "ledger/store/store_views.hpp"

#include <map>

namespace quavel::ledger {

std::string StoreViews::open(std::uint64_t pageGeneration) {
    const std::string id = "view-" + std::to_string(++counter_);
    auto view = std::make_unique<StoreView>(deps_);
    view->setLoadListener([this, id] {
        if (loadListener_) loadListener_(id);
    });
    views_.emplace(id, Entry{pageGeneration, std::move(view)});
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
