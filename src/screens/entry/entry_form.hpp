#pragma once
// The add-transaction form as the user fills it in: its fields as typed, what
// it shows while they change (item lines, the shipping, tax and discount
// summary, the mismatch button, the recurring card) and the checks before a
// save. Pure functions; the save itself is entry_save.hpp.
#include "ledger/store/dates.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/schedule.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/receipt_items.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::entry {

using ledger::Schedule;

// Every field as typed; the numbers are read only when they are used.
struct EntryForm {
    std::string type = "expense"; // or "income"
    std::string amount;
    std::string title;
    std::string date; // "yyyy-MM-dd"
    std::string time; // "HH:mm"
    std::string categoryId;
    std::string walletId;
    std::string notes;
    std::vector<ItemLine> items;
    std::string shipping;
    std::string tax;
    std::string discount;
    bool recurringOn = false;
    std::optional<Schedule> recurring;
    bool possibleDuplicate = false;
    bool operator==(const EntryForm&) const = default;
};
void to_json(nlohmann::json& j, const EntryForm& form);
// A type other than "expense" or "income" is refused (std::invalid_argument).
void from_json(const nlohmann::json& j, EntryForm& form);

// A fresh form at `nowMs`: today, the current local time, the first wallet.
EntryForm newEntryForm(const ledger::SharedList<ledger::Wallet>& wallets, std::int64_t nowMs);

bool isExpense(const EntryForm& form);

// --- Items ---------------------------------------------------------------------

// The sum of the line totals, discount lines included.
double itemsSubtotal(const std::vector<ItemLine>& items);
// "(Discount: -$1.50)" when discount lines take something off; none otherwise.
std::optional<std::string> discountNote(const std::vector<ItemLine>& items);

// The "Add item" line: none while the name is blank. Quantity: the number
// typed, 1 when none or 0; unit price: none when the field is empty; total:
// unit × quantity rounded to cents, none without a unit price.
std::optional<ItemLine> newItemLine(std::string_view name, std::string_view quantity, std::string_view unitPrice);
// A line edited in place: a blank name keeps the old one; a typed total wins
// over unit × quantity.
ItemLine editedItemLine(const ItemLine& old, std::string_view name, std::string_view quantity,
                        std::string_view unitPrice, std::string_view total);

struct ItemRow {
    int position = 0; // 1-based
    std::string name;
    std::string quantityText;
    std::string unitText;  // "$3.00" or "—"
    std::string totalText; // "$6.00", or "-$1.50" for a discount line
    bool discount = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ItemRow, position, name, quantityText, unitText, totalText, discount)
std::vector<ItemRow> itemRows(const std::vector<ItemLine>& items);

// --- Shipping, tax and discount ---------------------------------------------------

// A shipping, tax or discount field: the absolute value typed, 0 for no number.
double extraAmount(std::string_view typed);
// Items subtotal + shipping + tax − discount, rounded to cents.
double computedTotal(const EntryForm& form);

struct SummaryLine {
    std::string label;
    std::string value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SummaryLine, label, value)
// The card's summary; none while the subtotal and the three fields are all 0.
std::optional<std::vector<SummaryLine>> extrasSummary(const EntryForm& form);

struct AmountMismatch {
    std::string text;   // "Amount is $10.00 — use $12.50 instead"
    std::string amount; // what the button puts in the amount field: "12.50"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AmountMismatch, text, amount)
// Shown while the summary is and the typed amount is off by a cent or more.
std::optional<AmountMismatch> amountMismatch(const EntryForm& form);

// --- Leaving and the recurring card ------------------------------------------------

// Amount, title, shipping, tax, discount or an item: what leaving would lose.
bool hasUnsavedData(const EntryForm& form);

std::string recurringCardTitle(const EntryForm& form);
std::string recurringCardSubtitle(const EntryForm& form);

struct EntryFigures {
    std::vector<ItemRow> itemRows;
    std::size_t itemCount = 0;
    std::optional<std::string> itemsSubtotalText;
    std::optional<std::string> discountNote;
    bool showExtras = false;
    std::optional<std::vector<SummaryLine>> summary;
    std::optional<AmountMismatch> mismatch;
    bool hasUnsavedData = false;
    std::string recurringTitle;
    std::string recurringSubtitle;
    std::optional<std::string> recurringNext;
};
void to_json(nlohmann::json& j, const EntryFigures& f);
EntryFigures entryFigures(const EntryForm& form);

// --- Checks before a save ---------------------------------------------------------

struct CheckedEntry {
    std::string title; // trimmed
    double amount = 0;
    std::string categoryId;
};
// The first failing check's message, or what the save books.
struct EntryCheck {
    std::optional<std::string> problem;
    CheckedEntry entry;
};
EntryCheck checkEntry(const EntryForm& form, const ledger::SharedList<ledger::Category>& categories);

} // namespace quavel::screens::entry
