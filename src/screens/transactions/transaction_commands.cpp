#include "screens/transactions/transaction_commands.hpp"

#include "screens/common/record_walk.hpp"
#include "screens/transactions/edit_dialog.hpp"
#include "screens/transactions/month_transactions.hpp"
#include "screens/transactions/transaction_detail.hpp"

namespace quavel::screens::transactions {

namespace {

struct MonthArgs {
    std::string viewId;
    int year = 1970;
    int month = 1;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(MonthArgs, viewId, year, month)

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

} // namespace

void registerTransactionCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("transactions.month",
           [&views](const MonthArgs& a) { return monthTransactions(views.get(a.viewId), a.year, a.month); });
    r.sync("transactions.detail", [&views](const TransactionArgs& a) -> std::optional<TransactionDetail> {
        const auto& view = views.get(a.viewId);
        const auto& list = view.transactions();
        const auto index = indexOfId(list, a.transactionId);
        if (!index) return std::nullopt;
        return transactionDetail(list[*index], CategoryLookup(view.categories()),
                                 readReceiptItems(views.deps().db, a.transactionId));
    });
    r.sync("transactions.editDialog",
           [&views](const TransactionArgs& a) { return editTransactionDialog(views.get(a.viewId), a.transactionId); });
    r.sync("transactions.saveEdit", [&views](const SaveEditArgs& a) {
        saveTransactionEdit(views.get(a.viewId), a.transactionId, a.fields);
    });
}

} // namespace quavel::screens::transactions
