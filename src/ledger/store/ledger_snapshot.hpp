#pragma once
// The ledger's records as one load reads them: every list a store view shows,
// shared by every view that loaded the same state of the ledger. Immutable
// once handed to views; a view's own changes copy what they touch
// (shared_list.hpp).
#include "ledger/db/database.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quavel::platform {
class Logger;
}

namespace quavel::ledger {

class LedgerCopy;

struct LedgerSnapshot {
    // The ledger state the lists show, and the row-change position it holds
    // everything up to.
    LedgerVersion version;
    std::uint64_t rowChangesEnd = 0;
    // A list is absent when reading it failed (logged under the loader's
    // name): a view then keeps the list it had.
    std::optional<SharedList<Wallet>> wallets;
    std::optional<SharedList<Category>> categories;
    std::optional<SharedList<Transaction>> transactions;
    std::optional<SharedList<Budget>> budgets;
    std::optional<SharedList<Goal>> goals;
    std::optional<SharedList<AssociatedTitle>> assocTitles;
    std::optional<SharedList<RecurringRule>> recurringRules;
    // The row number of each listed transaction, in list order (ascending):
    // how row changes find their record. Present with `transactions`.
    std::shared_ptr<const std::vector<std::int64_t>> transactionRows;
};

// A deposit to a goal moves money out of a wallet: expenses count positive,
// incomes negative, pending transactions not at all.
double goalContribution(const Transaction& t);

// What the recurring pass decides from: the rules stored as active, in row
// order, and the rules that already have a pending occurrence.
struct RecurringPassInput {
    std::vector<RecurringRule> activeRules;
    std::set<std::string, std::less<>> rulesWithPending;
};

struct SnapshotRead {
    LedgerSnapshot snapshot;
    // Absent when it could not be read (logged).
    std::optional<RecurringPassInput> recurring;
};

// Reads every list from a copy of the ledger, in the loaders' order, with
// goal amounts summed from their paid deposits. Safe on a worker thread: it
// touches only `copy` and `logger` (which must be thread-safe).
SnapshotRead readLedgerSnapshot(const LedgerCopy& copy, std::int64_t nowMs, platform::Logger& logger);

// `base` brought up to the open ledger by taking in only the rows written
// since it (LedgerDatabase::rowChangesSince): changed small lists are read
// again whole, changed transactions row by row. None when the changes are
// not all known or too many to be worth it; then read everything.
std::optional<SnapshotRead> patchLedgerSnapshot(const LedgerSnapshot& base, const LedgerDatabase& db,
                                                std::int64_t nowMs, platform::Logger& logger);

} // namespace quavel::ledger
