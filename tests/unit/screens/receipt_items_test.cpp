/*
 * Checks four receipt helpers through tables of cases. mergeReceiptDiscounts folds discount rows
 * into the article row above them, and isReceiptDiscount decides which rows count as discounts.
 * cleanStoredReceiptItems applies its own looser word list to stored rows and drops rows worth
 * nothing, and readTypedNumber reads a leading decimal. Each table pairs an input with its
 * expected output and a label streamed into the failure message, so a failing row names itself and
 * the loop still runs the remaining rows. Helpers build rows in aggregate field order, and stored
 * puts the unit price before the quantity, unlike line.
 */
#include "screens/common/receipt_items.hpp"
#include "screens/common/typed_number.hpp"
#include "unit/screens/item_line_printing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quavel::screens;

namespace {

// A short alias so the tables can mark a missing quantity, unit price or total in one word.
constexpr std::nullopt_t none = std::nullopt;

// Arguments follow the ItemLine field order: name, quantity, unit price, total.
ItemLine line(std::string name, std::optional<double> quantity, std::optional<double> unit,
              std::optional<double> total) {
    return ItemLine{std::move(name), quantity, unit, total};
}

// An article the discounts below are folded into: one loaf at 4.00.
const ItemLine kBread = line("Bread", 1, 4, 4);

// One merge case: a label for failure output, the rows fed in, and the rows expected back.
struct MergeCase {
    const char* what;
    std::vector<ItemLine> items;
    std::vector<ItemLine> merged;
};

TEST(MergeReceiptDiscounts, FoldsEachDiscountIntoTheArticleAboveIt) {
    const MergeCase cases[] = {
        {"a store coupon lowers the milk and its unit price",
         {line("Milk", 2, 3.00, 6.00), line("Store coupon", none, none, -1.50)},
         {line("Milk", 2, 2.25, 4.50)}},
        {"instant savings is a discount by its name alone, even at a positive price",
         {line("Milk", 2, 3.00, 6.00), line("INSTANT SAVINGS", 1, 1.00, 1.00)},
         {line("Milk", 2, 2.50, 5.00)}},
        {"a phrase inside the name counts", {kBread, line("Weekly store coupon", none, none, 0.50)},
         {line("Bread", 1, 3.50, 3.50)}},
        {"leading blanks are trimmed before the words are read", {kBread, line("   Markdown", none, 0.40, none)},
         {line("Bread", 1, 3.60, 3.60)}},
        {"a coupon code with a negative price", {kBread, line("12345 / 2", none, none, -0.50)},
         {line("Bread", 1, 3.50, 3.50)}},
        {"a coupon code naming a coupon, positive price", {kBread, line("12345/2 COUPON", none, none, 1.00)},
         {line("Bread", 1, 3.00, 3.00)}},
        {"a coupon code with saving in the name", {kBread, line("98765 / 1 SAVINGS", none, none, 0.75)},
         {line("Bread", 1, 3.25, 3.25)}},
        {"a coupon code with disc in the name", {kBread, line("12345 / 2 DISC", none, none, 0.25)},
         {line("Bread", 1, 3.75, 3.75)}},
        {"a coupon code in front of an article is no discount at a positive price",
         {kBread, line("12345 / 2 BREAD", 1, 2.00, 2.00)},
         {kBread, line("12345 / 2 BREAD", 1, 2.00, 2.00)}},
        {"four digits are no coupon code", {kBread, line("1234 / 2 COUPON", none, none, 1.00)},
         {kBread, line("1234 / 2 COUPON", none, none, 1.00)}},
        {"a discount first in the list has nothing to lower and stays",
         {line("Store coupon", none, none, -1.50), line("Milk", 2, 3.00, 6.00)},
         {line("Store coupon", none, none, -1.50), line("Milk", 2, 3.00, 6.00)}},
        {"a discount worth nothing stays as it is", {kBread, line("Coupon", none, none, 0)},
         {kBread, line("Coupon", none, none, 0)}},
        {"a discount without any price is worth nothing", {kBread, line("Rebate", none, none, none)},
         {kBread, line("Rebate", none, none, none)}},
        {"a discount bigger than the article leaves it at 0", {kBread, line("Coupon", none, none, -10)},
         {line("Bread", 1, 0, 0)}},
        {"discounted is not the word discount", {kBread, line("Discounted bread", 1, 2.00, 2.00)},
         {kBread, line("Discounted bread", 1, 2.00, 2.00)}},
        {"coupons is not the word coupon", {kBread, line("Coupons booklet", 1, 2.00, 2.00)},
         {kBread, line("Coupons booklet", 1, 2.00, 2.00)}},
        {"savings alone is not in this list", {kBread, line("Savings", none, none, 1.00)},
         {kBread, line("Savings", none, none, 1.00)}},
        {"a size is not a coupon code", {kBread, line("1/2 gallon milk", 1, 3.00, 3.00)},
         {kBread, line("1/2 gallon milk", 1, 3.00, 3.00)}},
        {"an article quantity of 0 counts as 1", {line("Eggs", 0, 3.00, none), line("Coupon", none, none, -1.00)},
         {line("Eggs", 0, 2.00, 2.00)}},
        {"an article without a total is unit price times quantity",
         {line("Tea", 3, 1.50, none), line("Markdown", none, none, 0.30)},
         {line("Tea", 3, 1.40, 4.20)}},
        {"an article without any quantity counts one",
         {line("Cheese", none, 5.00, none), line("Rebate", none, -1.00, none)},
         {line("Cheese", none, 4.00, 4.00)}},
        {"the new unit price is rounded to cents", {line("Soap", 3, none, 10.00), line("Coupon", none, none, -0.01)},
         {line("Soap", 3, 3.33, 9.99)}},
        {"a negative unit price makes a discount whatever the name",
         {kBread, line("Butter", none, -0.50, none)},
         {line("Bread", 1, 3.50, 3.50)}},
        {"two discounts in a row both lower the same article",
         {line("Milk", 2, 3.00, 6.00), line("Store coupon", none, none, -1.00), line("MFR coupon", none, none, 0.50)},
         {line("Milk", 2, 2.25, 4.50)}},
        {"a discount lowers the article right above it only",
         {kBread, line("Milk", 2, 3.00, 6.00), line("Member savings", none, none, -1.00)},
         {kBread, line("Milk", 2, 2.50, 5.00)}},
    };
    // Comparing whole vectors checks both the folded values and that each discount row has
    // vanished from the output.
    for (const auto& c : cases) EXPECT_EQ(mergeReceiptDiscounts(c.items), c.merged) << c.what;
}

// The braced empty list converts to an empty vector of ItemLine.
TEST(MergeReceiptDiscounts, AnEmptyReceiptStaysEmpty) { EXPECT_TRUE(mergeReceiptDiscounts({}).empty()); }

// Pairs a row name with whether isReceiptDiscount should accept it.
struct IsDiscountCase {
    const char* name;
    bool discount;
};

// A coupon code needs digits, a slash, more digits and then a discount word. That is why "12345 /
// coupon" and "12345/ 2 bread" are rejected. "Extra discount" fails because only some phrases are
// matched inside a name, while "discount" and "coupon" are matched at its start.
TEST(MergeReceiptDiscounts, RecognisesTheDiscountWordsAtAPositivePrice) {
    const IsDiscountCase cases[] = {
        {"discount", true},        {"DISCOUNT 10%", true},  {"coupon", true},          {"mfr coupon 0.50", true},
        {"Store Coupon", true},    {"instant saving", true}, {"member saving", true},  {"member savings", true},
        {"rebate", true},          {"markdown", true},      {"Milk instant savings", true},
        {"Bread mfr coupon", true}, {"Discounted", false},   {"Rebates", false},       {"Milk", false},
        {"Extra discount", false}, // only a few phrases count in the middle of a name
        {"12345 / 2 coupon", true}, {"12345 /2 disc", true}, {"12345/ 2 bread", false}, {"12345 / coupon", false},
    };
    // Every name gets quantity 1 and positive prices, so the negative-price rule never fires and
    // only the name decides.
    for (const auto& c : cases)
        EXPECT_EQ(isReceiptDiscount(line(c.name, 1, 1.00, 1.00)), c.discount) << c.name;
}

// --- The detail view's cleaning of stored rows ------------------------------------

StoredReceiptItem stored(std::string name, std::optional<double> unit, std::optional<double> quantity,
                         std::optional<double> total) {
    // Arguments are name, unit price, quantity, total, which is a different order from line above.
    return StoredReceiptItem{std::move(name), unit, quantity, total};
}

// Cleaned rows hold plain doubles. The Deli case shows a missing unit price comes out as 0 and a
// missing quantity as 1.
CleanReceiptItem clean(std::string name, double unit, double quantity, double total) {
    return CleanReceiptItem{std::move(name), unit, quantity, total};
}

// Shared article row: unit 3.00, quantity 2, total 6.00.
const StoredReceiptItem kStoredMilk = stored("Milk", 3.00, 2, 6.00);

// One cleaning case: a label, the stored rows fed in, and the cleaned rows expected.
struct CleanCase {
    const char* what;
    std::vector<StoredReceiptItem> rows;
    std::vector<CleanReceiptItem> cleaned;
};

// Worked numbers: Savings at 1.00 takes Milk's 6.00 down to 5.00 and its unit to 5.00 / 2 = 2.50.
// A Coupon row with total 0 is valued by its unit price of -1.00. Cheese with total 0 is lowered
// from unit 4.00 times quantity 1, giving 3.00. An article with unit price 0 takes no discount,
// and that discount row disappears.
TEST(CleanStoredReceiptItems, FoldsDiscountsByItsOwnWordListAndDropsEmptyRows) {
    const CleanCase cases[] = {
        {"savings lowers the article above", {kStoredMilk, stored("Savings", 1.00, 1, 1.00)},
         {clean("Milk", 2.50, 2, 5.00)}},
        {"a name beginning with saving", {kStoredMilk, stored("Saving grace", 1.00, 1, 1.00)},
         {clean("Milk", 2.50, 2, 5.00)}},
        {"rebate in lower case, negative unit price only", {kStoredMilk, stored("rebate", -0.50, none, none)},
         {clean("Milk", 2.75, 2, 5.50)}},
        {"a name beginning with digits, slash, digits", {kStoredMilk, stored("1/2", 0.50, 1, 0.50)},
         {clean("Milk", 2.75, 2, 5.50)}},
        {"a size written that way counts too", {kStoredMilk, stored("1 / 2 gallon milk", 2.00, 1, 2.00)},
         {clean("Milk", 2.00, 2, 4.00)}},
        {"a name beginning with a slash and digits", {kStoredMilk, stored("/5", 1.00, 1, 1.00)},
         {clean("Milk", 2.50, 2, 5.00)}},
        {"discount begins a longer word here", {kStoredMilk, stored("Discounted bread", 2.00, 1, 2.00)},
         {clean("Milk", 2.00, 2, 4.00)}},
        {"a whole word inside the name", {kStoredMilk, stored("Member savings", none, none, 1.00)},
         {clean("Milk", 2.50, 2, 5.00)}},
        {"the value is the unit price when the total is 0", {kStoredMilk, stored("Coupon", -1.00, 1, 0)},
         {clean("Milk", 2.50, 2, 5.00)}},
        {"a discount bigger than the article leaves it at 0", {kStoredMilk, stored("Coupon", none, none, -9.00)},
         {clean("Milk", 0, 2, 0)}},
        {"an article of quantity 0 divides by 1", {stored("Eggs", 3.00, 0, 3.00), stored("Coupon", none, none, -1.00)},
         {clean("Eggs", 2.00, 0, 2.00)}},
        {"an article with a 0 total is lowered from its unit price",
         {stored("Cheese", 4.00, 1, 0), stored("Coupon", none, none, -1.00)},
         {clean("Cheese", 3.00, 1, 3.00)}},
        {"a discount with no article before it is dropped",
         {stored("Coupon", none, none, -1.00), kStoredMilk}, {clean("Milk", 3.00, 2, 6.00)}},
        {"no folding into an article whose unit price is 0; the discount is dropped",
         {stored("Gift wrap", 0, 1, 5.00), stored("Coupon", none, none, -1.00)},
         {clean("Gift wrap", 0, 1, 5.00)}},
        {"rows worth nothing are dropped",
         {stored("Bag", 0, 1, 0), stored("Note", none, none, none), kStoredMilk}, {clean("Milk", 3.00, 2, 6.00)}},
        {"the total is unit price times quantity when missing; the name is trimmed",
         {stored("  Tea ", 1.50, 3, none), stored("Bread", 2.00, none, none)},
         {clean("Tea", 1.50, 3, 4.50), clean("Bread", 2.00, 1, 2.00)}},
        {"a row with only a total is kept", {stored("Deli", none, none, 7.25)}, {clean("Deli", 0, 1, 7.25)}},
        {"names outside the list stay", {kStoredMilk, stored("Disc golf set", 9.00, 1, 9.00)},
         {clean("Milk", 3.00, 2, 6.00), clean("Disc golf set", 9.00, 1, 9.00)}},
    };
    // Each table row is checked independently, and its label names any mismatch.
    for (const auto& c : cases) EXPECT_EQ(cleanStoredReceiptItems(c.rows), c.cleaned) << c.what;
}

TEST(CleanStoredReceiptItems, DiffersFromTheEntryMergeOnPurpose) {
    // The same receipt read both ways: the older list takes "Savings" and a
    // size for discounts, the merge's list does not; "Discounted" is a
    // discount only to the older list, which does not ask for a whole word.
    for (const char* name : {"Savings", "1/2 gallon milk", "Discounted bread"}) {
        // A size of 2 shows the merge left the name as a separate article.
        const auto merged = mergeReceiptDiscounts({line("Milk", 2, 3.00, 6.00), line(name, 1, 1.00, 1.00)});
        EXPECT_EQ(merged.size(), 2u) << name;
        // The same name at the same price folds into the stored Milk row, giving 2.50 each.
        const auto cleaned = cleanStoredReceiptItems({kStoredMilk, stored(name, 1.00, 1, 1.00)});
        // The expected vector needs extra parentheses so its braces are not split into macro
        // arguments.
        EXPECT_EQ(cleaned, (std::vector<CleanReceiptItem>{clean("Milk", 2.50, 2, 5.00)})) << name;
    }
}

// --- Numbers as typed ---------------------------------------------------------------

struct TypedCase {
    // An empty value means the text must be rejected rather than read as 0.
    const char* text;
    // Holds the decimal readTypedNumber should return for this text, or an empty value when it
    // should return nothing.
    std::optional<double> value;
};

// Reading stops at the first character that cannot continue the number, so "1e+2x" gives 100 and
// "1,5" gives 1. An exponent marker with no digits after it is left unread, so "1e" gives 1.
// Infinity, NaN and the out-of-range "1e400" all give nothing, as do inputs with no digits at all.
TEST(ReadTypedNumber, ReadsTheLeadingDecimalOrNothing) {
    const TypedCase cases[] = {
        {"12.5", 12.5},  {" 3", 3},       {"\t\n 8", 8},    {"2 pcs", 2},      {".5", 0.5},      {"-.25", -0.25},
        {"-4", -4},      {"+7", 7},       {"5.", 5},        {"1e3", 1000},     {"1E-2", 0.01},   {"1e+2x", 100},
        {"1e", 1},       {"2e-", 2},      {"1,5", 1},       {"abc", none},     {"", none},       {"   ", none},
        {".", none},     {"-", none},     {"+.", none},     {"inf", none},     {"nan", none},    {"Infinity", none},
        {"1e400", none}, {"$5", none},
    };
    // The text is wrapped in quotes in the failure message so empty and blank inputs stay visible.
    for (const auto& c : cases) EXPECT_EQ(readTypedNumber(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
