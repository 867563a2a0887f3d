#pragma once
// A store view: one screen's or dialog's own copy of the ledger as records,
// and every change made to it. A change goes to the view's list first (so the
// screen shows it at once) and then to the ledger; a failing write is logged
// and never reported, and the list keeps the change until the next load.
// Views share nothing: another view sees a change at its next load.
//
// A view loads once when it is made (when a ledger is open) and again every
// time a ledger is created or opened, for as long as it lives.
#include "ledger/db/database.hpp"
#include "ledger/store/keys.hpp"
#include "ledger/store/records.hpp"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {
class Clock;
class Logger;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::ledger {

// Asks the storage layer to save now, without waiting for the save.
class SaveRequester {
public:
    virtual ~SaveRequester() = default;
    virtual void flushSave() = 0;
};

struct StoreDeps {
    LedgerDatabase& db;
    const platform::Clock& clock;
    platform::SecureRandom& random;
    platform::Logger& logger;
    SaveRequester& saver;
};

class StoreView {
public:
    explicit StoreView(const StoreDeps& deps);
    ~StoreView();
    StoreView(const StoreView&) = delete;
    StoreView& operator=(const StoreView&) = delete;

    // --- Lists (row order; new transactions and rules at the front) ----------
    const std::vector<Wallet>& wallets() const { return wallets_; }
    const std::deque<Transaction>& transactions() const { return transactions_; }
    const std::vector<Category>& categories() const { return categories_; }
    const std::vector<Budget>& budgets() const { return budgets_; }
    const std::vector<Goal>& goals() const { return goals_; }
    const std::vector<AssociatedTitle>& assocTitles() const { return assocTitles_; }
    const std::deque<RecurringRule>& recurringRules() const { return recurringRules_; }

    // --- Loading ---------------------------------------------------------------
    // The seven loaders in order; recurring rules are not processed.
    void refresh();
    // refresh, then processRecurringRules; then the load listener, if any.
    void load();
    // Told after every load, e.g. to let the page know the lists changed.
    void setLoadListener(std::function<void()> listener) { loadListener_ = std::move(listener); }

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
    // Keeps one pending occurrence per active rule; runs after every load.
    void processRecurringRules();

    // A pending occurrence of `rule` dated `date`, with a fresh key.
    Transaction buildPendingOccurrence(const RecurringRule& rule, const std::string& date);

private:
    void syncWallets();
    void syncCategories();
    void syncTransactions();
    void syncBudgets();
    void syncGoals();
    void syncAssocTitles();
    void syncRecurringRules();
    // Runs one loader: nothing without a ledger, failures logged under its name.
    void runLoader(const char* name, const std::function<void()>& loader);
    // Runs one write; a failure is logged as "<operation> error", or as the bare
    // error when `operation` is null. True on success.
    bool write(const char* operation, const std::function<void()>& statement);

    void learnTitle(const std::string& title, const std::string& categoryId);
    void adjustGoal(const Transaction& t, double sign);
    void advanceRule(const std::string& ruleId, const std::string& fromDate);
    std::int64_t now() const;

    LedgerDatabase& db_;
    const platform::Clock& clock_;
    platform::Logger& logger_;
    SaveRequester& saver_;
    KeyIssuer keys_;

    std::vector<Wallet> wallets_;
    std::deque<Transaction> transactions_;
    std::vector<Category> categories_;
    std::vector<Budget> budgets_;
    std::vector<Goal> goals_;
    std::vector<AssociatedTitle> assocTitles_;
    std::deque<RecurringRule> recurringRules_;

    std::function<void()> loadListener_;
    ScopedSubscription openSubscription_;
};

// A deposit to a goal moves money out of a wallet: expenses count positive,
// incomes negative, pending transactions not at all.
double goalContribution(const Transaction& t);

} // namespace quavel::ledger
