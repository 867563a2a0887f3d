/*
 * Builds the in-memory snapshot of the ledger's lists, either whole from a copy of the ledger or
 * by updating an earlier snapshot with the rows written since it. Both paths read through a
 * RowSource, a callable that runs a query and visits each row, so the same small-list readers
 * serve a copy and the open database. Transactions are read before goals and the recurring-pass
 * input, which are both derived from them. Each list is loaded under its own catch, so a failed
 * read leaves only that list absent. Transactions are kept beside their rowids in matching
 * positions, so a changed row can be found by binary search.
 */
#include "ledger/store/ledger_snapshot.hpp"

#include "ledger/db/ledger_copy.hpp"
#include "ledger/store/row_mapping.hpp"
#include "platform/logger.hpp"
#include "platform/thread_priority.hpp"

#include <algorithm>
#include <future>
#include <string>
#include <unordered_map>

namespace quavel::ledger {

namespace {

// Rows of a query, from the ledger or a copy of it.
using RowVisitor = std::function<void(const Row&)>;
using RowSource = std::function<void(std::string_view sql, const RowVisitor& visit)>;

// The lambda keeps a reference to `copy`, so the source must not be used after the copy is gone.
RowSource rowsOf(const LedgerCopy& copy) {
    return [&copy](std::string_view sql, const RowVisitor& visit) { copy.forEachRow(sql, visit); };
}

// Reads the open database with an empty parameter list; patchLedgerSnapshot uses this source.
RowSource rowsOf(const LedgerDatabase& db) {
    return [&db](std::string_view sql, const RowVisitor& visit) { db.forEachRow(sql, {}, visit); };
}

// Runs one loader; a failure is logged under its name and leaves the list out.
template <typename List, typename Load>
std::optional<List> loadList(platform::Logger& logger, const char* name, Load load) {
    // Any std::exception from the query or the row mapping is logged under `name` and gives
    // nullopt, so the snapshot field stays absent instead of holding a partial list.
    try {
        return List(load());
    } catch (const std::exception& e) {
        logger.error(name, e.what());
        return std::nullopt;
    }
}

template <typename Record, typename Map>
std::vector<Record> mapRows(const RowSource& rows, const char* sql, Map map) {
    std::vector<Record> list;
    // Records are appended in the order the query returns the rows.
    rows(sql, [&](const Row& r) { list.push_back(map(r)); });
    return list;
}

// The small lists, each read whole. A table listed in `only` (when given)
// is read; the others are left out.
struct SmallList {
    // Compared with the changed table names in patchLedgerSnapshot to decide whether this list is
    // read again.
    const char* table;
    // A plain function pointer, so captureless lambdas can sit in constexpr tables; lists that do
    // not depend on the time ignore `nowMs`.
    void (*read)(LedgerSnapshot&, const RowSource&, std::int64_t nowMs, platform::Logger&);
};

constexpr SmallList kWalletsList{"wallets", [](LedgerSnapshot& s, const RowSource& rows, std::int64_t,
                                               platform::Logger& log) {
    s.wallets = loadList<SharedList<Wallet>>(log, "syncWallets", [&] {
        return mapRows<Wallet>(rows, "SELECT * FROM wallets", walletFromRow);
    });
}};
constexpr SmallList kCategoriesList{"categories", [](LedgerSnapshot& s, const RowSource& rows, std::int64_t,
                                                     platform::Logger& log) {
    s.categories = loadList<SharedList<Category>>(log, "syncCategories", [&] {
        return mapRows<Category>(rows, "SELECT * FROM categories", categoryFromRow);
    });
}};
constexpr SmallList kBudgetsList{"budgets", [](LedgerSnapshot& s, const RowSource& rows, std::int64_t nowMs,
                                               platform::Logger& log) {
    s.budgets = loadList<SharedList<Budget>>(log, "syncBudgets", [&] {
        return mapRows<Budget>(rows, "SELECT * FROM budgets", [&](const Row& r) { return budgetFromRow(r, nowMs); });
    });
}};
constexpr SmallList kAssocTitlesList{"associated_titles", [](LedgerSnapshot& s, const RowSource& rows, std::int64_t,
                                                             platform::Logger& log) {
    s.assocTitles = loadList<SharedList<AssociatedTitle>>(log, "syncAssocTitles", [&] {
        return mapRows<AssociatedTitle>(rows, "SELECT * FROM associated_titles", associatedTitleFromRow);
    });
}};
constexpr SmallList kRecurringRulesList{"recurring_rules", [](LedgerSnapshot& s, const RowSource& rows,
                                                              std::int64_t nowMs, platform::Logger& log) {
    s.recurringRules = loadList<SharedList<RecurringRule>>(log, "syncRecurringRules", [&] {
        return mapRows<RecurringRule>(rows, "SELECT * FROM recurring_rules",
                                      [&](const Row& r) { return recurringRuleFromRow(r, nowMs); });
    });
}};

// currentAmount is added onto whatever goalFromRow gives. Example: goal g1 has a paid expense of
// 50 and a paid income of 20 pointing at it, so it gains 50 - 20 = 30. When the transactions list
// is absent, no sums are added.
void readGoals(LedgerSnapshot& s, const RowSource& rows, platform::Logger& log) {
    s.goals = loadList<SharedList<Goal>>(log, "syncGoals", [&] {
        auto goals = mapRows<Goal>(rows, "SELECT * FROM objectives", goalFromRow);
        if (s.transactions) {
            // Keys are views into the goals' ids, which stay valid because `goals` is not resized
            // afterwards; with duplicate ids, emplace keeps the first index.
            std::unordered_map<std::string_view, std::size_t> byId;
            for (std::size_t i = 0; i < goals.size(); ++i) byId.emplace(goals[i].id, i);
            for (const auto& t : *s.transactions) {
                if (!t.objectiveFk || !t.paid) continue;
                if (auto it = byId.find(t.objectiveFk->view()); it != byId.end())
                    goals[it->second].currentAmount += goalContribution(t);
            }
        }
        return goals;
    });
}

// The transactions with their row numbers, as one range of rows reads them.
struct TransactionsPart {
    SharedList<Transaction>::Builder list;
    std::vector<std::int64_t> rows;
    void append(TransactionsPart&& later) {
        list.append(std::move(later.list));
        rows.insert(rows.end(), later.rows.begin(), later.rows.end());
    }
};

// rowid is selected first as row_number, because readTransactionRange takes each row's number from
// its first value.
std::string transactionsQuery(const std::string& where) {
    return std::string("SELECT rowid AS row_number, ") + TransactionReader::columnList() + " FROM transactions" + where;
}

TransactionsPart readTransactionRange(const RowSource& rows, std::int64_t nowMs, const std::string& where) {
    TransactionReader reader(nowMs);
    TransactionsPart part;
    rows(transactionsQuery(where), [&](const Row& r) {
        // `list` and `rows` grow together, so the same index addresses a record and its rowid.
        part.list.push(reader.read(r));
        part.rows.push_back(r.values().front().integer());
    });
    return part;
}

void setTransactions(LedgerSnapshot& s, TransactionsPart&& all) {
    s.transactions = std::move(all.list).finish();
    s.transactionRows = std::make_shared<const std::vector<std::int64_t>>(std::move(all.rows));
}

// Ten years of transactions take most of a load: large ledgers are read in
// two halves by row number on two threads, joined in row order.
void readTransactions(LedgerSnapshot& s, const LedgerCopy& copy, std::int64_t nowMs) {
    // The split depends on the span of rowids, not on the row count. Example: first = 1 and last =
    // 30001 gives a span of 30000, which is at least 20000, so middle = 1 + 15000 = 15001.
    constexpr std::int64_t kSplitFrom = 20'000;
    const auto bounds = copy.queryAll("SELECT min(rowid) AS first, max(rowid) AS last FROM transactions");
    const SqlValue& first = bounds.at(0)["first"];
    const SqlValue& last = bounds.at(0)["last"];
    // An empty table gives null min and max, which are not integers, so it is read in one pass.
    const bool large = first.isInteger() && last.isInteger() && last.integer() - first.integer() >= kSplitFrom;
    if (!large) return setTransactions(s, readTransactionRange(rowsOf(copy), nowMs, ""));
    const std::string middle = std::to_string(first.integer() + (last.integer() - first.integer()) / 2);
    // The second thread gets its own copy from another(), and captures it by value together with
    // nowMs and middle.
    auto later = std::async(std::launch::async, [second = copy.another(), nowMs, middle] {
        platform::runCallingThreadInBackground();
        return readTransactionRange(rowsOf(second), nowMs, " WHERE rowid > " + middle);
    });
    TransactionsPart all = readTransactionRange(rowsOf(copy), nowMs, " WHERE rowid <= " + middle);
    // get() waits for the upper half and rethrows any exception from that thread. Appending it
    // after the lower half keeps row order. If the lower read throws instead, the future's
    // destructor still waits for the thread to finish.
    all.append(later.get());
    setTransactions(s, std::move(all));
}

std::optional<RecurringPassInput> recurringPassInput(const LedgerSnapshot& s, const RowSource& rows,
                                                     std::int64_t nowMs, platform::Logger& logger) {
    try {
        // Thrown into its own catch, so a missing transactions list is logged under the same label
        // and gives no input.
        if (!s.transactions) throw std::runtime_error("the transactions could not be read");
        RecurringPassInput input;
        input.activeRules = mapRows<RecurringRule>(rows, "SELECT * FROM recurring_rules WHERE is_active = 1",
                                                   [&](const Row& r) { return recurringRuleFromRow(r, nowMs); });
        // Collects the ids of rules that already have an unpaid occurrence.
        for (const auto& t : *s.transactions)
            if (t.recurringFk && !t.paid) input.rulesWithPending.insert(t.recurringFk->str());
        return input;
    } catch (const std::exception& e) {
        logger.error("processRecurringRules error", e.what());
        return std::nullopt;
    }
}

// Takes in the written transaction rows, in the order they were written:
// each inserted or updated row as it reads now, each deleted row gone.
void patchTransactions(LedgerSnapshot& s, const std::vector<std::int64_t>& written, const std::vector<bool>& removed,
                       const LedgerDatabase& db, std::int64_t nowMs) {
    auto list = *s.transactions;
    auto rows = *s.transactionRows;
    TransactionReader reader(nowMs);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::int64_t rowid = written[i];
        // lower_bound assumes `rows` is ascending. The found position is both where the record
        // sits, if listed, and where a new one must go to keep that order.
        const auto at = std::lower_bound(rows.begin(), rows.end(), rowid);
        const auto index = static_cast<std::size_t>(at - rows.begin());
        const bool listed = at != rows.end() && *at == rowid;
        std::optional<Transaction> now;
        // A deleted row is not queried. A written row that no longer exists also reads nothing, so
        // it is dropped too. Example: rowid 7 inserted and then deleted gives two entries, and
        // neither leaves it listed.
        if (!removed[i])
            db.forEachRow(transactionsQuery(" WHERE rowid = ?"), {rowid},
                          [&](const Row& r) { now = reader.read(r); });
        if (!now) {
            if (listed) {
                list.eraseAt(index);
                rows.erase(at);
            }
        } else if (listed) {
            list.mutableAt(index) = std::move(*now);
        } else {
            // Inserting at the lower_bound position keeps both vectors ascending and aligned.
            list.insertAt(index, std::move(*now));
            rows.insert(at, rowid);
        }
    }
    s.transactions = std::move(list);
    s.transactionRows = std::make_shared<const std::vector<std::int64_t>>(std::move(rows));
}

} // namespace

// Example: a paid expense of 40 gives +40, a paid income of 40 gives -40, and any unpaid one gives
// 0.
double goalContribution(const Transaction& t) {
    if (!t.paid) return 0;
    return t.type == EntryType::Expense ? t.amount : -t.amount;
}

// The order matters: goals and the recurring input use the transactions read just before them. If
// transactions fail, goals get no sums and the recurring input is absent.
SnapshotRead readLedgerSnapshot(const LedgerCopy& copy, std::int64_t nowMs, platform::Logger& logger) {
    SnapshotRead read;
    LedgerSnapshot& s = read.snapshot;
    const RowSource rows = rowsOf(copy);
    kWalletsList.read(s, rows, nowMs, logger);
    kCategoriesList.read(s, rows, nowMs, logger);
    try {
        readTransactions(s, copy, nowMs);
    } catch (const std::exception& e) {
        logger.error("syncTransactions", e.what());
    }
    kBudgetsList.read(s, rows, nowMs, logger);
    readGoals(s, rows, logger);
    kAssocTitlesList.read(s, rows, nowMs, logger);
    kRecurringRulesList.read(s, rows, nowMs, logger);
    read.recurring = recurringPassInput(s, rows, nowMs, logger);
    return read;
}

std::optional<SnapshotRead> patchLedgerSnapshot(const LedgerSnapshot& base, const LedgerDatabase& db,
                                                std::int64_t nowMs, platform::Logger& logger) {
    // Past this many rows, reading everything off the interface thread wins.
    constexpr std::size_t kMostRows = 2000;
    // A snapshot from another generation, or one without transactions and their rowids, cannot be
    // patched.
    if (base.version.generation != db.version().generation || !base.transactions || !base.transactionRows)
        return std::nullopt;
    const auto changes = db.rowChangesSince(base.rowChangesEnd);
    // No change list, or more than kMostRows changes, makes the caller read everything.
    if (!changes || changes->size() > kMostRows) return std::nullopt;

    std::vector<std::int64_t> written;
    std::vector<bool> removed;
    std::vector<std::string> tables;
    // Transaction changes are kept in the order they were written; other tables are only recorded
    // once by name.
    for (const auto& c : *changes) {
        if (c.table == "transactions") {
            written.push_back(c.rowid);
            removed.push_back(c.kind == RowChange::Kind::Delete);
        } else if (std::find(tables.begin(), tables.end(), c.table) == tables.end()) {
            tables.push_back(c.table);
        }
    }
    const auto changed = [&](const char* table) { return std::find(tables.begin(), tables.end(), table) != tables.end(); };

    SnapshotRead read;
    LedgerSnapshot& s = read.snapshot;
    // The result starts as a full copy of `base`, and only the changed parts are replaced.
    s = base;
    const RowSource rows = rowsOf(db);
    try {
        if (!written.empty()) patchTransactions(s, written, removed, db, nowMs);
    } catch (const std::exception& e) {
        // A row that cannot be read now is read with everything else.
        logger.warning("[store] Could not take in the changed transactions", e.what());
        // nullopt sends the caller back to a full read.
        return std::nullopt;
    }
    for (const SmallList* list : {&kWalletsList, &kCategoriesList, &kBudgetsList, &kAssocTitlesList,
                                  &kRecurringRulesList})
        if (changed(list->table)) list->read(s, rows, nowMs, logger);
    // Goal amounts follow their deposits: read again when either changed.
    if (changed("objectives") || !written.empty()) readGoals(s, rows, logger);
    read.recurring = recurringPassInput(s, rows, nowMs, logger);
    return read;
}

} // namespace quavel::ledger
