#pragma once
// The "Edit Transaction" dialog: its fields prefilled from a transaction, the
// category and wallet choices, and the save, which changes the fields the
// dialog shows and nothing else (time, paid state, recurring link and receipt
// items stay; no title rule is learned).
#include "ledger/store/store_view.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::transactions {

struct ChoiceOption {
    std::string id;
    std::string name;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ChoiceOption, id, name)

struct EditTransactionFields {
    std::string type = "expense";
    std::string amount;
    std::string title;
    std::string date;
    std::string categoryId;
    std::string walletId;
    std::string shipping;
    std::string tax;
    std::string discount;
    std::string notes;
};
void to_json(nlohmann::json& j, const EditTransactionFields& f);
// A type other than "expense" or "income" is refused (std::invalid_argument).
void from_json(const nlohmann::json& j, EditTransactionFields& f);

struct EditTransactionDialog {
    std::string transactionId;
    EditTransactionFields fields;
    std::vector<ChoiceOption> expenseCategories;
    std::vector<ChoiceOption> incomeCategories;
    std::vector<ChoiceOption> wallets;
    bool showWallet = false;
};
void to_json(nlohmann::json& j, const EditTransactionDialog& d);

std::optional<EditTransactionDialog> editTransactionDialog(const ledger::StoreView& view,
                                                           std::string_view transactionId);
// Writes the dialog's fields; false when the transaction is not listed.
bool saveTransactionEdit(ledger::StoreView& view, std::string_view transactionId, const EditTransactionFields& fields);

} // namespace quavel::screens::transactions
