/*
 * Keeps, for each viewId, a ListIndex and the most recent shown lists, so that later window
 * requests reuse them. list() reuses the index or builds a new one, computes the list and files
 * its shown positions under a fresh listId. lines() serves a window from a filed list, or reports
 * it as stale. lines() is meant to be called with a listId that list() returned.
 */
#include "screens/transactions/list_cache.hpp"

#include <algorithm>

namespace quavel::screens::transactions {

ListCache::Kept* ListCache::current(const ledger::StoreView& view, std::string_view viewId) {
    const auto it = views_.find(viewId);
    if (it == views_.end()) return nullptr;
    Kept& kept = it->second;
    // The entry no longer holds when a different view object now sits under the id, when there is
    // no index, or when the transactions revision has moved on.
    if (kept.view != &view || !kept.index || kept.index->revision() != view.transactionsRevision()) return nullptr;
    // uses_ rises on each valid access, and the entry with the smallest lastUse is the one
    // evicted.
    kept.lastUse = ++uses_;
    return &kept;
}

TransactionList ListCache::list(const ledger::StoreView& view, std::string_view viewId, const ListQuery& query,
                                const ledger::CalendarDate& today) {
    Kept* kept = current(view, viewId);
    if (!kept) {
        auto it = views_.find(viewId);
        if (it == views_.end()) {
            // With eight views already kept, the least recently used one is erased before the new
            // one is added.
            if (views_.size() >= kViews)
                views_.erase(std::min_element(views_.begin(), views_.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                }));
            it = views_.emplace(std::string(viewId), Kept{}).first;
        }
        kept = &it->second;
        // An existing entry is rebuilt in place: its index is replaced and its lists are cleared,
        // so every earlier listId for it becomes stale.
        kept->view = &view;
        kept->index = std::make_unique<ListIndex>(view);
        kept->lists.clear();
        kept->lastUse = ++uses_;
    }
    ListAnswer answer = transactionList(view, *kept->index, query, today);
    // lists_ is never reset, so ids such as "list-1" and "list-2" stay unique across all views for
    // the life of the cache.
    answer.list.listId = "list-" + std::to_string(++lists_);
    kept->lists.push_front({answer.list.listId, std::move(answer.shown)});
    // A fifth list pushes out the oldest one.
    if (kept->lists.size() > kListsPerView) kept->lists.pop_back();
    return std::move(answer.list);
}

ListCache::Window ListCache::lines(const ledger::StoreView& view, std::string_view viewId, std::string_view listId,
                                   std::size_t offset, std::size_t limit, const ledger::CalendarDate& today) {
    const Kept* kept = current(view, viewId);
    if (!kept) return {.lines = {}, .stale = true};
    const auto list =
        std::find_if(kept->lists.begin(), kept->lists.end(), [&](const auto& l) { return l.id == listId; });
    // A listId that was evicted or cleared is stale in the same way as a changed view.
    if (list == kept->lists.end()) return {.lines = {}, .stale = true};
    return {.lines = listLines(view, *kept->index, list->shown, offset, limit, today), .stale = false};
}

void ListCache::keepOpen(const std::function<bool(std::string_view)>& isOpen) {
    std::erase_if(views_, [&](const auto& entry) { return !isOpen(entry.first); });
}

void ListCache::forget(std::string_view viewId) {
    if (const auto it = views_.find(viewId); it != views_.end()) views_.erase(it);
}

} // namespace quavel::screens::transactions
