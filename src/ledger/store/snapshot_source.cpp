#include "ledger/store/snapshot_source.hpp"

#include "ledger/db/ledger_copy.hpp"
#include "ledger/store/recurring_rules.hpp"
#include "ledger/store/row_mapping.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"

namespace quavel::ledger {

SnapshotSource::SnapshotSource(const StoreDeps& deps, platform::EventLoop* background)
    : deps_(deps), background_(background), keys_(deps.db, deps.clock, deps.random) {
    // A ledger just opened is read at once, off the interface thread, so the
    // first screen's view finds its records ready or on their way. Only read:
    // the defaults and the recurring pass wait for a view (an import may
    // still be filling the ledger).
    if (background_)
        opened_ = ScopedSubscription(deps.db.onDatabaseOpened([this] {
            if (!building_) startBuild(/*forViews=*/false);
        }));
    // The records of a closed ledger (a user signed out) are not kept.
    closed_ = ScopedSubscription(deps.db.onDatabaseClosed([this] { latest_.reset(); }));
}

SnapshotSource::~SnapshotSource() = default;

void SnapshotSource::request(Ready ready) {
    LedgerDatabase& db = deps_.db;
    if (!db.isDatabaseOpen()) {
        ready(nullptr);
        return;
    }
    if (latest_ && latestComplete_ && latest_->version == db.version()) {
        ready(latest_);
        return;
    }
    if (!building_ && latest_ && catchUp()) {
        ready(latest_);
        return;
    }
    waiting_.push_back(std::move(ready));
    if (!building_) startBuild(/*forViews=*/true);
}

bool SnapshotSource::catchUp() {
    ensureDefaults();
    auto read = patchLedgerSnapshot(*latest_, deps_.db, deps_.clock.nowMs(), deps_.logger);
    if (!read) return false;
    publish(std::move(*read));
    return true;
}

void SnapshotSource::publish(SnapshotRead read) {
    auto snapshot = std::make_shared<LedgerSnapshot>(std::move(read.snapshot));
    if (read.recurring) runRecurringPass(*snapshot, *read.recurring);
    // What the pass wrote is in the snapshot already.
    snapshot->version = deps_.db.version();
    snapshot->rowChangesEnd = deps_.db.rowChangesEnd();
    latest_ = std::move(snapshot);
    latestComplete_ = true;
}

void SnapshotSource::ensureDefaults() {
    LedgerDatabase& db = deps_.db;
    try {
        if (!db.queryOne("SELECT 1 FROM wallets LIMIT 1")) {
            Wallet w = defaultWallet();
            w.id = keys_.issue("wallets", "wallet_pk", [](std::int64_t n) { return "w_" + std::to_string(n); });
            insertRow(db, "wallets", walletToRow(w));
        }
    } catch (const std::exception& e) {
        deps_.logger.error("syncWallets", e.what());
    }
    try {
        if (!db.queryOne("SELECT 1 FROM categories LIMIT 1")) {
            const auto& templates = defaultCategories();
            const auto ids = keys_.issueBatch("categories", "category_pk", [&](std::int64_t n) {
                std::vector<std::string> out;
                for (std::size_t i = 0; i < templates.size(); ++i)
                    out.push_back(templates[i].id + "_" + std::to_string(n) + "_" + std::to_string(i));
                return out;
            });
            for (std::size_t i = 0; i < templates.size(); ++i) {
                Category c = templates[i];
                c.id = ids[i];
                insertRow(db, "categories", categoryToRow(c));
            }
        }
    } catch (const std::exception& e) {
        deps_.logger.error("syncCategories", e.what());
    }
}

void SnapshotSource::startBuild(bool forViews) {
    building_ = true;
    if (forViews) ensureDefaults();
    LedgerDatabase& db = deps_.db;
    const BuildStart at{db.version(), db.rowChangesEnd(), forViews};
    const std::int64_t nowMs = deps_.clock.nowMs();
    platform::Logger& logger = deps_.logger;
    std::vector<std::uint8_t> image;
    try {
        image = db.exportDatabase();
    } catch (const std::exception& e) {
        logger.error("[store] Could not copy the ledger to read it", e.what());
        finishBuild(SnapshotRead{}, at);
        return;
    }
    // The copy is read where it cannot hold up the window.
    auto read = [image = std::move(image), nowMs, &logger]() mutable -> SnapshotRead {
        try {
            const LedgerCopy copy(std::move(image));
            return readLedgerSnapshot(copy, nowMs, logger);
        } catch (const std::exception& e) {
            logger.error("[store] Could not read the ledger copy", e.what());
            return {};
        }
    };
    if (!background_) {
        finishBuild(read(), at);
        return;
    }
    auto result = std::make_shared<SnapshotRead>();
    background_->runInBackground([result, read = std::move(read)]() mutable { *result = read(); },
                                 [this, watch = life_.watch(), result, at] {
                                     if (!watch.expired()) finishBuild(std::move(*result), at);
                                 });
}

void SnapshotSource::finishBuild(SnapshotRead read, BuildStart builtAt) {
    building_ = false;
    LedgerDatabase& db = deps_.db;
    if (!db.isDatabaseOpen()) {
        latest_.reset();
        answerWaiters();
        return;
    }
    if (builtAt.forViews && db.version() == builtAt.version) {
        publish(std::move(read));
        answerWaiters();
        return;
    }
    // Read before the defaults, or changed while the copy was read: the read
    // is the ledger as it was, so it becomes the base the changes since are
    // taken in from. The pass runs only on lists brought up to date (it would
    // queue a second occurrence deciding on old ones).
    auto base = std::make_shared<LedgerSnapshot>(std::move(read.snapshot));
    base->version = builtAt.version;
    base->rowChangesEnd = builtAt.rowChangesEnd;
    latest_ = std::move(base);
    latestComplete_ = false;
    if (waiting_.empty()) return;
    if (catchUp())
        answerWaiters();
    else
        startBuild(/*forViews=*/true);
}

void SnapshotSource::answerWaiters() {
    // Callers may ask again from inside their callback.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& ready : waiting) ready(latest_);
}

void SnapshotSource::runRecurringPass(LedgerSnapshot& snapshot, const RecurringPassInput& input) {
    if (input.activeRules.empty()) return;
    LedgerDatabase& db = deps_.db;
    const std::int64_t at = deps_.clock.nowMs();
    auto pending = input.rulesWithPending;
    const auto markEnded = [&](const std::string& ruleId) {
        if (!snapshot.recurringRules) return;
        if (auto i = snapshot.recurringRules->indexWhere([&](const RecurringRule& r) { return r.id == ruleId; }))
            snapshot.recurringRules->mutableAt(*i).isActive = false;
    };
    try {
        for (const auto& rule : input.activeRules) {
            if (ruleHasEnded(rule, rule.totalOccurrences, rule.nextDate)) {
                db.runStatement(kDeactivateRule, {rule.id});
                markEnded(rule.id);
                continue;
            }
            if (pending.contains(rule.id) || rule.nextDate.empty()) continue;
            const ColumnValues row = transactionToRow(pendingOccurrence(rule, rule.nextDate, keys_), at);
            const std::int64_t rowid = insertRow(db, "transactions", row);
            // Listed as a load would read the new row: last, in row order.
            if (snapshot.transactions && snapshot.transactionRows) {
                snapshot.transactions->pushBack(transactionFromRow(toRow(row), at));
                auto rows = *snapshot.transactionRows;
                rows.push_back(rowid);
                snapshot.transactionRows = std::make_shared<const std::vector<std::int64_t>>(std::move(rows));
            }
            pending.insert(rule.id);
        }
    } catch (const std::exception& e) {
        deps_.logger.error("processRecurringRules error", e.what());
    }
}

} // namespace quavel::ledger
