#pragma once
// A store view: one screen's or dialog's view of the ledger as records, and
// every change made to it. A change goes to the view's list first (so the
// screen shows it at once) and then to the ledger; a failing write is logged
// and never reported, and the list keeps the change until the next load.
// Another view sees a change at its next load.
//
// Views share the records they loaded (snapshot_source.hpp): a view's own
// change copies only the part of a list it touches. A view loads once when it
// is made (when a ledger is open) and again every time a ledger is created or
// opened, for as long as it lives. A load may finish later, when the ledger's
// records must be read again; until then the view shows what it had.
#include "ledger/db/database.hpp"
#include "ledger/store/keys.hpp"
#include "ledger/store/ledger_snapshot.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "ledger/store/snapshot_source.hpp"
#include "ledger/store/store_deps.hpp"
#include "platform/event_loop.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {

class StoreView {
public:
    explicit StoreView(SnapshotSource& source);
    ~StoreView();
    StoreView(const StoreView&) = delete;
    StoreView& operator=(const StoreView&) = delete;

    // --- Lists (row order; new transactions and rules at the front) ----------
    const SharedList<Wallet>& wallets() const { return wallets_; }
    const SharedList<Transaction>& transactions() const { return transactions_; }
    const SharedList<Category>& categories() const { return categories_; }
    const SharedList<Budget>& budgets() const { return budgets_; }
    const SharedList<Goal>& goals() const { return goals_; }
    const SharedList<AssociatedTitle>& assocTitles() const { return assocTitles_; }
    const SharedList<RecurringRule>& recurringRules() const { return recurringRules_; }

    // --- Loading ---------------------------------------------------------------
    using Done = std::function<void()>;
    // Takes in the ledger as it is now: every list, read in the loaders'
    // order, after the recurring pass. `done` runs once the lists are in
    // (at once when the shared records are up to date). Without a ledger the
    // lists stay as they are.
    void refresh(Done done = {});
    // refresh, then the load listener, if any.
    void load(Done done = {});
    // True while a load has not finished.
    bool loading() const { return pendingLoads_ > 0; }
    // Runs `fn` once no load is in progress: at once when none is.
    void whenLoaded(Done fn);
    // Told after every load, e.g. to let the page know the lists changed.
    void setLoadListener(std::function<void()> listener) { loadListener_ = std::move(listener); }
    // Grows with every load and every change of the transactions list made
    // through this view: a screen that keeps figures worked out from the list
    // compares it to know they still hold.
    std::uint64_t transactionsRevision() const { return transactionsRevision_; }

    // --- Queries ---------------------------------------------------------------
    std::optional<std::string> getCategoryForTitle(std::string_view title) const;
    double getWalletBalance(std::string_view walletId) const;
    // getWalletBalance of every listed wallet, in one pass over the transactions.
    std::vector<double> getWalletBalances() const;
    double getBudgetSpent(const Budget& budget) const;

    // --- Changes -----------------------------------------------------------------
    // The id of a draft is ignored: the view gives every new record its key.
    std::string addWallet(Wallet draft);
    void updateWallet(std::string_view id, const std::function<void(Wallet&)>& change);
    void deleteWallet(std::string_view id);

    std::string addTransaction(Transaction draft);
    void updateTransaction(std::string_view id, const std::function<void(Transaction&)>& change);
    void deleteTransaction(std::string_view id);

    std::string addCategory(Category draft);
    void updateCategory(std::string_view id, const std::function<void(Category&)>& change);
    void deleteCategory(std::string_view id);

    std::string addBudget(Budget draft);
    void updateBudget(std::string_view id, const std::function<void(Budget&)>& change);
    void deleteBudget(std::string_view id);

    std::string addGoal(Goal draft);
    // Books a paid deposit to the goal; nothing when the goal is not listed.
    void addGoalProgress(std::string_view goalId, double amount);
    void deleteGoal(std::string_view id);

    // --- Recurring payments --------------------------------------------------------
    std::string addRecurringRule(RecurringRule draft);
    void cancelRecurringRule(std::string_view ruleId, bool removePending = true);
    void markPendingAsPaid(std::string_view transactionId);
    void skipPendingOccurrence(std::string_view transactionId);

    // Keeps the first ledger write that failed while it lives, for a caller
    // that must tell the user (the entry form's save); the view itself only
    // logs. Title rule writes are best effort and never count. While watched,
    // a transaction or rule whose insert failed is taken off the list again:
    // the caller reports the failure and may try once more, which must not
    // list it twice. One watch at a time per view.
    class FailedWriteWatch {
    public:
        explicit FailedWriteWatch(StoreView& view);
        ~FailedWriteWatch();
        FailedWriteWatch(const FailedWriteWatch&) = delete;
        FailedWriteWatch& operator=(const FailedWriteWatch&) = delete;
        // The failure's own message; none while every write succeeded.
        const std::optional<std::string>& failure() const { return failure_; }

    private:
        friend class StoreView;
        StoreView& view_;
        std::optional<std::string> failure_;
    };

private:
    void startLoad(bool notify, Done done);
    void adopt(const LedgerSnapshot& snapshot);
    void finishLoad(bool notify, Done done);
    // Runs one write; a failure is logged as "<operation> error", or as the bare
    // error when `operation` is null. True on success.
    bool write(const char* operation, const std::function<void()>& statement);

    void learnTitle(const std::string& title, const std::string& categoryId);
    void adjustGoal(const Transaction& t, double sign);
    void advanceRule(const std::string& ruleId, const std::string& fromDate);
    std::int64_t now() const;

    SnapshotSource& source_;
    LedgerDatabase& db_;
    const platform::Clock& clock_;
    platform::Logger& logger_;
    SaveRequester& saver_;
    KeyIssuer& keys_;

    SharedList<Wallet> wallets_;
    SharedList<Transaction> transactions_;
    SharedList<Category> categories_;
    SharedList<Budget> budgets_;
    SharedList<Goal> goals_;
    SharedList<AssociatedTitle> assocTitles_;
    SharedList<RecurringRule> recurringRules_;

    std::function<void()> loadListener_;
    FailedWriteWatch* failedWrites_ = nullptr;
    int pendingLoads_ = 0;
    std::uint64_t transactionsRevision_ = 0;
    std::vector<Done> whenLoaded_;
    ScopedSubscription openSubscription_;
    platform::LifeToken life_;
};

} // namespace quavel::ledger
