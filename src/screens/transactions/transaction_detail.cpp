/*
 * Builds the ready-to-draw detail view of one transaction and serialises it to JSON.
 * `readReceiptItems` loads the stored items for a transaction id. `transactionDetail` then
 * combines the record, the category lookup and those items into the state, subtitle, signed
 * amount, optional breakdown and item lines. `to_json` writes the result with each empty optional
 * as null. `numberOrNone` and `plain` guard the figures, so a NaN or infinite stored value becomes
 * no value or a dash instead of being formatted as money.
 */
#include "screens/transactions/transaction_detail.hpp"

#include "ledger/store/dates.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/common/money.hpp"

#include <cmath>

namespace quavel::screens::transactions {

namespace {

using ledger::EntryType;
using nlohmann::json;

// Null columns and non-finite values (NaN, infinity) both come out as no value, so callers only
// ever see a real number or nothing.
std::optional<double> numberOrNone(const ledger::SqlValue& v) {
    if (v.isNull()) return std::nullopt;
    const double d = v.toNumber();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Plain money text; a value that is no number shows as a dash.
std::string plain(double v, MoneySign sign = MoneySign::None) {
    return std::isfinite(v) ? moneyText(v, MoneyForm::Plain, sign) : "\u2014";
}

std::optional<std::vector<DetailLine>> breakdownOf(const ledger::Transaction& t,
                                                   const std::vector<StoredReceiptItem>& stored) {
    // A breakdown appears only when at least one of shipping, tax or discount is positive. Zero or
    // negative adjustments give no breakdown at all, even when receipt items are stored.
    if (!(t.shipping > 0 || t.tax > 0 || t.discount > 0)) return std::nullopt;
    std::vector<DetailLine> lines;
    if (!stored.empty()) {
        double subtotal = 0;
        // Each item counts its total price if present, else its unit price, else zero; quantity is
        // not multiplied in. Example: one item with total 4.00 and one with no total and unit 2.50
        // give a subtotal of 6.50.
        for (const auto& item : stored) subtotal += item.totalPrice ? *item.totalPrice : item.unitPrice.value_or(0);
        lines.push_back({"Items subtotal", plain(subtotal, subtotal < 0 ? MoneySign::Hyphen : MoneySign::None)});
    }
    // Shipping and tax carry a plus sign and discount a minus sign, so the lines read as
    // adjustments to the items subtotal above them.
    if (t.shipping > 0) lines.push_back({"Shipping", plain(t.shipping, MoneySign::Plus)});
    if (t.tax > 0) lines.push_back({"Tax", plain(t.tax, MoneySign::Plus)});
    if (t.discount > 0) lines.push_back({"Discount / credit", plain(t.discount, MoneySign::Minus)});
    // The stored amount, not a sum: what was booked.
    lines.push_back({"Total", plain(t.amount)});
    return lines;
}

} // namespace

std::vector<StoredReceiptItem> readReceiptItems(const ledger::LedgerDatabase& db, std::string_view transactionId) {
    std::vector<StoredReceiptItem> items;
    try {
        for (const auto& row : db.queryAll(kSelectReceiptItems, {std::string(transactionId)}))
            items.push_back({.name = row["item_name"].toText(),
                             .unitPrice = numberOrNone(row["unit_price"]),
                             .quantity = numberOrNone(row["quantity"]),
                             .totalPrice = numberOrNone(row["total_price"])});
    } catch (const std::exception&) {
        // Any exception while querying or reading rows drops the items already read and yields an
        // empty list, the same result as a transaction without items.
        return {};
    }
    return items;
}

void to_json(json& j, const TransactionDetail& d) {
    // Generic over any optional, so the same lambda maps both the empty string and the empty
    // line-vector options to JSON null.
    auto optional = [](const auto& v) { return v ? json(*v) : json(nullptr); };
    j = {{"id", d.id},
         {"state", d.state},
         {"title", d.title},
         {"recurring", d.recurring},
         {"subtitle", d.subtitle},
         {"pending", d.pending ? json{{"ruleId", optional(d.ruleId)}} : json(nullptr)},
         {"amountText", d.amountText},
         {"breakdown", optional(d.breakdown)},
         {"recurringSeries", d.recurringSeries ? json{{"ruleId", *d.ruleId}} : json(nullptr)},
         {"notes", optional(d.notes)},
         {"items", d.items},
         {"itemCount", d.items.size()},
         {"deleteConfirmation", d.deleteConfirmation}};
}

Confirmation deleteTransactionConfirmation() {
    return {.title = "Delete Transaction",
            .message = "Are you sure you want to delete this transaction? This action cannot be undone.",
            .confirmLabel = "Delete",
            .destructive = true};
}

TransactionDetail transactionDetail(const ledger::Transaction& t, const CategoryLookup& categories,
                                    const std::vector<StoredReceiptItem>& storedItems) {
    TransactionDetail d;
    d.id = t.id;
    d.pending = !t.paid;
    // Pending takes precedence over type, so an unpaid income reads "pending", not "income".
    d.state = d.pending ? "pending" : t.type == EntryType::Income ? "income" : "expense";
    d.title = t.title.str();
    // A recurring key that is present but empty counts as no series, so `recurring` stays false.
    if (t.recurringFk && !t.recurringFk->view().empty()) d.ruleId = t.recurringFk->str();
    d.recurring = d.ruleId.has_value();
    const ledger::Category* category = categories.find(t.categoryId.view());
    d.subtitle = (category ? category->name : std::string("Uncategorized")) + " \u00B7 " +
                 ledger::formatDisplayDate(t.date.view());
    if (!t.time.view().empty()) d.subtitle += " \u00B7 " + t.time.str();
    // Income gets a plus sign and every other type a hyphen. A non-finite amount shows as a dash
    // instead.
    d.amountText = std::isfinite(t.amount)
                       ? moneyText(t.amount, MoneyForm::Grouped,
                                   t.type == EntryType::Income ? MoneySign::Plus : MoneySign::Hyphen)
                       : "\u2014";
    d.breakdown = breakdownOf(t, storedItems);
    d.recurringSeries = !d.pending && d.recurring;
    if (!t.notes.view().empty()) d.notes = t.notes.str();
    // Item lines come from `cleanStoredReceiptItems`, while the breakdown's subtotal above sums
    // the raw stored items.
    for (const auto& item : cleanStoredReceiptItems(storedItems))
        d.items.push_back({item.name, numberText(item.quantity), plain(item.total)});
    d.deleteConfirmation = deleteTransactionConfirmation();
    return d;
}

} // namespace quavel::screens::transactions
