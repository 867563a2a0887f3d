#pragma once
// The live store views, by id: a program-wide service the core owns, so every
// screen module finds the view its page opened. Views belong to the page
// generation that opened them and go when that page reloads; dialogs open
// their own and close them. All views load from one snapshot source, so they
// share the records they loaded.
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

    // With `background`, records are read off the interface thread.
    explicit StoreViews(const StoreDeps& deps, platform::EventLoop* background = nullptr)
        : deps_(deps), source_(deps, background) {}
    StoreViews(const StoreViews&) = delete;
    StoreViews& operator=(const StoreViews&) = delete;

    void setLoadListener(LoadListener listener) { loadListener_ = std::move(listener); }

    // A new view and its id; `ready` is told the id once the view's first
    // load is done (at once when the shared records are up to date).
    std::string open(std::uint64_t pageGeneration, std::function<void(const std::string&)> ready = {});
    void close(std::string_view id);
    // Throws StoreViewNotFoundError for an id that is not open.
    StoreView& get(std::string_view id) const;
    void dropGeneration(std::uint64_t pageGeneration);

    std::size_t size() const { return views_.size(); }
    const StoreDeps& deps() const { return deps_; }
    SnapshotSource& source() { return source_; }

private:
    struct Entry {
        std::uint64_t generation;
        std::unique_ptr<StoreView> view;
    };
    StoreDeps deps_;
    SnapshotSource source_;
    LoadListener loadListener_;
    std::map<std::string, Entry, std::less<>> views_;
    std::uint64_t counter_ = 0;
};

} // namespace quavel::ledger
