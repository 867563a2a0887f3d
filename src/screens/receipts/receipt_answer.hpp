#pragma once
// A receipt-parse answer and the entry form it fills. The server answers
//   { transaction: { title, amount, date, time, type, notes, shipping, tax,
//                    discount, category }, items: [ {name, quantity,
//                    unit_price, total} ], error }
// and an answer without a `transaction` object that carries `title` or
// `amount` itself is the transaction, without items. Fields of the wrong
// kind count as absent: nothing in an answer can make the form fail.
#include "ledger/store/dates.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/receipt_items.hpp"
#include "screens/entry/entry_form.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::receipts {

struct ReceiptAnswer {
    // Texts are empty when absent.
    std::string title;
    std::optional<double> amount;
    std::string date; // as sent, before normalising
    std::string time;
    std::optional<ledger::EntryType> type; // none for anything but "expense" and "income"
    std::string notes;
    std::optional<double> shipping, tax, discount;
    std::string category;
    std::vector<ItemLine> items; // as sent, discounts not yet merged
};
ReceiptAnswer readReceiptAnswer(const nlohmann::json& answer);

// The learned title rules (the store's getCategoryForTitle).
using LearnedCategory = std::function<std::optional<std::string>(std::string_view title)>;

// The category the answer points at, first match wins: a category (either
// type, store order) whose name contains the answer's category text or lies
// inside it; for restaurant-like texts (or a title with "chim") the first
// restaurant, food or dining category, for shop-like texts the first grocery
// category; the learned rule for the title; the first category of the
// answer's type. All ignoring case.
std::optional<std::string> matchReceiptCategory(const ReceiptAnswer& answer,
                                                const ledger::SharedList<ledger::Category>& categories,
                                                const LearnedCategory& learned);

// Fills `form` from the answer: fields the answer leaves out keep their
// values except shipping, tax and discount (empty when absent); the date goes
// through the date normaliser; the items through the discount merge (kept
// only when some are left); the category matched replaces the selection; the
// possible-duplicate flag is set when the answer's date text, amount and type
// match a transaction, cleared otherwise.
void fillEntryForm(entry::EntryForm& form, const ReceiptAnswer& answer, const ledger::StoreView& view,
                   const ledger::CalendarDate& today);

} // namespace quavel::screens::receipts
