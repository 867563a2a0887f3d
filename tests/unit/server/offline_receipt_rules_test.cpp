// The receipt rules on text as OCR hands it over: layouts, quantities,
// discounts, totals and the slips OCR makes.
#include "ai/offline/receipt_rules.hpp"

#include <gtest/gtest.h>

namespace quavel::server::offline {
namespace {

// Copies the C strings into a vector of lines, the form readReceipt takes.
std::vector<std::string> lines(std::initializer_list<const char*> text) { return {text.begin(), text.end()}; }

TEST(OfflineReceiptRules, ReadsASupermarketReceipt) {
    // The lines are in the order OCR hands them over, top of the receipt first.
    const auto r = readReceipt(lines({
        "FRESHWAY MARKET",
        "1250 OAK STREET",
        "SPRINGFIELD, IL 62704",
        "TEL (217) 555-0142",
        "03/07/2025 14:32 REG 04",
        "BANANAS 1.18",
        "2 @ 0.59",
        "WHOLE MILK 1GAL 3.49",
        "INSTANT SAVINGS -0.50",
        "CHEDDAR CHEESE 4.99 A",
        "SUBTOTAL 9.16",
        "TAX 0.66",
        "TOTAL 9.82",
        "VISA 9.82",
        "CHANGE 0.00",
        "YOU SAVED 0.50",
        "THANK YOU FOR SHOPPING",
    }));
    // The first line that is not an address, phone or date is taken as the store.
    EXPECT_EQ(r.store, "FRESHWAY MARKET");
    EXPECT_EQ(r.date, "2025-03-07");
    EXPECT_EQ(r.time, "14:32");
    // The total is read from the TOTAL line: 9.16 subtotal plus 0.66 tax gives 9.82, that is 982
    // cents.
    EXPECT_EQ(r.totalCents, 982);
    EXPECT_EQ(r.taxCents, 66);
    EXPECT_FALSE(r.shippingCents);
    EXPECT_FALSE(r.discountCents); // the saving is an item line, not a second discount
    EXPECT_EQ(r.category, "Groceries");
    // Four items are BANANAS, WHOLE MILK, INSTANT SAVINGS and CHEDDAR CHEESE; the "2 @ 0.59" count
    // line and every line from SUBTOTAL on are not items.
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].name, "BANANAS");
    // The count line below BANANAS gives it quantity 2 at 59 cents each, matching its printed
    // 1.18.
    EXPECT_EQ(r.items[0].quantity, 2);
    EXPECT_EQ(r.items[0].unitCents, 59);
    EXPECT_EQ(r.items[0].totalCents, 118);
    EXPECT_EQ(r.items[2].name, "INSTANT SAVINGS");
    EXPECT_EQ(r.items[2].totalCents, -50);
    // The trailing tax flag letter "A" is dropped from the price line.
    EXPECT_EQ(r.items[3].name, "CHEDDAR CHEESE");
    EXPECT_EQ(r.items[3].totalCents, 499);
}

TEST(OfflineReceiptRules, ReadsARestaurantBillWithAWholeBillDiscount) {
    const auto r = readReceipt(lines({
        "Luigi's Pizza Grill",
        "88 Harbor Road",
        "Mar 7, 2025 7:45 PM",
        "Table 12 Server: Ana",
        "Margherita Pizza 2 x 12.50 25.00",
        "Caesar Salad 9.00",
        "Subtotal 34.00",
        "Discount 10% -3.40",
        "Tax 2.22",
        "Total 32.82",
        "Visa ****1234 32.82",
    }));
    EXPECT_EQ(r.store, "Luigi's Pizza Grill");
    EXPECT_EQ(r.date, "2025-03-07");
    EXPECT_EQ(r.time, "19:45");
    EXPECT_EQ(r.totalCents, 3282);
    // The whole-bill discount is stored as a positive 340 cents although printed as -3.40: 34.00 -
    // 3.40 + 2.22 = 32.82.
    EXPECT_EQ(r.discountCents, 340);
    EXPECT_EQ(r.category, "Restaurants");
    // The table and server line is not an item, nor are any lines after the subtotal.
    ASSERT_EQ(r.items.size(), 2u);
    // "2 x 12.50 25.00" gives quantity 2, unit 12.50 and line total 25.00.
    EXPECT_EQ(r.items[0].name, "Margherita Pizza");
    EXPECT_EQ(r.items[0].quantity, 2);
    EXPECT_EQ(r.items[0].unitCents, 1250);
    EXPECT_EQ(r.items[0].totalCents, 2500);
}

TEST(OfflineReceiptRules, ReadsShippingAndACoupon) {
    const auto r = readReceipt(lines({
        "HARBOR HARDWARE SUPPLY",
        "Order receipt",
        "2025-03-07 09:15",
        "Duct Tape 5.99",
        "Claw Hammer 18.49",
        "Subtotal 24.48",
        "Coupon SAVE5 -5.00",
        "Shipping 4.99",
        "Sales Tax 7.25% 1.77",
        "Total 26.24",
    }));
    EXPECT_EQ(r.store, "HARBOR HARDWARE SUPPLY");
    // 24.48 - 5.00 + 4.99 + 1.77 = 26.24, the printed total.
    EXPECT_EQ(r.shippingCents, 499);
    EXPECT_EQ(r.discountCents, 500);
    // The tax is the amount at the end of the line, not the 7.25% rate before it.
    EXPECT_EQ(r.taxCents, 177);
    EXPECT_EQ(r.totalCents, 2624);
    // No store word here is known, so the category stays empty.
    EXPECT_EQ(r.category, "");
    EXPECT_EQ(r.items.size(), 2u);
}

TEST(OfflineReceiptRules, MendsOcrSlipsInAmountsAndKeyWords) {
    const auto r = readReceipt(lines({
        "| SUNRISE SUPERMARKET ot",
        "10/21/2O25 19:06",
        "i BABY SPINACH 3.47 |",
        "TOOTHPASTE 3,32",
        "BANANAS O.62)",
        "OLIVE OIL 2 4.64", // not joined: a name, a count, then the price
        "SUBT0TAL 1O.O5",
        "TAX 0 73",
        "T0TAL 1078",
    }));
    // O read for 0 in the year is mended.
    EXPECT_EQ(r.date, "2025-10-21");
    EXPECT_EQ(r.totalCents, 1078); // the lost point is mended where a total must stand
    // "TAX 0 73" is joined into 0.73, that is 73 cents.
    EXPECT_EQ(r.taxCents, 73);
    // At least three items are required, since the olive oil line may or may not count.
    ASSERT_GE(r.items.size(), 3u);
    // Stray OCR marks before and after the name and price are trimmed.
    EXPECT_EQ(r.items[0].name, "BABY SPINACH");
    EXPECT_EQ(r.items[0].totalCents, 347);
    // "3,32" uses a comma as the decimal mark, giving 332.
    EXPECT_EQ(r.items[1].totalCents, 332);
    // "O.62)" gives a positive 62: a lone closing bracket does not make the amount negative.
    EXPECT_EQ(r.items[2].totalCents, 62);
}

TEST(OfflineReceiptRules, MendsAOneReadAsLInFrontOfAUnit) {
    // Each item line carries a unit, or a word that only looks like one, where OCR may have read 1
    // as l or I.
    const auto r = readReceipt(lines({"SHOP", "Wood Screws lin 5.51", "WHOLE MILK IGAL 3.49", "Lily Bulbs 2.00",
                                      "TOTAL 11.00"}));
    ASSERT_EQ(r.items.size(), 3u);
    // "lin" before a unit is mended to "1in" and "IGAL" to "1GAL".
    EXPECT_EQ(r.items[0].name, "Wood Screws 1in");
    EXPECT_EQ(r.items[1].name, "WHOLE MILK 1GAL");
    // "Lily" starts with the same letters but is not a unit, so it stays.
    EXPECT_EQ(r.items[2].name, "Lily Bulbs"); // a word, not a unit
}

TEST(OfflineReceiptRules, WorksOutTheTotalWhenNoTotalLineIsRead) {
    // Subtotal, tax and shipping printed, the total line lost to a fold.
    auto r = readReceipt(lines({"CORNER SHOP", "Bread 2.50", "Milk 1.50", "Subtotal 4.00", "Tax 0.30", "Shipping 1.00"}));
    // With no total line, subtotal plus tax plus shipping is used: 4.00 + 0.30 + 1.00 = 5.30, that
    // is 530.
    EXPECT_EQ(r.totalCents, 530);
    // Nothing but amounts near the end: the largest, not a payment line.
    r = readReceipt(lines({"CORNER SHOP", "Bread 2.50", "Milk 1.50", "Soap 3.00", "Cheese 6.00"}));
    // With only item lines, the largest amount, 6.00, is taken rather than the 13.00 sum.
    EXPECT_EQ(r.totalCents, 600);
}

TEST(OfflineReceiptRules, StoreNameSkipsAddressesPhonesDatesAndGreetings) {
    // The greeting, address, phone and date lines are passed over to reach the store name.
    EXPECT_EQ(readReceipt(lines({"WELCOME", "123 Main St", "(555) 123-4567", "03/07/2025", "Joe's Diner", "Tea 2.00",
                                 "Total 2.00"}))
                  .store,
              "Joe's Diner");
    // When the first line is already priced there is no store line, and the store is empty.
    EXPECT_EQ(readReceipt(lines({"Tea 2.00", "Total 2.00"})).store, "");
}

TEST(OfflineReceiptRules, CountLinesAboveTheirItemAndCountsGluedToTheMark) {
    // A count line above LEMONS applies to it, and counts may be fractional or glued to the x
    // mark, as in "2x0.75".
    auto r = readReceipt(lines({"SHOP", "3 @ 1.00", "LEMONS 3.00", "APPLES 2x 0.50 1.00", "PEARS 1.5 lb @ 2.00 3.00",
                                "PLUMS 2x0.75 1.50", "TOTAL 8.50"}));
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[2].name, "PEARS");
    // The comparison with 1.5 is exact because 1.5 has an exact binary form.
    EXPECT_EQ(r.items[2].quantity, 1.5);
    EXPECT_EQ(r.items[2].unitCents, 200);
    EXPECT_EQ(r.items[3].name, "PLUMS");
    EXPECT_EQ(r.items[3].quantity, 2);
    EXPECT_EQ(r.items[3].unitCents, 75);
    // The "3 @ 1.00" line above LEMONS gives it quantity 3 at 100 cents each.
    EXPECT_EQ(r.items[0].quantity, 3);
    EXPECT_EQ(r.items[0].unitCents, 100);
    EXPECT_EQ(r.items[1].quantity, 2);
    EXPECT_EQ(r.items[1].unitCents, 50);
    EXPECT_EQ(r.items[1].totalCents, 100);
}

TEST(OfflineReceiptRules, PaymentChangeAndCountLinesAreNotItems) {
    // A line reading TOTAL ITEMS holds a count, and the payment and change lines hold amounts that
    // are not items.
    const auto r = readReceipt(lines({"SHOP", "Bread 2.50", "TOTAL ITEMS 1", "TOTAL 2.50", "CASH 5.00", "CHANGE 2.50",
                                      "AMEX 2.50"}));
    ASSERT_EQ(r.items.size(), 1u);
    // The total comes from the TOTAL line, not from the larger cash tendered.
    EXPECT_EQ(r.totalCents, 250);
}

TEST(OfflineReceiptRules, TextWithoutAnyFigureGivesAnEmptyReading) {
    const auto r = readReceipt(lines({"just some words", "nothing priced"}));
    // totalCents is optional and stays empty when no figure is read.
    EXPECT_FALSE(r.totalCents);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.date, "");
}

} // namespace
} // namespace quavel::server::offline
