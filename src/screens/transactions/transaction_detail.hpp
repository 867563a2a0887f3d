#pragma once
// The transaction detail view, ready to draw: the header line, the pending
// block, the amount, the shipping/tax/discount breakdown, the recurring
// series, notes and the receipt items stored for it (discounts folded in).
#include "ledger/db/database.hpp"
#include "ledger/store/records.hpp"
#include "screens/common/confirmation.hpp"
#include "screens/common/receipt_items.hpp"
#include "screens/transactions/transaction_row.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::transactions {

inline constexpr const char* kSelectReceiptItems =
    "SELECT * FROM receipt_items WHERE transaction_fk = ? ORDER BY id ASC";

// The stored items of a transaction, in order; none when the query fails.
std::vector<StoredReceiptItem> readReceiptItems(const ledger::LedgerDatabase& db, std::string_view transactionId);

struct DetailLine {
    std::string label;
    std::string value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DetailLine, label, value)

struct DetailItem {
    std::string name;
    std::string quantityText;
    std::string totalText;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DetailItem, name, quantityText, totalText)

struct TransactionDetail {
    std::string id;
    std::string state; // "pending", "income" or "expense"
    std::string title;
    bool recurring = false;
    std::string subtitle; // "Food · Jan 05, 2026 · 12:30"
    bool pending = false;
    std::optional<std::string> ruleId;
    std::string amountText;
    std::optional<std::vector<DetailLine>> breakdown;
    bool recurringSeries = false; // paid and part of a series
    std::optional<std::string> notes;
    std::vector<DetailItem> items;
    Confirmation deleteConfirmation;
};
void to_json(nlohmann::json& j, const TransactionDetail& d);

TransactionDetail transactionDetail(const ledger::Transaction& t, const CategoryLookup& categories,
                                    const std::vector<StoredReceiptItem>& storedItems);

Confirmation deleteTransactionConfirmation();

} // namespace quavel::screens::transactions
