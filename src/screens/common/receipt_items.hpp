#pragma once
// The line items of a receipt: the entry form's items editor holds them, a
// receipt scan answers them, and the ledger keeps them in `receipt_items`.
//
// Receipts print a discount as a line of its own under the article it lowers
// ("Store coupon  -1.50", "12345 / 2 COUPON"). Two readings fold such lines
// into the article above them, because the price tracker and the detail view
// want what an article really cost:
//   - mergeReceiptDiscounts: the entry form's items before they are stored,
//     and a scan's answer;
//   - cleanStoredReceiptItems: the rows already stored, as the detail view
//     lists them. It recognises discounts by a different, older word list
//     and also drops lines worth nothing; the two stay apart on purpose.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::screens {

struct ItemLine {
    std::string name;
    std::optional<double> quantity; // none counts as 1
    std::optional<double> unitPrice;
    std::optional<double> total;
    bool operator==(const ItemLine&) const = default;
};
// The JSON of an item line is the scan answer's: name, quantity, unit_price, total.
void to_json(nlohmann::json& j, const ItemLine& item);
void from_json(const nlohmann::json& j, ItemLine& item);

// `total` when present, else unit price (none as 0) × quantity (none as 1).
double lineTotal(const ItemLine& item);
// A line whose line total is below zero lowers the receipt.
bool isDiscountLine(const ItemLine& item);

// True when the entry form's merge treats the line as a discount of the
// article above it.
bool isReceiptDiscount(const ItemLine& item);
// Folds every discount with a value into the article before it (its total
// lowered, never below 0, and its unit price recomputed); keeps the rest.
std::vector<ItemLine> mergeReceiptDiscounts(const std::vector<ItemLine>& items);

// One stored `receipt_items` row as the detail view reads it.
struct StoredReceiptItem {
    std::string name;
    std::optional<double> unitPrice;
    std::optional<double> quantity;
    std::optional<double> totalPrice;
};
struct CleanReceiptItem {
    std::string name;
    double unitPrice = 0;
    double quantity = 1;
    double total = 0;
    bool operator==(const CleanReceiptItem&) const = default;
};
bool isStoredDiscount(std::string_view name, double unitPrice, double total);
// The same test for a fold that deletes the discount's row for good (the price
// tracker's): a row taken for a discount only because its name begins with
// digits "/" digits (or "/" digits) while neither its unit price nor its total
// is below zero is an article ("2/3 Cup Yogurt" at 1.99, "12/24 Eggs"), not a
// coupon code. A price below zero or a discount word still makes a discount.
bool isStoredDiscountToDelete(std::string_view name, double unitPrice, double total);
// Lowers `article` by the value of `discount` (its total, or its unit price
// when the total is 0): the total never below 0, the unit price recomputed
// over the quantity (0 counts as 1), both rounded to cents.
void foldStoredDiscount(CleanReceiptItem& article, const CleanReceiptItem& discount);
std::vector<CleanReceiptItem> cleanStoredReceiptItems(const std::vector<StoredReceiptItem>& rows);

} // namespace quavel::screens
