/*
 * Fills the transaction edit dialog and writes it back. editTransactionDialog finds the
 * transaction by id, turns its fields into text and splits the category choices by type.
 * saveTransactionEdit writes the fields back through the view's updateTransaction. The JSON
 * functions carry the fields to the page and back.
 */
#include "screens/transactions/edit_dialog.hpp"

#include "screens/common/form_fields.hpp"
#include "screens/common/money.hpp"
#include "screens/common/record_walk.hpp"
#include "screens/common/typed_number.hpp"
#include "screens/entry/entry_form.hpp"


namespace quavel::screens::transactions {

namespace {

using ledger::EntryType;
using nlohmann::json;

// Shipping, tax and discount are prefilled only when they are not zero.
std::string extraFieldText(double v) { return v != 0 ? numberText(v) : std::string(); }

} // namespace

void to_json(json& j, const EditTransactionFields& f) {
    j = {{"type", f.type},         {"amount", f.amount},     {"title", f.title},       {"date", f.date},
         {"categoryId", f.categoryId}, {"walletId", f.walletId}, {"shipping", f.shipping}, {"tax", f.tax},
         {"discount", f.discount}, {"notes", f.notes}};
}

void from_json(const json& j, EditTransactionFields& f) {
    // Starts from a fresh struct, so no earlier value survives into the fields that are read.
    f = EditTransactionFields{};
    f.type = entryTypeField(j);
    f.amount = textField(j, "amount");
    f.title = textField(j, "title");
    f.date = textField(j, "date");
    f.categoryId = textField(j, "categoryId");
    f.walletId = textField(j, "walletId");
    f.shipping = textField(j, "shipping");
    f.tax = textField(j, "tax");
    f.discount = textField(j, "discount");
    f.notes = textField(j, "notes");
}

void to_json(json& j, const EditTransactionDialog& d) {
    j = {{"transactionId", d.transactionId},
         {"fields", d.fields},
         {"categories", {{"expense", d.expenseCategories}, {"income", d.incomeCategories}}},
         {"wallets", d.wallets},
         {"showWallet", d.showWallet}};
}

std::optional<EditTransactionDialog> editTransactionDialog(const ledger::StoreView& view,
                                                           std::string_view transactionId) {
    const auto& list = view.transactions();
    const auto index = indexOfId(list, transactionId);
    // An id that is not listed gives no dialog.
    if (!index) return std::nullopt;
    const ledger::Transaction& t = list[*index];
    EditTransactionDialog d;
    d.transactionId = t.id;
    d.fields = {.type = std::string(ledger::entryTypeName(t.type)),
                .amount = numberText(t.amount),
                .title = t.title.str(),
                .date = t.date.str(),
                .categoryId = t.categoryId.str(),
                .walletId = t.walletId.str(),
                .shipping = extraFieldText(t.shipping),
                .tax = extraFieldText(t.tax),
                .discount = extraFieldText(t.discount),
                .notes = t.notes.str()};
    for (const auto& c : view.categories())
        (c.type == EntryType::Income ? d.incomeCategories : d.expenseCategories).push_back({c.id, c.name});
    for (const auto& w : view.wallets()) d.wallets.push_back({w.id, w.name});
    // With a single wallet the choice is hidden, but the wallet id still travels in the fields and
    // is written back unchanged.
    d.showWallet = d.wallets.size() > 1;
    return d;
}

bool saveTransactionEdit(ledger::StoreView& view, std::string_view transactionId, const EditTransactionFields& f) {
    // Checked before writing, so an unknown id returns false and updateTransaction is never
    // called.
    if (!indexOfId(view.transactions(), transactionId)) return false;
    // Any type text other than "income" counts as an expense when deciding whether the extra
    // amounts are kept.
    const bool expense = f.type != "income";
    // The dialog only asks for an amount; one that is no number is kept as it was.
    const auto amount = readTypedNumber(f.amount);
    view.updateTransaction(transactionId, [&](ledger::Transaction& t) {
        t.type = ledger::entryTypeFromName(f.type);
        if (amount) t.amount = *amount;
        t.title = f.title;
        t.date = f.date;
        t.categoryId = f.categoryId;
        t.walletId = f.walletId;
        t.notes = f.notes;
        // Income transactions get shipping, tax and discount set to zero, so switching an expense
        // to income clears them.
        t.shipping = expense ? entry::extraAmount(f.shipping) : 0;
        t.tax = expense ? entry::extraAmount(f.tax) : 0;
        t.discount = expense ? entry::extraAmount(f.discount) : 0;
    });
    return true;
}

} // namespace quavel::screens::transactions
