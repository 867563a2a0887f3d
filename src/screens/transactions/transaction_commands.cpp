/*
 * Registers the bridge commands for the transaction screens. detail and editDialog take a viewId
 * and a transactionId. list and lines share one ListCache, held by a shared pointer that both
 * lambdas capture, so a listId returned by list can be served later by lines. list drops the
 * cached data of views that have closed, then returns the list together with its first window of
 * lines.
 */
#include "screens/transactions/transaction_commands.hpp"

#include "platform/clock.hpp"
#include "screens/common/record_walk.hpp"
#include "screens/transactions/edit_dialog.hpp"
#include "screens/transactions/list_cache.hpp"
#include "screens/transactions/transaction_detail.hpp"

namespace quavel::screens::transactions {

namespace {

struct TransactionArgs {
    std::string viewId;
    std::string transactionId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TransactionArgs, viewId, transactionId)

struct SaveEditArgs {
    std::string viewId;
    std::string transactionId;
    EditTransactionFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SaveEditArgs, viewId, transactionId, fields)

struct ListArgs {
    std::string viewId;
    ListQuery query;
};
// Written by hand; at() throws when either key is missing.
void from_json(const nlohmann::json& j, ListArgs& a) {
    j.at("viewId").get_to(a.viewId);
    j.at("query").get_to(a.query);
}

struct LinesArgs {
    std::string viewId;
    std::string listId;
    std::int64_t offset = 0;
    std::int64_t limit = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LinesArgs, viewId, listId, offset, limit)

struct LinesWindow {
    std::vector<ListLine> lines;
    bool stale = false;
};
void to_json(nlohmann::json& j, const LinesWindow& w) { j = {{"lines", w.lines}, {"stale", w.stale}}; }

// Tests whether a view is open by fetching it, and treats the not-found error as closed.
bool isOpen(const ledger::StoreViews& views, std::string_view viewId) {
    try {
        views.get(viewId);
        return true;
    } catch (const ledger::StoreViewNotFoundError&) {
        return false;
    }
}

// The view, or the view's kept lists dropped with the error the page expects.
const ledger::StoreView& viewFor(ledger::StoreViews& views, ListCache& cache, std::string_view viewId) {
    try {
        return views.get(viewId);
    } catch (const ledger::StoreViewNotFoundError&) {
        // Drops whatever is kept for the id, then rethrows, so the caller still receives the same
        // error.
        cache.forget(viewId);
        throw;
    }
}

// Today is the local date of the clock's current milliseconds.
ledger::CalendarDate today(const ledger::StoreViews& views) { return ledger::localDateOf(views.deps().clock.nowMs()); }

// As many lines as the page asks for in one window.
constexpr std::size_t kFirstLines = 100;

// A zero or negative offset or limit becomes 0, so a limit of 0 gives an empty window.
std::size_t count(std::int64_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

} // namespace

void registerTransactionCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("transactions.detail", [&views](const TransactionArgs& a) -> std::optional<TransactionDetail> {
        const auto& view = views.get(a.viewId);
        const auto& list = view.transactions();
        const auto index = indexOfId(list, a.transactionId);
        // An unknown transaction gives no detail.
        if (!index) return std::nullopt;
        return transactionDetail(list[*index], CategoryLookup(view.categories()),
                                 readReceiptItems(views.deps().db, a.transactionId));
    });
    r.sync("transactions.editDialog",
           [&views](const TransactionArgs& a) { return editTransactionDialog(views.get(a.viewId), a.transactionId); });
    r.sync("transactions.saveEdit", [&views](const SaveEditArgs& a) {
        // The boolean result is dropped, so the command returns nothing whether or not the id was
        // found.
        saveTransactionEdit(views.get(a.viewId), a.transactionId, a.fields);
    });

    // The cache lives as long as either lambda that holds it.
    auto lists = std::make_shared<ListCache>();
    r.sync("transactions.list", [&views, lists](const ListArgs& a) {
        const auto& view = viewFor(views, *lists, a.viewId);
        // Closed views are pruned first, so they do not take up any of the eight cached views.
        lists->keepOpen([&views](std::string_view id) { return isOpen(views, id); });
        // The list comes with its first lines: the screen draws them at once
        // instead of asking again once the figures are in.
        const auto date = today(views);
        const TransactionList list = lists->list(view, a.viewId, a.query, date);
        nlohmann::json answer = list;
        // Asked right after the list was made, with the same view and date, so this window refers
        // to the list just returned.
        answer["firstLines"] = lists->lines(view, a.viewId, list.listId, 0, kFirstLines, date).lines;
        return answer;
    });
    r.sync("transactions.lines", [&views, lists](const LinesArgs& a) {
        const auto& view = viewFor(views, *lists, a.viewId);
        // Reports stale when the view's transactions changed, or the list was dropped, after the
        // list was made.
        auto window = lists->lines(view, a.viewId, a.listId, count(a.offset), count(a.limit), today(views));
        return LinesWindow{std::move(window.lines), window.stale};
    });
}

} // namespace quavel::screens::transactions
