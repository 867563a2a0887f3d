/*
 * Registers the "store.*" bridge commands that pages call, each naming a StoreView by its viewId
 * in StoreViews. View commands open, close, refresh and load views and read their lists, pages and
 * totals. Change commands add, update and delete each record kind through a shared RecordCommands
 * template. `views` is captured by reference by every handler, so it must outlive the registry's
 * use of them.
 */
#include "ledger/store/store_commands.hpp"

#include "platform/clock.hpp"

#include <algorithm>

namespace quavel::ledger {

namespace {

using bridge::CallContext;
using bridge::CommandRegistry;
using bridge::NoArgs;
using bridge::Unit;

// Decoded with defaults, so a request without offset or limit gets the first 200 transactions.
struct PageArgs {
    std::string viewId;
    std::size_t offset = 0;
    std::size_t limit = 200;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PageArgs, viewId, offset, limit)

struct TransactionPage {
    std::vector<Transaction> items;
    // The full list length, so a page can tell how many records remain.
    std::size_t total = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TransactionPage, items, total)

struct Lists {
    std::vector<Wallet> wallets;
    std::vector<Category> categories;
    std::vector<Budget> budgets;
    std::vector<Goal> goals;
    std::vector<AssociatedTitle> assocTitles;
    std::vector<RecurringRule> recurringRules;
    // Only the count of transactions is sent here, because transactions are fetched in pages.
    std::size_t transactionCount = 0;
};
void to_json(Json& j, const Lists& l) {
    j = Json{{"wallets", l.wallets},         {"categories", l.categories},
             {"budgets", l.budgets},         {"goals", l.goals},
             {"assocTitles", l.assocTitles}, {"recurringRules", l.recurringRules},
             {"transactionCount", l.transactionCount}};
}

struct IdArgs {
    std::string viewId;
    std::string id;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(IdArgs, viewId, id)

struct TitleArgs {
    std::string viewId;
    std::string title;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TitleArgs, viewId, title)

struct WalletArgs {
    std::string viewId;
    std::string walletId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(WalletArgs, viewId, walletId)

struct WalletBalance {
    std::string walletId;
    double balance = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(WalletBalance, walletId, balance)

// A listed budget by id, or a budget's fields.
struct BudgetSpentArgs {
    std::string viewId;
    std::optional<std::string> budgetId;
    std::optional<Patch<Budget>> budget;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BudgetSpentArgs, viewId, budgetId, budget)

struct GoalProgressArgs {
    std::string viewId;
    std::string goalId;
    double amount = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(GoalProgressArgs, viewId, goalId, amount)

// The JSON field that carries a new record of each kind.
template <typename Record>
constexpr const char* kRecordField = nullptr;
// Each record kind used with AddArgs needs a specialisation here. The primary template is a null
// name.
template <>
constexpr const char* kRecordField<Wallet> = "wallet";
template <>
constexpr const char* kRecordField<Transaction> = "transaction";
template <>
constexpr const char* kRecordField<Category> = "category";
template <>
constexpr const char* kRecordField<Budget> = "budget";
template <>
constexpr const char* kRecordField<Goal> = "goal";

template <typename Record>
struct AddArgs {
    std::string viewId;
    Patch<Record> record;
};
template <typename Record>
void from_json(const Json& j, AddArgs<Record>& a) {
    j.at("viewId").get_to(a.viewId);
    // A missing record field becomes an empty patch, so the new record is exactly the draft.
    a.record = j.value(kRecordField<Record>, Json::object()).template get<Patch<Record>>();
}

template <typename Record>
struct ChangeArgs {
    std::string viewId;
    std::string id;
    Patch<Record> changes;
};
template <typename Record>
void from_json(const Json& j, ChangeArgs<Record>& a) {
    j.at("viewId").get_to(a.viewId);
    // viewId and id are required and throw when absent, while missing changes mean an empty patch.
    j.at("id").get_to(a.id);
    a.changes = j.value("changes", Json::object()).template get<Patch<Record>>();
}

// store.add<Noun>, store.update<Noun> and store.delete<Noun> of one record kind.
// `draft` gives a new record's defaults.
template <typename Record>
struct RecordCommands {
    const char* noun;
    std::string (StoreView::*add)(Record);
    // A null update means no store.update command is registered for that kind.
    void (StoreView::*update)(std::string_view, const std::function<void(Record&)>&) = nullptr;
    void (StoreView::*remove)(std::string_view);
    std::function<Record()> draft = [] { return Record{}; };

    void registerWith(CommandRegistry& r, StoreViews& views) const {
        // The RecordCommands objects are temporaries, so the handlers capture copies of the member
        // pointers and draft rather than `this`.
        r.sync(std::string("store.add") + noun, [&views, add = add, draft = draft](const AddArgs<Record>& a) {
            // Fields the page sent are laid over a fresh draft, and the command answers with the
            // id that add returns.
            return IdResult{(views.get(a.viewId).*add)(a.record.over(draft()))};
        });
        if (update)
            r.sync(std::string("store.update") + noun, [&views, update = update](const ChangeArgs<Record>& a) {
                (views.get(a.viewId).*update)(a.id, [&](Record& record) { a.changes.applyTo(record); });
            });
        r.sync(std::string("store.delete") + noun,
               [&views, remove = remove](const IdArgs& a) { (views.get(a.viewId).*remove)(a.id); });
    }
};

void registerViewCommands(CommandRegistry& r, StoreViews& views) {
    // Opening and loading answer once the view holds the ledger's records:
    // at once when the shared records are current, else when they have been
    // read off the interface thread. Other calls are not held up meanwhile.
    r.async("store.open", [&views](const NoArgs&, bridge::Completion<ViewArgs> done, const CallContext& ctx) {
        // The view is tied to the calling page's generation, so a page reload can drop it. The
        // callback fires only once the view holds the ledger's records.
        views.open(ctx.pageGeneration, [done](const std::string& id) { done(ViewArgs{id}); });
    });
    r.sync("store.close", [&views](const ViewArgs& a) { views.close(a.viewId); });
    r.async("store.refresh", [&views](const ViewArgs& a, bridge::Completion<Unit> done) {
        views.get(a.viewId).refresh([done] { done(Unit{}); });
    });
    r.async("store.load", [&views](const ViewArgs& a, bridge::Completion<Unit> done) {
        views.get(a.viewId).load([done] { done(Unit{}); });
    });
    // Every list but transactions, which come in pages.
    r.sync("store.lists", [&views](const ViewArgs& a) {
        const auto& v = views.get(a.viewId);
        return Lists{v.wallets().toVector(),     v.categories().toVector(),  v.budgets().toVector(),
                     v.goals().toVector(),       v.assocTitles().toVector(), v.recurringRules().toVector(),
                     v.transactions().size()};
    });
    r.sync("store.transactions", [&views](const PageArgs& a) {
        const auto& list = views.get(a.viewId).transactions();
        const auto from = std::min(a.offset, list.size());
        // The offset is clamped to the list and the limit is capped at 1000. For example, offset
        // 150 and limit 5000 on 180 records give from 150 and to 1150, which slice clamps to 180,
        // returning 30 items with a total of 180.
        return TransactionPage{list.slice(from, from + std::min<std::size_t>(a.limit, 1000)), list.size()};
    });
    r.sync("store.transaction", [&views](const IdArgs& a) -> std::optional<Transaction> {
        // A linear scan over all transactions that answers null when no id matches.
        for (const auto& t : views.get(a.viewId).transactions())
            if (t.id == a.id) return t;
        return std::nullopt;
    });
    r.sync("store.getCategoryForTitle",
           [&views](const TitleArgs& a) { return views.get(a.viewId).getCategoryForTitle(a.title); });
    r.sync("store.getWalletBalance",
           [&views](const WalletArgs& a) { return views.get(a.viewId).getWalletBalance(a.walletId); });
    r.sync("store.getWalletBalances", [&views](const ViewArgs& a) {
        const auto& v = views.get(a.viewId);
        const auto balances = v.getWalletBalances();
        std::vector<WalletBalance> out;
        // Each balance is paired with the wallet at the same position in wallets().
        for (std::size_t i = 0; i < balances.size(); ++i) out.push_back({v.wallets()[i].id, balances[i]});
        return out;
    });
    r.sync("store.getBudgetSpent", [&views](const BudgetSpentArgs& a) -> std::optional<double> {
        const auto& v = views.get(a.viewId);
        if (a.budgetId) {
            for (const auto& b : v.budgets())
                if (b.id == *a.budgetId) return v.getBudgetSpent(b);
            // An unknown budgetId answers null instead of falling back to the fields.
            return std::nullopt;
        }
        // Without an id, the sent fields (or none) are laid over a default Budget.
        return v.getBudgetSpent(a.budget.value_or(Patch<Budget>{}).over({}));
    });
}

void registerChangeCommands(CommandRegistry& r, StoreViews& views) {
    RecordCommands<Wallet>{"Wallet", &StoreView::addWallet, &StoreView::updateWallet, &StoreView::deleteWallet}
        .registerWith(r, views);
    RecordCommands<Transaction>{"Transaction", &StoreView::addTransaction, &StoreView::updateTransaction,
                                &StoreView::deleteTransaction}
        .registerWith(r, views);
    RecordCommands<Category>{"Category", &StoreView::addCategory, &StoreView::updateCategory,
                             &StoreView::deleteCategory}
        .registerWith(r, views);
    // A new budget runs for 30 days from now unless the page says otherwise.
    RecordCommands<Budget>{"Budget", &StoreView::addBudget, &StoreView::updateBudget, &StoreView::deleteBudget,
                           [&clock = views.deps().clock] {
                               Budget draft;
                               draft.startDate = clock.nowMs();
                               // 720 hours times 3,600,000 ms gives 2,592,000,000 ms, which is 30
                               // days after startDate.
                               draft.endDate = draft.startDate + 720LL * 60 * 60 * 1000;
                               return draft;
                           }}
        .registerWith(r, views);
    // Goals have no field update. Progress goes through store.addGoalProgress instead.
    RecordCommands<Goal>{"Goal", &StoreView::addGoal, nullptr, &StoreView::deleteGoal}.registerWith(r, views);
    r.sync("store.addGoalProgress",
           [&views](const GoalProgressArgs& a) { views.get(a.viewId).addGoalProgress(a.goalId, a.amount); });
}

} // namespace

void registerStoreCommands(CommandRegistry& registry, StoreViews& views, bridge::EventSink* events) {
    // The reload event is emitted only when an event sink is given, and it carries the id of the
    // view that loaded.
    if (events)
        views.setLoadListener([events](const std::string& id) { events->emit(kStoreReloadedEvent, Json{{"viewId", id}}); });
    registerViewCommands(registry, views);
    registerChangeCommands(registry, views);
    // After a page reload, views opened under the previous generation are dropped.
    registry.onPageReloaded([&views](std::uint64_t oldGeneration) { views.dropGeneration(oldGeneration); });
}

} // namespace quavel::ledger
