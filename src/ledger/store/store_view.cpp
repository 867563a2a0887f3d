#include "ledger/store/store_view.hpp"

#include "ledger/store/dates.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/text.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"

#include <algorithm>

namespace quavel::ledger {

namespace {

template <typename List>
auto findById(List& list, std::string_view id) {
    return std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.id == id; });
}

} // namespace

double goalContribution(const Transaction& t) {
    if (!t.paid) return 0;
    return t.type == EntryType::Expense ? t.amount : -t.amount;
}

StoreView::StoreView(const StoreDeps& deps)
    : db_(deps.db), clock_(deps.clock), logger_(deps.logger), saver_(deps.saver),
      keys_(deps.db, deps.clock, deps.random), wallets_{defaultWallet()}, categories_(defaultCategories()) {
    if (db_.isDatabaseOpen()) load();
    openSubscription_ = ScopedSubscription(db_.onDatabaseOpened([this] { load(); }));
}

StoreView::~StoreView() = default;

std::int64_t StoreView::now() const { return clock_.nowMs(); }

// --- Loading -------------------------------------------------------------------

void StoreView::runLoader(const char* name, const std::function<void()>& loader) {
    if (!db_.isDatabaseOpen()) return;
    try {
        loader();
    } catch (const std::exception& e) {
        logger_.error(name, e.what());
    }
}

bool StoreView::write(const char* operation, const std::function<void()>& statement) {
    try {
        statement();
        return true;
    } catch (const std::exception& e) {
        if (operation)
            logger_.error(std::string(operation) + " error", e.what());
        else
            logger_.error(e.what());
        return false;
    }
}

void StoreView::syncWallets() {
    runLoader("syncWallets", [this] {
        auto rows = db_.queryAll("SELECT * FROM wallets");
        if (rows.empty()) {
            Wallet w = defaultWallet();
            w.id = keys_.issue("wallets", "wallet_pk", [](std::int64_t n) { return "w_" + std::to_string(n); });
            insertRow(db_, "wallets", walletToRow(w));
            rows = db_.queryAll("SELECT * FROM wallets");
        }
        std::vector<Wallet> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(walletFromRow(r));
        wallets_ = std::move(list);
    });
}

void StoreView::syncCategories() {
    runLoader("syncCategories", [this] {
        auto rows = db_.queryAll("SELECT * FROM categories");
        if (rows.empty()) {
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
                insertRow(db_, "categories", categoryToRow(c));
            }
            rows = db_.queryAll("SELECT * FROM categories");
        }
        std::vector<Category> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(categoryFromRow(r));
        categories_ = std::move(list);
    });
}

void StoreView::syncTransactions() {
    runLoader("syncTransactions", [this] {
        const auto at = now();
        std::deque<Transaction> list;
        db_.forEachRow("SELECT * FROM transactions", {}, [&](const Row& r) { list.push_back(transactionFromRow(r, at)); });
        transactions_ = std::move(list);
    });
}

void StoreView::syncBudgets() {
    runLoader("syncBudgets", [this] {
        const auto rows = db_.queryAll("SELECT * FROM budgets");
        const auto at = now();
        std::vector<Budget> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(budgetFromRow(r, at));
        budgets_ = std::move(list);
    });
}

void StoreView::syncGoals() {
    runLoader("syncGoals", [this] {
        const auto rows = db_.queryAll("SELECT * FROM objectives");
        std::vector<Goal> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(goalFromRow(r));
        for (const auto& t : transactions_) {
            if (!t.objectiveFk || !t.paid) continue;
            for (auto& g : list)
                if (g.id == *t.objectiveFk) g.currentAmount += goalContribution(t);
        }
        goals_ = std::move(list);
    });
}

void StoreView::syncAssocTitles() {
    runLoader("syncAssocTitles", [this] {
        const auto rows = db_.queryAll("SELECT * FROM associated_titles");
        std::vector<AssociatedTitle> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(associatedTitleFromRow(r));
        assocTitles_ = std::move(list);
    });
}

void StoreView::syncRecurringRules() {
    runLoader("syncRecurringRules", [this] {
        const auto rows = db_.queryAll("SELECT * FROM recurring_rules");
        const auto at = now();
        std::deque<RecurringRule> list;
        for (const auto& r : rows) list.push_back(recurringRuleFromRow(r, at));
        recurringRules_ = std::move(list);
    });
}

void StoreView::refresh() {
    syncWallets();
    syncCategories();
    syncTransactions();
    syncBudgets();
    syncGoals();
    syncAssocTitles();
    syncRecurringRules();
}

void StoreView::load() {
    refresh();
    processRecurringRules();
    if (loadListener_) loadListener_();
}

// --- Queries ---------------------------------------------------------------------

std::optional<std::string> StoreView::getCategoryForTitle(std::string_view title) const {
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

double StoreView::getWalletBalance(std::string_view walletId) const {
    double sum = 0;
    for (const auto& t : transactions_) {
        if (!t.paid || t.walletId != walletId) continue;
        sum += t.type == EntryType::Income ? t.amount : -t.amount;
    }
    return sum;
}

std::vector<double> StoreView::getWalletBalances() const {
    std::vector<double> sums(wallets_.size(), 0.0);
    for (const auto& t : transactions_) {
        if (!t.paid) continue;
        for (std::size_t i = 0; i < wallets_.size(); ++i) {
            if (wallets_[i].id != t.walletId) continue;
            sums[i] += t.type == EntryType::Income ? t.amount : -t.amount;
        }
    }
    return sums;
}

double StoreView::getBudgetSpent(const Budget& budget) const {
    double sum = 0;
    const bool anyWallet = budget.walletFk == "0";
    for (const auto& t : transactions_) {
        if (t.type != EntryType::Expense || !t.paid) continue;
        if (!anyWallet && t.walletId != budget.walletFk) continue;
        if (!budget.categoryIds.empty() &&
            std::find(budget.categoryIds.begin(), budget.categoryIds.end(), t.categoryId) == budget.categoryIds.end())
            continue;
        sum += t.amount;
    }
    return sum;
}

// --- Wallets -----------------------------------------------------------------------

std::string StoreView::addWallet(Wallet draft) {
    draft.id = keys_.issue("wallets", "wallet_pk", [](std::int64_t n) { return std::to_string(n); });
    wallets_.push_back(draft);
    write("addWallet", [&] { insertRow(db_, "wallets", walletToRow(draft)); });
    return draft.id;
}

void StoreView::updateWallet(std::string_view id, const std::function<void(Wallet&)>& change) {
    auto it = findById(wallets_, id);
    if (it == wallets_.end()) return;
    Wallet merged = *it;
    change(merged);
    merged.id = it->id;
    *it = merged;
    write("updateWallet", [&] { updateRow(db_, "wallets", "wallet_pk", merged.id, walletToRow(merged)); });
}

void StoreView::deleteWallet(std::string_view id) {
    const std::string key(id);
    std::erase_if(wallets_, [&](const Wallet& w) { return w.id == key; });
    write("deleteWallet", [&] { deleteRow(db_, "wallets", "wallet_pk", key); });
}

// --- Transactions ------------------------------------------------------------------

void StoreView::learnTitle(const std::string& title, const std::string& categoryId) {
    if (categoryId.empty() || isBlank(title)) return;
    const std::string lowered = toLowerCase(title);
    auto it = std::find_if(assocTitles_.begin(), assocTitles_.end(),
                           [&](const AssociatedTitle& a) { return toLowerCase(a.title) == lowered; });
    // Title rule writes are best effort: a failure here is not worth a log line.
    try {
        if (it != assocTitles_.end()) {
            if (it->categoryId == categoryId) return;
            it->categoryId = categoryId;
            updateRow(db_, "associated_titles", "associated_title_pk", it->id, associatedTitleToRow(*it));
            return;
        }
        AssociatedTitle rule;
        rule.id = keys_.issue("associated_titles", "associated_title_pk",
                              [](std::int64_t n) { return std::to_string(n) + "a"; });
        rule.title = title;
        rule.categoryId = categoryId;
        rule.order = static_cast<int>(assocTitles_.size());
        assocTitles_.push_back(rule);
        insertRow(db_, "associated_titles", associatedTitleToRow(rule));
    } catch (const std::exception&) {
    }
}

void StoreView::adjustGoal(const Transaction& t, double sign) {
    if (!t.objectiveFk || !t.paid) return;
    auto it = findById(goals_, *t.objectiveFk);
    if (it != goals_.end()) it->currentAmount += sign * goalContribution(t);
}

std::string StoreView::addTransaction(Transaction draft) {
    draft.id = keys_.issue("transactions", "transaction_pk",
                           [this](std::int64_t n) { return std::to_string(n) + keys_.rand4(); });
    transactions_.push_front(draft);
    learnTitle(draft.title, draft.categoryId);
    adjustGoal(draft, +1);
    if (write("addTransaction", [&] { insertRow(db_, "transactions", transactionToRow(draft, now())); }))
        saver_.flushSave();
    return draft.id;
}

void StoreView::updateTransaction(std::string_view id, const std::function<void(Transaction&)>& change) {
    auto it = findById(transactions_, id);
    if (it == transactions_.end()) return;
    Transaction merged = *it;
    change(merged);
    merged.id = it->id;
    *it = merged;
    if (write("updateTransaction",
              [&] { updateRow(db_, "transactions", "transaction_pk", merged.id, transactionToRow(merged, now())); }))
        saver_.flushSave();
}

void StoreView::deleteTransaction(std::string_view id) {
    const std::string key(id);
    auto it = findById(transactions_, key);
    if (it != transactions_.end()) {
        adjustGoal(*it, -1);
        transactions_.erase(it);
    }
    if (write("deleteTransaction", [&] { deleteRow(db_, "transactions", "transaction_pk", key); })) saver_.flushSave();
}

// --- Categories ----------------------------------------------------------------------

std::string StoreView::addCategory(Category draft) {
    draft.id = keys_.issue("categories", "category_pk", [](std::int64_t n) { return std::to_string(n); });
    categories_.push_back(draft);
    write("addCategory", [&] { insertRow(db_, "categories", categoryToRow(draft)); });
    return draft.id;
}

void StoreView::updateCategory(std::string_view id, const std::function<void(Category&)>& change) {
    auto it = findById(categories_, id);
    if (it == categories_.end()) return;
    Category merged = *it;
    change(merged);
    merged.id = it->id;
    *it = merged;
    write("updateCategory", [&] { updateRow(db_, "categories", "category_pk", merged.id, categoryToRow(merged)); });
}

void StoreView::deleteCategory(std::string_view id) {
    const std::string key(id);
    std::vector<std::string> rules;
    for (const auto& a : assocTitles_)
        if (a.categoryId == key) rules.push_back(a.id);
    std::erase_if(assocTitles_, [&](const AssociatedTitle& a) { return a.categoryId == key; });
    for (const auto& ruleId : rules) {
        try {
            deleteRow(db_, "associated_titles", "associated_title_pk", ruleId);
        } catch (const std::exception&) {
        }
    }
    std::erase_if(categories_, [&](const Category& c) { return c.id == key; });
    write("deleteCategory", [&] { deleteRow(db_, "categories", "category_pk", key); });
}

// --- Budgets ---------------------------------------------------------------------------

std::string StoreView::addBudget(Budget draft) {
    draft.id = keys_.issue("budgets", "budget_pk", [](std::int64_t n) { return std::to_string(n); });
    budgets_.push_back(draft);
    write("addBudget", [&] { insertRow(db_, "budgets", budgetToRow(draft)); });
    return draft.id;
}

void StoreView::updateBudget(std::string_view id, const std::function<void(Budget&)>& change) {
    auto it = findById(budgets_, id);
    if (it == budgets_.end()) return;
    Budget merged = *it;
    change(merged);
    merged.id = it->id;
    *it = merged;
    write("updateBudget", [&] { updateRow(db_, "budgets", "budget_pk", merged.id, budgetToRow(merged)); });
}

void StoreView::deleteBudget(std::string_view id) {
    const std::string key(id);
    std::erase_if(budgets_, [&](const Budget& b) { return b.id == key; });
    write("deleteBudget", [&] { deleteRow(db_, "budgets", "budget_pk", key); });
}

// --- Goals -------------------------------------------------------------------------------

std::string StoreView::addGoal(Goal draft) {
    draft.id = keys_.issue("objectives", "objective_pk", [](std::int64_t n) { return std::to_string(n); });
    draft.currentAmount = 0;
    goals_.push_back(draft);
    write("addGoal", [&] { insertRow(db_, "objectives", goalToRow(draft)); });
    return draft.id;
}

void StoreView::addGoalProgress(std::string_view goalId, double amount) {
    auto it = findById(goals_, goalId);
    if (it == goals_.end()) return;
    const Goal goal = *it;
    const auto at = now();
    Transaction deposit;
    deposit.title = goal.name + " (Deposit)";
    deposit.amount = amount;
    deposit.date = localIsoDateOf(at);
    deposit.time = localTimeOf(at);
    deposit.type = EntryType::Expense;
    deposit.walletId = goal.walletFk.empty() ? "0" : goal.walletFk;
    deposit.objectiveFk = goal.id;
    deposit.notes = "Manual deposit to " + goal.name;
    deposit.paid = true;
    addTransaction(std::move(deposit));
}

void StoreView::deleteGoal(std::string_view id) {
    const std::string key(id);
    std::erase_if(goals_, [&](const Goal& g) { return g.id == key; });
    write("deleteGoal", [&] { deleteRow(db_, "objectives", "objective_pk", key); });
}

} // namespace quavel::ledger
