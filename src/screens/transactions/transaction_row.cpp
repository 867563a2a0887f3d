/*
 * Turns one ledger transaction into a list row ready to draw and serialises it. `CategoryLookup`
 * resolves category keys through an `IdIndex` into the shared category list it references, so that
 * list must outlive the lookup. `transactionRow` uses the lookup twice: once for the transaction's
 * category and once for that category's parent.
 */
#include "screens/transactions/transaction_row.hpp"

#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/initials.hpp"
#include "screens/common/money.hpp"

#include <cmath>

namespace quavel::screens::transactions {

using ledger::EntryType;

void to_json(nlohmann::json& j, const TransactionRow& r) {
    j = {{"id", r.id},
         {"title", r.title},
         {"color", r.color},
         {"avatar", r.avatar},
         {"badge", r.badge},
         {"recurring", r.recurring},
         {"categoryChip", r.categoryChip ? nlohmann::json(*r.categoryChip) : nlohmann::json(nullptr)},
         {"pending", r.pending},
         {"time", r.time},
         {"amountText", r.amountText}};
}

const ledger::Category* CategoryLookup::find(std::string_view id) const {
    const std::size_t i = index_.find(id);
    // A miss (`npos`) gives null; a hit gives a pointer into the referenced list, valid only as
    // long as that list is.
    return i == IdIndex::npos ? nullptr : &categories_[i];
}

TransactionRow transactionRow(const ledger::Transaction& t, const CategoryLookup& categories) {
    const ledger::Category* category = categories.find(t.categoryId.view());
    TransactionRow row;
    row.id = t.id;
    row.title = t.title.str();
    row.color = category ? withHash(category->color) : kUncategorisedColor;
    // An emoji icon is kept as the bubble. Otherwise the icon text is used (empty without a
    // category) with the category's initial, or "U" when there is no category.
    if (category && isEmojiIcon(category->icon)) {
        row.avatar = {.icon = category->icon, .isEmoji = true, .letter = initialLetter(category->name)};
    } else {
        row.avatar = {.icon = category ? category->icon : "", .letter = category ? initialLetter(category->name) : "U"};
    }
    row.pending = !t.paid;
    // Pending takes precedence over type, as in the detail view.
    row.badge = row.pending ? "pending" : t.type == EntryType::Income ? "income" : "expense";
    row.recurring = t.recurringFk.has_value() && !t.recurringFk->view().empty();
    if (category) {
        // Only one parent level is shown. A parent id that is not found leaves just the category's
        // own name on the chip.
        const ledger::Category* parent = category->parentId ? categories.find(*category->parentId) : nullptr;
        row.categoryChip = parent ? parent->name + " \u203A " + category->name : category->name;
    }
    row.time = t.time.str();
    // An amount that is no number (a ledger written elsewhere) shows as a dash.
    row.amountText = std::isfinite(t.amount) ? moneyText(t.amount, MoneyForm::Grouped,
                                                         t.type == EntryType::Income ? MoneySign::Plus : MoneySign::Minus)
                                             : "\u2014";
    return row;
}

} // namespace quavel::screens::transactions
