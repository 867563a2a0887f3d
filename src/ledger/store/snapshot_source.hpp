#pragma once
// Where store views get the ledger's records: one shared snapshot of the
// ledger as it is now. A view asking while nothing changed since the last
// snapshot gets that one at once (O(1)). After changes, the snapshot takes in
// just the rows written since (a few milliseconds); when those are not known
// (a ledger was opened, or too much changed) it is read whole, off the
// interface thread when there is an event loop, and every view that asked
// meanwhile gets the same one.
//
// Before a build, the interface thread gives an empty ledger its default
// wallet and categories; after it, the recurring pass keeps one pending
// occurrence per active rule and the snapshot takes in what the pass wrote.
// All writes stay on the interface thread; the build reads an exported copy.
#include "ledger/store/keys.hpp"
#include "ledger/store/ledger_snapshot.hpp"
#include "ledger/store/store_deps.hpp"
#include "platform/event_loop.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace quavel::ledger {

class SnapshotSource {
public:
    using Snapshot = std::shared_ptr<const LedgerSnapshot>;
    // Told on the interface thread; null when no ledger is open.
    using Ready = std::function<void(const Snapshot&)>;

    // Without `background` every build runs at once on the calling thread.
    explicit SnapshotSource(const StoreDeps& deps, platform::EventLoop* background = nullptr);
    ~SnapshotSource();
    SnapshotSource(const SnapshotSource&) = delete;
    SnapshotSource& operator=(const SnapshotSource&) = delete;

    // A snapshot that holds every change made to the ledger so far.
    void request(Ready ready);

    bool building() const { return building_; }
    const StoreDeps& deps() const { return deps_; }
    KeyIssuer& keys() { return keys_; }

private:
    // Brings the last snapshot up to the ledger from its row changes, on
    // this thread; false when they are not all known.
    bool catchUp();
    void publish(SnapshotRead read);
    // A whole read off the interface thread. `forViews`: a view waits, so
    // the defaults go in first and the pass runs after.
    void startBuild(bool forViews);
    // The ledger state a whole read copies.
    struct BuildStart {
        LedgerVersion version;
        std::uint64_t rowChangesEnd = 0;
        bool forViews = true;
    };
    void finishBuild(SnapshotRead read, BuildStart builtAt);
    void ensureDefaults();
    void runRecurringPass(LedgerSnapshot& snapshot, const RecurringPassInput& input);
    void answerWaiters();

    StoreDeps deps_;
    platform::EventLoop* background_;
    KeyIssuer keys_;
    Snapshot latest_;
    // False while `latest_` is only a base: read before the defaults and the
    // recurring pass, or outrun by the ledger.
    bool latestComplete_ = false;
    bool building_ = false;
    // Told together when the read under way is done.
    std::vector<Ready> waiting_;
    ScopedSubscription opened_;
    ScopedSubscription closed_;
    platform::LifeToken life_;
};

} // namespace quavel::ledger
