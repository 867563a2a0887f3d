#pragma once
// The transactions lists a program has answered, kept per store view so that
// a window of lines costs only its own rows: each view's index (list_index.hpp)
// and its last few shown lists under their `listId`. Everything a view keeps
// is worked out again once its transactions change (a write through it or a
// load); a list made before that is stale. A handful of views are kept, the
// least recently asked going first; a closed view's are dropped.
#include "screens/transactions/transaction_list.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quavel::screens::transactions {

class ListCache {
public:
    static constexpr std::size_t kViews = 8;
    static constexpr std::size_t kListsPerView = 4;

    TransactionList list(const ledger::StoreView& view, std::string_view viewId, const ListQuery& query,
                         const ledger::CalendarDate& today);

    struct Window {
        std::vector<ListLine> lines;
        bool stale = false;
    };
    Window lines(const ledger::StoreView& view, std::string_view viewId, std::string_view listId, std::size_t offset,
                 std::size_t limit, const ledger::CalendarDate& today);

    // Drops what is kept for the views `isOpen` no longer knows.
    void keepOpen(const std::function<bool(std::string_view viewId)>& isOpen);
    void forget(std::string_view viewId);
    std::size_t viewCount() const { return views_.size(); }

private:
    struct KeptList {
        std::string id;
        ShownList shown;
    };
    struct Kept {
        const ledger::StoreView* view = nullptr;
        std::unique_ptr<ListIndex> index;
        std::deque<KeptList> lists; // newest first
        std::uint64_t lastUse = 0;
    };
    // Whatever is kept for the view, none when it no longer holds.
    Kept* current(const ledger::StoreView& view, std::string_view viewId);

    std::map<std::string, Kept, std::less<>> views_;
    std::uint64_t uses_ = 0;
    std::uint64_t lists_ = 0;
};

} // namespace quavel::screens::transactions
