/*
 * Implements StoreView: seven record lists held in memory, filled from shared snapshots that the
 * SnapshotSource hands out, and changed first in the list and then in the ledger's rows. Loads are
 * counted in pendingLoads_. finishLoad runs the load listener, then the caller's `done`, then,
 * once no load remains, the queued whenLoaded callbacks. It checks the life token after each of
 * these, since any of them may destroy the view. Every ledger write goes through write(), which
 * logs a failure and hands the first one to an active FailedWriteWatch. Changes to transactions
 * bump transactionsRevision_ and ask the saver to flush after a write that succeeded.
 */
#include "ledger/store/store_view.hpp"

#include "ledger/store/budget_spending.hpp"
#include "ledger/store/dates.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/text.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"

#include <algorithm>
#include <cassert>

namespace quavel::ledger {

namespace {

template <typename Record>
std::optional<std::size_t> indexOf(const SharedList<Record>& list, std::string_view id) {
    return list.indexWhere([&](const Record& r) { return r.id == id; });
}

// Lays `change` over a copy of the listed record with `id` and keeps the id;
// the changed record, or none when `id` is not listed.
template <typename Record>
std::optional<Record> changeListed(SharedList<Record>& list, std::string_view id,
                                   const std::function<void(Record&)>& change) {
    const auto index = indexOf(list, id);
    if (!index) return std::nullopt;
    Record merged = list[*index];
    change(merged);
    merged.id = list[*index].id;
    list.mutableAt(*index) = merged;
    return merged;
}

} // namespace

// The lists start with the default wallet and categories, so a view made with no ledger open is
// not empty. The load here runs before any load listener is set, so it is never reported, and
// every later database open reloads through the subscription.
StoreView::StoreView(SnapshotSource& source)
    : source_(source), db_(source.deps().db), clock_(source.deps().clock), logger_(source.deps().logger),
      saver_(source.deps().saver), keys_(source.keys()), wallets_{defaultWallet()}, categories_(defaultCategories()) {
    if (db_.isDatabaseOpen()) load();
    openSubscription_ = ScopedSubscription(db_.onDatabaseOpened([this] { load(); }));
}

StoreView::~StoreView() = default;

std::int64_t StoreView::now() const { return clock_.nowMs(); }

// --- Loading -------------------------------------------------------------------

StoreView::FailedWriteWatch::FailedWriteWatch(StoreView& view) : view_(view) {
    // Only one watch per view: a second one would overwrite the pointer and the first would clear
    // it early.
    assert(view_.failedWrites_ == nullptr);
    view_.failedWrites_ = this;
}

StoreView::FailedWriteWatch::~FailedWriteWatch() { view_.failedWrites_ = nullptr; }

bool StoreView::write(const char* operation, const std::function<void()>& statement) {
    try {
        statement();
        return true;
    } catch (const std::exception& e) {
        // Only the first failure is kept; later ones are still logged.
        if (failedWrites_ && !failedWrites_->failure_) failedWrites_->failure_ = e.what();
        if (operation)
            logger_.error(std::string(operation) + " error", e.what());
        else
            logger_.error(e.what());
        return false;
    }
}

// Unlike load, a refresh never calls the load listener.
void StoreView::refresh(Done done) { startLoad(false, std::move(done)); }

void StoreView::load(Done done) { startLoad(true, std::move(done)); }

void StoreView::startLoad(bool notify, Done done) {
    // Counted before the request, because the source may call back at once; finishLoad's decrement
    // then still balances this increment.
    ++pendingLoads_;
    // Every snapshot handed out holds the ledger as it is at that moment,
    // this view's own writes included; a write that failed is dropped, as any
    // load drops it.
    source_.request([this, watch = life_.watch(), notify, done = std::move(done)](
                        const SnapshotSource::Snapshot& snapshot) mutable {
        // The view was destroyed while the snapshot was pending, so no member may be touched.
        if (watch.expired()) return;
        // A null snapshot (no ledger) keeps the current lists, but finishLoad still runs so `done`
        // and waiters are released.
        if (snapshot) adopt(*snapshot);
        finishLoad(notify, std::move(done));
    });
}

void StoreView::adopt(const LedgerSnapshot& s) {
    // Bumped even when the snapshot carries no transactions list, so screens recompute after every
    // load.
    ++transactionsRevision_;
    if (s.wallets) wallets_ = *s.wallets;
    if (s.categories) categories_ = *s.categories;
    if (s.transactions) transactions_ = *s.transactions;
    if (s.budgets) budgets_ = *s.budgets;
    if (s.goals) goals_ = *s.goals;
    if (s.assocTitles) assocTitles_ = *s.assocTitles;
    if (s.recurringRules) recurringRules_ = *s.recurringRules;
}

void StoreView::finishLoad(bool notify, Done done) {
    const auto watch = life_.watch();
    --pendingLoads_;
    // Each callback may close this view.
    if (notify && loadListener_) loadListener_();
    if (watch.expired()) return;
    if (done) done();
    // Waiters run only after the last outstanding load. For example, with two loads started, the
    // first to finish leaves pendingLoads_ at 1 and the queue waits.
    if (watch.expired() || pendingLoads_ > 0) return;
    // Taken out of the member before running, so a callback that queues another waiter adds to a
    // fresh list rather than the one being walked.
    auto waiting = std::move(whenLoaded_);
    whenLoaded_.clear();
    for (auto& fn : waiting) {
        fn();
        // A callback closed the view; the remaining waiters are dropped with it.
        if (watch.expired()) return;
    }
}

void StoreView::whenLoaded(Done fn) {
    if (pendingLoads_ == 0)
        fn();
    else
        whenLoaded_.push_back(std::move(fn));
}

// --- Queries ---------------------------------------------------------------------

std::optional<std::string> StoreView::getCategoryForTitle(std::string_view title) const {
    // Rules are tried in list order and the first match wins. Exact rules compare
    // case-sensitively, and the others compare lower-cased, with the title lowered once and only
    // when needed. For example, "Coffee" misses an exact rule "coffee" but matches a non-exact
    // rule "COFFEE".
    std::optional<std::string> lowered;
    for (const auto& rule : assocTitles_) {
        if (rule.isExactMatch) {
            if (rule.title == title) return rule.categoryId;
            continue;
        }
        if (!lowered) lowered = toLowerCase(title);
        if (toLowerCase(rule.title) == *lowered) return rule.categoryId;
    }
    return std::nullopt;
}

// Only paid transactions count: income adds and every other type subtracts. For example, paid
// income 100, paid expense 30 and unpaid expense 20 give 70.
double StoreView::getWalletBalance(std::string_view walletId) const {
    double sum = 0;
    for (const auto& t : transactions_) {
        if (!t.paid || t.walletId != walletId) continue;
        sum += t.type == EntryType::Income ? t.amount : -t.amount;
    }
    return sum;
}

std::vector<double> StoreView::getWalletBalances() const {
    // Sums line up with the wallets_ order; the list is copied once to a vector for indexed
    // access.
    std::vector<double> sums(wallets_.size(), 0.0);
    const auto wallets = wallets_.toVector();
    for (const auto& t : transactions_) {
        if (!t.paid) continue;
        for (std::size_t i = 0; i < wallets.size(); ++i) {
            if (wallets[i].id != t.walletId) continue;
            sums[i] += t.type == EntryType::Income ? t.amount : -t.amount;
        }
    }
    return sums;
}

double StoreView::getBudgetSpent(const Budget& budget) const {
    // Only paid expenses count, so income never lowers a budget's spending; countsTowardBudget
    // decides by wallet and category.
    double sum = 0;
    for (const auto& t : transactions_) {
        if (t.type != EntryType::Expense || !t.paid) continue;
        if (countsTowardBudget(budget, t.walletId, t.categoryId)) sum += t.amount;
    }
    return sum;
}

// --- Wallets -----------------------------------------------------------------------

std::string StoreView::addWallet(Wallet draft) {
    draft.id = keys_.issue("wallets", "wallet_pk", [](std::int64_t n) { return std::to_string(n); });
    wallets_.pushBack(draft);
    // A failed insert leaves the wallet listed; its id is returned either way.
    write("addWallet", [&] { insertRow(db_, "wallets", walletToRow(draft)); });
    return draft.id;
}

void StoreView::updateWallet(std::string_view id, const std::function<void(Wallet&)>& change) {
    const auto merged = changeListed(wallets_, id, change);
    // An id that is not listed writes nothing.
    if (!merged) return;
    write("updateWallet", [&] { updateRow(db_, "wallets", "wallet_pk", merged->id, walletToRow(*merged)); });
}

void StoreView::deleteWallet(std::string_view id) {
    // Copied so the key stays valid whatever `id` points into while the list erases. The row
    // delete is issued even when nothing was listed, and transactions in the wallet are left as
    // they are.
    const std::string key(id);
    wallets_.eraseWhere([&](const Wallet& w) { return w.id == key; });
    write("deleteWallet", [&] { deleteRow(db_, "wallets", "wallet_pk", key); });
}

// --- Transactions ------------------------------------------------------------------

void StoreView::learnTitle(const std::string& title, const std::string& categoryId) {
    // Nothing is learned for an empty category or a blank title.
    if (categoryId.empty() || isBlank(title)) return;
    const std::string lowered = toLowerCase(title);
    // Matching here ignores case whatever the rule's isExactMatch says, so a title re-learned in
    // other letter case updates its existing rule.
    const auto index =
        assocTitles_.indexWhere([&](const AssociatedTitle& a) { return toLowerCase(a.title) == lowered; });
    // Title rule writes are best effort: a failure here is not worth a log line.
    try {
        if (index) {
            // Same category already: no write.
            if (assocTitles_[*index].categoryId == categoryId) return;
            AssociatedTitle& rule = assocTitles_.mutableAt(*index);
            rule.categoryId = categoryId;
            updateRow(db_, "associated_titles", "associated_title_pk", rule.id, associatedTitleToRow(rule));
            return;
        }
        AssociatedTitle rule;
        rule.id = keys_.issue("associated_titles", "associated_title_pk",
                              [](std::int64_t n) { return std::to_string(n) + "a"; });
        rule.title = title;
        rule.categoryId = categoryId;
        // The new rule's order is the list length before it is added, so orders 0..n-1 become
        // 0..n.
        rule.order = static_cast<int>(assocTitles_.size());
        assocTitles_.pushBack(rule);
        insertRow(db_, "associated_titles", associatedTitleToRow(rule));
    } catch (const std::exception&) {
    }
}

void StoreView::adjustGoal(const Transaction& t, double sign) {
    // Only paid transactions linked to a listed goal move its amount. A sign of +1 adds
    // goalContribution and -1 takes it back, so add and delete cancel out.
    if (!t.objectiveFk || !t.paid) return;
    if (const auto index = indexOf(goals_, t.objectiveFk->view()))
        goals_.mutableAt(*index).currentAmount += sign * goalContribution(t);
}

std::string StoreView::addTransaction(Transaction draft) {
    draft.id = keys_.issue("transactions", "transaction_pk",
                           [this](std::int64_t n) { return std::to_string(n) + keys_.rand4(); });
    // Newest first.
    transactions_.pushFront(draft);
    ++transactionsRevision_;
    // The title rule is learned before the insert and stays learned even when the insert fails.
    learnTitle(draft.title.str(), draft.categoryId.str());
    adjustGoal(draft, +1);
    if (write("addTransaction", [&] { insertRow(db_, "transactions", transactionToRow(draft, now())); })) {
        saver_.flushSave();
    } else if (failedWrites_) {
        adjustGoal(draft, -1);
        transactions_.eraseAt(0);
    }
    return draft.id;
}

void StoreView::updateTransaction(std::string_view id, const std::function<void(Transaction&)>& change) {
    const auto merged = changeListed(transactions_, id, change);
    if (!merged) return;
    // Goal amounts are not re-adjusted here.
    ++transactionsRevision_;
    if (write("updateTransaction",
              [&] { updateRow(db_, "transactions", "transaction_pk", merged->id, transactionToRow(*merged, now())); }))
        saver_.flushSave();
}

void StoreView::deleteTransaction(std::string_view id) {
    const std::string key(id);
    if (const auto index = indexOf(transactions_, key)) {
        // The goal is adjusted before the erase, while the record is still there to read.
        adjustGoal(transactions_[*index], -1);
        transactions_.eraseAt(*index);
        ++transactionsRevision_;
    }
    // The row delete and flush run even when the id was not listed.
    if (write("deleteTransaction", [&] { deleteRow(db_, "transactions", "transaction_pk", key); })) saver_.flushSave();
}

// --- Categories ----------------------------------------------------------------------

std::string StoreView::addCategory(Category draft) {
    draft.id = keys_.issue("categories", "category_pk", [](std::int64_t n) { return std::to_string(n); });
    categories_.pushBack(draft);
    write("addCategory", [&] { insertRow(db_, "categories", categoryToRow(draft)); });
    return draft.id;
}

void StoreView::updateCategory(std::string_view id, const std::function<void(Category&)>& change) {
    const auto merged = changeListed(categories_, id, change);
    if (!merged) return;
    write("updateCategory", [&] { updateRow(db_, "categories", "category_pk", merged->id, categoryToRow(*merged)); });
}

void StoreView::deleteCategory(std::string_view id) {
    const std::string key(id);
    // Rule ids are gathered before the list erase, because the row deletes need them afterwards.
    std::vector<std::string> rules;
    for (const auto& a : assocTitles_)
        if (a.categoryId == key) rules.push_back(a.id);
    assocTitles_.eraseWhere([&](const AssociatedTitle& a) { return a.categoryId == key; });
    for (const auto& ruleId : rules) {
        // Each rule delete is best effort on its own, so one failure does not stop the rest or the
        // category delete.
        try {
            deleteRow(db_, "associated_titles", "associated_title_pk", ruleId);
        } catch (const std::exception&) {
        }
    }
    // Transactions and budgets that name the category are not touched.
    categories_.eraseWhere([&](const Category& c) { return c.id == key; });
    write("deleteCategory", [&] { deleteRow(db_, "categories", "category_pk", key); });
}

// --- Budgets ---------------------------------------------------------------------------

std::string StoreView::addBudget(Budget draft) {
    draft.id = keys_.issue("budgets", "budget_pk", [](std::int64_t n) { return std::to_string(n); });
    budgets_.pushBack(draft);
    write("addBudget", [&] { insertRow(db_, "budgets", budgetToRow(draft)); });
    return draft.id;
}

void StoreView::updateBudget(std::string_view id, const std::function<void(Budget&)>& change) {
    const auto merged = changeListed(budgets_, id, change);
    if (!merged) return;
    write("updateBudget", [&] { updateRow(db_, "budgets", "budget_pk", merged->id, budgetToRow(*merged)); });
}

void StoreView::deleteBudget(std::string_view id) {
    const std::string key(id);
    budgets_.eraseWhere([&](const Budget& b) { return b.id == key; });
    write("deleteBudget", [&] { deleteRow(db_, "budgets", "budget_pk", key); });
}

// --- Goals -------------------------------------------------------------------------------

std::string StoreView::addGoal(Goal draft) {
    draft.id = keys_.issue("objectives", "objective_pk", [](std::int64_t n) { return std::to_string(n); });
    // Progress starts at zero; it grows only through paid transactions linked to the goal.
    draft.currentAmount = 0;
    goals_.pushBack(draft);
    write("addGoal", [&] { insertRow(db_, "objectives", goalToRow(draft)); });
    return draft.id;
}

void StoreView::addGoalProgress(std::string_view goalId, double amount) {
    const auto index = indexOf(goals_, goalId);
    if (!index) return;
    // Copied, because addTransaction changes goals_ through adjustGoal, and a reference into the
    // list could then go stale.
    const Goal goal = goals_[*index];
    const auto at = now();
    Transaction deposit;
    deposit.title = goal.name + " (Deposit)";
    deposit.amount = amount;
    deposit.date = localIsoDateOf(at);
    deposit.time = localTimeOf(at);
    // An expense, so it lowers the wallet's balance while adjustGoal raises the goal. For example,
    // a deposit of 50 from wallet "3" takes 50 off that wallet's balance and adds goalContribution
    // of it to currentAmount.
    deposit.type = EntryType::Expense;
    // A goal with no wallet books to wallet "0".
    deposit.walletId = goal.walletFk.empty() ? "0" : goal.walletFk;
    deposit.objectiveFk = SharedText(goal.id);
    deposit.notes = "Manual deposit to " + goal.name;
    deposit.paid = true;
    addTransaction(std::move(deposit));
}

void StoreView::deleteGoal(std::string_view id) {
    const std::string key(id);
    // Transactions linked to the goal stay listed; adjustGoal then finds no goal and does nothing
    // for them.
    goals_.eraseWhere([&](const Goal& g) { return g.id == key; });
    write("deleteGoal", [&] { deleteRow(db_, "objectives", "objective_pk", key); });
}

} // namespace quavel::ledger
