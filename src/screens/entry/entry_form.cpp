/*
 * Holds the rules of the add-transaction form: the JSON mapping of its typed fields, item-line
 * arithmetic, the shipping, tax and discount summary with its mismatch check, the recurring card
 * texts and the check before a save. Numbers stay as typed text in EntryForm and are read with
 * readTypedNumber only where used, so each call works its figures out afresh. entryFigures gathers
 * every derived display value the page needs while the form is edited. checkEntry is the separate
 * gate a save passes through.
 */
#include "screens/entry/entry_form.hpp"

#include "ledger/store/text.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/common/money.hpp"
#include "screens/common/typed_number.hpp"
#include "screens/recurring/schedule_editor.hpp"

#include <cmath>

namespace quavel::screens::entry {

namespace {

using nlohmann::json;

// The typed quantity, or 1 when it is no number or 0.
double typedQuantity(std::string_view typed) {
    const auto q = readTypedNumber(typed);
    return q && *q != 0 ? *q : 1;
}

// An empty field gives none without reading. Any other text gives readTypedNumber's answer.
std::optional<double> typedPrice(std::string_view typed) {
    if (typed.empty()) return std::nullopt;
    return readTypedNumber(typed);
}

// Example: a unit price of 2.499 and a quantity of 3 give 7.497, which becomes 7.50 once rounded
// to cents.
std::optional<double> priceTimesQuantity(const std::optional<double>& unit, double quantity) {
    if (!unit) return std::nullopt;
    return roundToCents(*unit * quantity);
}

// The day of the month of the form's date, or 1 when the text does not parse as an ISO date. It
// feeds the schedule text.
int dayOfDate(std::string_view date) {
    const auto d = ledger::parseIsoDate(date);
    return d ? d->day : 1;
}

} // namespace

void to_json(json& j, const EntryForm& f) {
    // A missing schedule is written as null rather than left out, so the key is always present.
    j = {{"type", f.type},
         {"amount", f.amount},
         {"title", f.title},
         {"date", f.date},
         {"time", f.time},
         {"categoryId", f.categoryId},
         {"walletId", f.walletId},
         {"notes", f.notes},
         {"items", f.items},
         {"shipping", f.shipping},
         {"tax", f.tax},
         {"discount", f.discount},
         {"recurringOn", f.recurringOn},
         {"recurring", f.recurring ? json(*f.recurring) : json(nullptr)},
         {"possibleDuplicate", f.possibleDuplicate}};
}

// Starts from a default form, so any field that is absent keeps its default. items and recurring
// are taken only when they are an array and an object.
void from_json(const json& j, EntryForm& f) {
    f = EntryForm{};
    f.type = entryTypeField(j);
    f.amount = textField(j, "amount");
    f.title = textField(j, "title");
    f.date = textField(j, "date");
    f.time = textField(j, "time");
    f.categoryId = textField(j, "categoryId");
    f.walletId = textField(j, "walletId");
    f.notes = textField(j, "notes");
    if (const auto it = j.find("items"); it != j.end() && it->is_array()) f.items = it->get<std::vector<ItemLine>>();
    f.shipping = textField(j, "shipping");
    f.tax = textField(j, "tax");
    f.discount = textField(j, "discount");
    f.recurringOn = flagField(j, "recurringOn");
    if (const auto it = j.find("recurring"); it != j.end() && it->is_object()) f.recurring = it->get<Schedule>();
    f.possibleDuplicate = flagField(j, "possibleDuplicate");
}

// The date and time come from one conversion of nowMs, so they agree. With no wallets, walletId
// stays empty.
EntryForm newEntryForm(const ledger::SharedList<ledger::Wallet>& wallets, std::int64_t nowMs) {
    EntryForm form;
    const auto now = ledger::localDateAndTimeOf(nowMs);
    form.date = now.date;
    form.time = now.time;
    if (!wallets.empty()) form.walletId = wallets[0].id;
    return form;
}

// Any type other than "income" counts as an expense.
bool isExpense(const EntryForm& form) { return form.type != "income"; }

double itemsSubtotal(const std::vector<ItemLine>& items) {
    double sum = 0;
    for (const auto& item : items) sum += lineTotal(item);
    return sum;
}

// Discount line totals are added as absolute values, so a line of -1.50 adds 1.50 to off. The
// !(off > 0) test also gives none when off is NaN.
std::optional<std::string> discountNote(const std::vector<ItemLine>& items) {
    double off = 0;
    for (const auto& item : items)
        if (isDiscountLine(item)) off += std::fabs(lineTotal(item));
    if (!(off > 0)) return std::nullopt;
    return "(Discount: " + moneyText(off, MoneyForm::Plain, MoneySign::Hyphen) + ")";
}

// typedQuantity always returns a number, so line.quantity is set before the total reads it. A name
// of only whitespace gives no line.
std::optional<ItemLine> newItemLine(std::string_view name, std::string_view quantity, std::string_view unitPrice) {
    const auto trimmedName = ledger::trimWhitespace(name);
    if (trimmedName.empty()) return std::nullopt;
    ItemLine line;
    line.name = std::string(trimmedName);
    line.quantity = typedQuantity(quantity);
    line.unitPrice = typedPrice(unitPrice);
    line.total = priceTimesQuantity(line.unitPrice, *line.quantity);
    return line;
}

// The old line supplies only the name. Quantity, unit price and total all come from the typed
// texts, and an empty total field falls back to unit × quantity.
ItemLine editedItemLine(const ItemLine& old, std::string_view name, std::string_view quantity,
                        std::string_view unitPrice, std::string_view total) {
    ItemLine line;
    const auto trimmedName = ledger::trimWhitespace(name);
    line.name = trimmedName.empty() ? old.name : std::string(trimmedName);
    line.quantity = typedQuantity(quantity);
    line.unitPrice = typedPrice(unitPrice);
    const auto typedTotal = typedPrice(total);
    line.total = typedTotal ? typedTotal : priceTimesQuantity(line.unitPrice, *line.quantity);
    return line;
}

std::vector<ItemRow> itemRows(const std::vector<ItemLine>& items) {
    std::vector<ItemRow> rows;
    rows.reserve(items.size());
    int position = 0;
    for (const auto& item : items) {
        ItemRow row;
        row.position = ++position;
        row.name = item.name;
        // A line without a quantity shows 1. A line without a unit price shows an em dash.
        row.quantityText = numberText(item.quantity.value_or(1));
        row.unitText = item.unitPrice ? moneyText(*item.unitPrice, MoneyForm::Plain) : "\u2014";
        row.discount = isDiscountLine(item);
        row.totalText = moneyText(lineTotal(item), MoneyForm::Plain, row.discount ? MoneySign::Hyphen : MoneySign::None);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Example: typing -5 in the discount field gives 5, so the sign in computedTotal depends only on
// which field holds the number.
double extraAmount(std::string_view typed) {
    const auto v = readTypedNumber(typed);
    return v ? std::fabs(*v) : 0;
}

// Example: items of 20.00, shipping 3, tax 1.60 and discount 2 give 20 + 3 + 1.6 - 2 = 22.60.
double computedTotal(const EntryForm& form) {
    return roundToCents(itemsSubtotal(form.items) + extraAmount(form.shipping) + extraAmount(form.tax) -
                        extraAmount(form.discount));
}

std::optional<std::vector<SummaryLine>> extrasSummary(const EntryForm& form) {
    const double subtotal = itemsSubtotal(form.items);
    const double shipping = extraAmount(form.shipping);
    const double tax = extraAmount(form.tax);
    const double discount = extraAmount(form.discount);
    // The subtotal shows the card only when it is above 0. A negative subtotal with all three
    // fields at 0 gives no summary.
    if (!(subtotal > 0 || shipping > 0 || tax > 0 || discount > 0)) return std::nullopt;
    std::vector<SummaryLine> lines;
    // The subtotal and total carry a hyphen only when negative. Shipping and tax always carry a
    // plus, and the discount always a minus.
    lines.push_back({"Items subtotal", moneyText(subtotal, MoneyForm::Plain,
                                                 subtotal < 0 ? MoneySign::Hyphen : MoneySign::None)});
    if (shipping > 0) lines.push_back({"Shipping", moneyText(shipping, MoneyForm::Plain, MoneySign::Plus)});
    if (tax > 0) lines.push_back({"Tax", moneyText(tax, MoneyForm::Plain, MoneySign::Plus)});
    if (discount > 0) lines.push_back({"Discount / credit", moneyText(discount, MoneyForm::Plain, MoneySign::Minus)});
    const double total = computedTotal(form);
    lines.push_back({"Total", moneyText(total, MoneyForm::Plain, total < 0 ? MoneySign::Hyphen : MoneySign::None)});
    return lines;
}

std::optional<AmountMismatch> amountMismatch(const EntryForm& form) {
    // Income forms, forms without a summary and forms whose amount is empty or no number get no
    // mismatch.
    if (!isExpense(form) || !extrasSummary(form)) return std::nullopt;
    const auto amount = form.amount.empty() ? std::nullopt : readTypedNumber(form.amount);
    if (!amount) return std::nullopt;
    const double total = computedTotal(form);
    // A hair of slack, so that a cent apart in binary (12.51 against 12.50)
    // still counts as a cent.
    if (std::fabs(*amount - total) < 0.01 - 1e-9) return std::nullopt;
    const auto signedText = [](double v) {
        return moneyText(v, MoneyForm::Plain, v < 0 ? MoneySign::Hyphen : MoneySign::None);
    };
    return AmountMismatch{"Amount is " + signedText(*amount) + " \u2014 use " + signedText(total) + " instead",
                          centsText(total)};
}

// The date, time, category, wallet, notes and recurring settings alone do not count as unsaved
// data.
bool hasUnsavedData(const EntryForm& form) {
    return !form.amount.empty() || !form.title.empty() || !form.shipping.empty() || !form.tax.empty() ||
           !form.discount.empty() || !form.items.empty();
}

std::string recurringCardTitle(const EntryForm& form) {
    return std::string("Recurring ") + (isExpense(form) ? "Expense" : "Income");
}

std::string recurringCardSubtitle(const EntryForm& form) {
    // The schedule text appears only while recurring is switched on and a schedule exists.
    // Otherwise the card shows its invitation text.
    if (form.recurringOn && form.recurring) return recurring::entryScheduleText(*form.recurring, dayOfDate(form.date));
    return "Schedule repeat & queue next as pending";
}

void to_json(json& j, const EntryFigures& f) {
    auto optional = [](const auto& v) { return v ? json(*v) : json(nullptr); };
    j = {{"itemRows", f.itemRows},
         {"itemCount", f.itemCount},
         {"itemsSubtotalText", optional(f.itemsSubtotalText)},
         {"discountNote", optional(f.discountNote)},
         {"showExtras", f.showExtras},
         {"summary", optional(f.summary)},
         {"mismatch", optional(f.mismatch)},
         {"hasUnsavedData", f.hasUnsavedData},
         {"recurringTitle", f.recurringTitle},
         {"recurringSubtitle", f.recurringSubtitle},
         {"recurringNext", optional(f.recurringNext)}};
}

// Rows and count are always filled, the subtotal text only when there are items, and the summary
// only for expenses. recurringNext is the schedule's nextDate, but only while the recurring card
// is on and holds a schedule.
EntryFigures entryFigures(const EntryForm& form) {
    EntryFigures f;
    f.itemRows = itemRows(form.items);
    f.itemCount = form.items.size();
    if (!form.items.empty()) {
        const double subtotal = itemsSubtotal(form.items);
        f.itemsSubtotalText = moneyText(subtotal, MoneyForm::Plain, subtotal < 0 ? MoneySign::Hyphen : MoneySign::None);
    }
    f.discountNote = discountNote(form.items);
    f.showExtras = isExpense(form);
    if (f.showExtras) f.summary = extrasSummary(form);
    f.mismatch = amountMismatch(form);
    f.hasUnsavedData = hasUnsavedData(form);
    f.recurringTitle = recurringCardTitle(form);
    f.recurringSubtitle = recurringCardSubtitle(form);
    if (form.recurringOn && form.recurring) f.recurringNext = form.recurring->nextDate;
    return f;
}

// The checks run in order: title, then amount, then category, stopping at the first failure. Entry
// fields past the failing check keep their defaults. The amount must read as a number strictly
// above 0, and NaN fails !(x > 0). An empty category falls back to the first category of the
// form's type, in list order.
EntryCheck checkEntry(const EntryForm& form, const ledger::SharedList<ledger::Category>& categories) {
    EntryCheck check;
    check.entry.title = std::string(ledger::trimWhitespace(form.title));
    if (check.entry.title.empty()) {
        check.problem = "Please enter a merchant or transaction title.";
        return check;
    }
    const auto amount = form.amount.empty() ? std::nullopt : readTypedNumber(form.amount);
    if (!amount || !(*amount > 0)) {
        check.problem = "Please enter a valid positive amount.";
        return check;
    }
    check.entry.amount = *amount;
    check.entry.categoryId = form.categoryId;
    if (check.entry.categoryId.empty()) {
        const auto type = ledger::entryTypeFromName(form.type);
        const auto first = categories.indexWhere([&](const ledger::Category& c) { return c.type == type; });
        if (!first) {
            check.problem = "Please select or create a category first.";
            return check;
        }
        check.entry.categoryId = categories[*first].id;
    }
    return check;
}

} // namespace quavel::screens::entry
