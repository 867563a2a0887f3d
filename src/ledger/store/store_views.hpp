#pragma once
// The live store views, by id: a program-wide service the core owns, so every
// screen module finds the view its page opened. Views belong to the page
// generation that opened them and go when that page reloads; dialogs open
// their own and close them.
#include "ledger/store/store_view.hpp"
#include "platform/error_kind.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quavel::ledger {

// A view id the page holds after the view was closed or its page reloaded.
class StoreViewNotFoundError : public platform::KindedError {
public:
    StoreViewNotFoundError() : KindedError("StoreViewNotFoundError", "This view is no longer open") {}
};

class StoreViews {
public:
    // Told with the view's id after every load of a view.
    using LoadListener = std::function<void(const std::string& viewId)>;

    explicit StoreViews(const StoreDeps& deps) : deps_(deps) {}
    StoreViews(const StoreViews&) = delete;
    StoreViews& operator=(const StoreViews&) = delete;

    void setLoadListener(LoadListener listener) { loadListener_ = std::move(listener); }

    // A new view (loaded when a ledger is open) and its id.
    std::string open(std::uint64_t pageGeneration);
    void close(std::string_view id);
    // Throws StoreViewNotFoundError for an id that is not open.
    StoreView& get(std::string_view id) const;
    void dropGeneration(std::uint64_t pageGeneration);

    std::size_t size() const { return views_.size(); }
    const StoreDeps& deps() const { return deps_; }

private:
    struct Entry {
        std::uint64_t generation;
        std::unique_ptr<StoreView> view;
    };
    StoreDeps deps_;
    LoadListener loadListener_;
    std::map<std::string, Entry, std::less<>> views_;
    std::uint64_t counter_ = 0;
};

} // namespace quavel::ledger
