/*
 * Tests the entry form's logic: item lines built or edited from typed text, the figures the page
 * draws, the unsaved-data flag, the recurring card, the checks before a save, the JSON form and
 * the starting form. Each test builds an EntryForm by hand or from shoppingForm/validForm and
 * calls the free functions directly. Tests share only constant tables. One test sets the time zone
 * before calling newEntryForm, since the date and time come from the local clock.
 */
#include "screens/entry/entry_form.hpp"
#include "support/local_time.hpp"
#include "unit/screens/item_line_printing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quavel::ledger;
using namespace quavel::screens;
using namespace quavel::screens::entry;

namespace {

// A shorthand so empty optional fields read as "none" in the tables.
constexpr std::nullopt_t none = std::nullopt;

// ItemLine fields are, in order: name, quantity, unit price, total.
ItemLine line(std::string name, std::optional<double> quantity, std::optional<double> unit,
              std::optional<double> total) {
    return ItemLine{std::move(name), quantity, unit, total};
}

// --- Item lines -----------------------------------------------------------------------

struct NewItemCase {
    const char* name;
    const char* quantity;
    const char* unitPrice;
    std::optional<ItemLine> made;
};

TEST(EntryItems, AddingALineReadsWhatWasTyped) {
    // The name is trimmed, and a blank one gives no line. A quantity of 0, or one with no leading
    // number, becomes 1. The total is quantity × unit rounded to cents (3 × 0.333 = 0.999, so
    // 1.00), and there is no total without a unit price. A negative unit is kept and gives a
    // negative total.
    const NewItemCase cases[] = {
        {"  Milk ", "2", "3", line("Milk", 2, 3, 6)},
        {"", "1", "3", none},
        {"   ", "1", "3", none},
        {"Eggs", "0", "2.5", line("Eggs", 1, 2.5, 2.5)},
        {"Eggs", "x", "2.5", line("Eggs", 1, 2.5, 2.5)},
        {"Eggs", "", "2.5", line("Eggs", 1, 2.5, 2.5)},
        {"Apples", "1.5", "", line("Apples", 1.5, none, none)},
        {"Tea", "3", "0.333", line("Tea", 3, 0.333, 1.00)},   // 0.999 rounds to cents
        {"Gum", "1", "1.005", line("Gum", 1, 1.005, 1.01)},   // half away from zero, as typed
        {"Pens", "2 pcs", "0.25", line("Pens", 2, 0.25, 0.5)}, // the leading number of the field
        {"Refund", "1", "-4", line("Refund", 1, -4, -4)},
    };
    // Quotes all three typed fields so a failing case can be found.
    for (const auto& c : cases)
        EXPECT_EQ(newItemLine(c.name, c.quantity, c.unitPrice), c.made)
            << '"' << c.name << "\" qty \"" << c.quantity << "\" unit \"" << c.unitPrice << '"';
}

struct EditItemCase {
    const char* what;
    const char* name;
    const char* quantity;
    const char* unitPrice;
    const char* total;
    ItemLine stored;
};

TEST(EntryItems, EditingALineKeepsTheOldNameWhenBlankAndLetsATypedTotalWin) {
    const ItemLine old = line("Milk", 2, 3, 6);
    // The old line supplies only the name, when the new one is blank. A typed total beats quantity
    // × unit. Without one the product is rounded: 4 × 1.2345 = 4.938, so 4.94. A negative total is
    // stored as typed.
    const EditItemCase cases[] = {
        {"renamed and trimmed", " Oat milk ", "2", "3", "", line("Oat milk", 2, 3, 6)},
        {"a blank name keeps the old one", "  ", "2", "3", "", line("Milk", 2, 3, 6)},
        {"no total typed: unit times quantity, rounded", "Milk", "4", "1.2345", "", line("Milk", 4, 1.2345, 4.94)},
        {"a typed total wins over unit times quantity", "Milk", "2", "3", "5", line("Milk", 2, 3, 5)},
        {"a typed total without a unit price", "Milk", "2", "", "5.5", line("Milk", 2, none, 5.5)},
        {"neither: no unit and no total", "Milk", "2", "", "", line("Milk", 2, none, none)},
        {"quantity 0 or no number is 1", "Milk", "0", "3", "", line("Milk", 1, 3, 3)},
        {"a negative total makes a discount line", "Coupon", "1", "", "-1.5", line("Coupon", 1, none, -1.5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editedItemLine(old, c.name, c.quantity, c.unitPrice, c.total), c.stored) << c.what;
}

// --- What the form shows ---------------------------------------------------------------

// Milk 6.00 less a 1.50 coupon, shipping 5, tax 3.50, a credit of 0.50: 12.50.
EntryForm shoppingForm() {
    EntryForm form;
    form.title = "Corner Shop";
    form.date = "2025-11-03";
    form.items = {line("Milk", 2, 3.00, 6.00), line("Store coupon", none, none, -1.50)};
    form.shipping = "5";
    form.tax = "3.5";
    form.discount = "-0.5"; // read as its absolute value
    return form;
}

TEST(EntryFigures, ItemRowsSubtotalDiscountNoteSummaryAndMismatch) {
    // An amount of 10 against the computed 12.50 produces a mismatch that offers "12.50".
    EntryForm form = shoppingForm();
    form.amount = "10";
    const EntryFigures f = entryFigures(form);

    ASSERT_EQ(f.itemRows.size(), 2u);
    EXPECT_EQ(f.itemCount, 2u);
    const ItemRow& milk = f.itemRows[0];
    // Positions count from 1.
    EXPECT_EQ(milk.position, 1);
    EXPECT_EQ(milk.name, "Milk");
    EXPECT_EQ(milk.quantityText, "2");
    EXPECT_EQ(milk.unitText, "$3.00");
    EXPECT_EQ(milk.totalText, "$6.00");
    EXPECT_FALSE(milk.discount);
    const ItemRow& coupon = f.itemRows[1];
    EXPECT_EQ(coupon.position, 2);
    // A line with no quantity shows "1".
    EXPECT_EQ(coupon.quantityText, "1");
    // A missing unit price shows an em dash.
    EXPECT_EQ(coupon.unitText, "\u2014");
    EXPECT_EQ(coupon.totalText, "-$1.50");
    EXPECT_TRUE(coupon.discount);

    // The items subtotal is 6.00 − 1.50 = 4.50.
    EXPECT_EQ(f.itemsSubtotalText, "$4.50");
    EXPECT_EQ(f.discountNote, "(Discount: -$1.50)");
    EXPECT_TRUE(f.showExtras);
    ASSERT_TRUE(f.summary);
    // Each extra is signed. The discount uses the true minus sign U+2212, while item totals use a
    // hyphen ("-$1.50").
    const std::vector<std::pair<std::string, std::string>> expected = {{"Items subtotal", "$4.50"},
                                                                       {"Shipping", "+$5.00"},
                                                                       {"Tax", "+$3.50"},
                                                                       {"Discount / credit", "\u2212$0.50"},
                                                                       {"Total", "$12.50"}};
    ASSERT_EQ(f.summary->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*f.summary)[i].label, expected[i].first);
        EXPECT_EQ((*f.summary)[i].value, expected[i].second) << expected[i].first;
    }
    ASSERT_TRUE(f.mismatch);
    EXPECT_EQ(f.mismatch->text, "Amount is $10.00 \u2014 use $12.50 instead");
    EXPECT_EQ(f.mismatch->amount, "12.50");
    EXPECT_TRUE(f.hasUnsavedData);
}

TEST(EntryFigures, ItemRowsWriteAbsoluteUnitsAndPlainTotals) {
    // Unit text shows the absolute value with no thousands grouping. With no stored total, a line
    // uses quantity × unit: 0.25 × 1234.5 = 308.625, shown as $308.63. The refund line takes
    // quantity 1 and gives −2.00, marked as a discount. A line with neither unit nor total shows
    // $0.00 and is not a discount.
    EntryForm form;
    form.items = {line("Bulk rice", 0.25, 1234.5, none), line("Nothing", none, none, none),
                  line("Refund", none, -2, none)};
    const auto rows = entryFigures(form).itemRows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].quantityText, "0.25");
    EXPECT_EQ(rows[0].unitText, "$1234.50");
    EXPECT_EQ(rows[0].totalText, "$308.63"); // 308.625, no grouping
    EXPECT_EQ(rows[1].unitText, "\u2014");
    EXPECT_EQ(rows[1].totalText, "$0.00");
    EXPECT_FALSE(rows[1].discount);
    EXPECT_EQ(rows[2].unitText, "$2.00");
    EXPECT_EQ(rows[2].totalText, "-$2.00");
    EXPECT_TRUE(rows[2].discount);
}

TEST(EntryFigures, SummaryLeavesOutExtrasThatAreZeroAndHidesWhenNothingIsAboveZero) {
    // Extras that are zero or not numbers are left out of the summary. The summary disappears only
    // when there are no items and no extra above zero, and the subtotal badge goes away once the
    // list is empty.
    EntryForm form;
    form.items = {line("Milk", 1, 2.00, 2.00)};
    form.tax = "abc"; // no number: 0
    auto summary = extrasSummary(form);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->size(), 2u);
    EXPECT_EQ((*summary)[0].label, "Items subtotal");
    EXPECT_EQ((*summary)[1].label, "Total");
    EXPECT_EQ((*summary)[1].value, "$2.00");

    form.items.clear();
    form.shipping = "0";
    EXPECT_FALSE(extrasSummary(form)) << "no items and nothing typed above 0";
    EXPECT_FALSE(entryFigures(form).itemsSubtotalText) << "no badge subtotal while the list is empty";

    // With shipping but no items, the summary still starts with a $0.00 subtotal, and the total is
    // $4.00.
    form.shipping = "4";
    summary = extrasSummary(form);
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)[0].value, "$0.00");
    EXPECT_EQ((*summary)[1].label, "Shipping");
    EXPECT_EQ(summary->back().value, "$4.00");
}

struct MismatchCase {
    const char* amount;
    std::optional<std::string> text;
};

TEST(EntryFigures, MismatchOnlyForANumberACentOrMoreAway) {
    // The computed total is 12.50. Blank or non-numeric amounts give no mismatch, and neither does
    // a difference under one cent: 12.505 is 0.005 off and 12.491 is 0.009 off. 12.49 and 12.51
    // are exactly a cent off and give one. The amount text shows no grouping ($1000.00).
    const MismatchCase cases[] = {
        {"", none},
        {"abc", none},
        {"12.5", none},
        {"12.50", none},
        {"12.505", none}, // half a cent off
        {"12.491", none},
        {"12.49", "Amount is $12.49 \u2014 use $12.50 instead"},
        {"12.51", "Amount is $12.51 \u2014 use $12.50 instead"},
        {"1000", "Amount is $1000.00 \u2014 use $12.50 instead"},
    };
    for (const auto& c : cases) {
        EntryForm form = shoppingForm();
        form.amount = c.amount;
        const auto mismatch = entryFigures(form).mismatch;
        EXPECT_EQ(mismatch ? std::optional<std::string>(mismatch->text) : none, c.text) << '"' << c.amount << '"';
        // The offered amount is plain text, with no dollar sign and two decimals.
        if (mismatch) {
            EXPECT_EQ(mismatch->amount, "12.50");
        }
    }
}

TEST(EntryFigures, IncomeHidesShippingTaxAndDiscount) {
    // Income hides shipping, tax and discount, and with them the summary and the mismatch, even
    // though the shopping form has values in all three.
    EntryForm form = shoppingForm();
    form.type = "income";
    form.amount = "10";
    const EntryFigures f = entryFigures(form);
    EXPECT_FALSE(f.showExtras);
    EXPECT_FALSE(f.summary);
    EXPECT_FALSE(f.mismatch);
    EXPECT_EQ(f.itemsSubtotalText, "$4.50") << "the items editor still shows its subtotal";
    // The recurring title follows the entry type.
    EXPECT_EQ(f.recurringTitle, "Recurring Income");
}

TEST(EntryFigures, DiscountNoteAddsEveryDiscountLineAndIsAbsentWithoutOne) {
    // Every line with a negative total adds in, including one computed from its unit: −1.25 + 2 ×
    // (−0.5) = −2.25.
    EXPECT_EQ(discountNote({line("Milk", 2, 3, 6), line("Coupon", none, none, -1.25), line("Rebate", 2, -0.5, none)}),
              "(Discount: -$2.25)");
    EXPECT_FALSE(discountNote({line("Milk", 2, 3, 6), line("Store coupon", none, none, 1.50)}))
        << "the note goes by the sign of the line total, not the name";
    EXPECT_FALSE(discountNote({}));
}

TEST(EntryFigures, JsonCarriesTheFieldsThePageDraws) {
    // The JSON has the same shape the figures have. An empty optional figure becomes JSON null,
    // which the income form with no items shows below.
    EntryForm form = shoppingForm();
    form.amount = "10";
    const auto json = nlohmann::json(entryFigures(form));
    EXPECT_EQ(json["itemRows"][1]["totalText"], "-$1.50");
    EXPECT_EQ(json["itemRows"][1]["discount"], true);
    EXPECT_EQ(json["itemCount"], 2);
    EXPECT_EQ(json["discountNote"], "(Discount: -$1.50)");
    EXPECT_EQ(json["summary"][4]["value"], "$12.50");
    EXPECT_EQ(json["mismatch"]["amount"], "12.50");
    EXPECT_TRUE(json["recurringNext"].is_null());

    form.type = "income";
    form.items.clear();
    const auto income = nlohmann::json(entryFigures(form));
    EXPECT_TRUE(income["summary"].is_null());
    EXPECT_TRUE(income["mismatch"].is_null());
    EXPECT_TRUE(income["itemsSubtotalText"].is_null());
    EXPECT_TRUE(income["discountNote"].is_null());
}

// --- Leaving the page -------------------------------------------------------------------

TEST(EntryForm, OnlyAmountTitleExtrasAndItemsCountAsUnsavedData) {
    // An empty form has nothing unsaved. Any non-empty amount, title, extra or item list counts,
    // even a blank title " " or tax "0". The other fields never count. entryFigures must report
    // the same flag as hasUnsavedData.
    EXPECT_FALSE(hasUnsavedData(EntryForm{}));
    struct Change {
        const char* field;
        void (*apply)(EntryForm&);
        bool unsaved;
    };
    const Change changes[] = {
        {"amount", [](EntryForm& f) { f.amount = "1"; }, true},
        {"title", [](EntryForm& f) { f.title = " "; }, true},
        {"shipping", [](EntryForm& f) { f.shipping = "2"; }, true},
        {"tax", [](EntryForm& f) { f.tax = "0"; }, true},
        {"discount", [](EntryForm& f) { f.discount = "1"; }, true},
        {"items", [](EntryForm& f) { f.items = {line("Milk", 1, 1, 1)}; }, true},
        {"notes", [](EntryForm& f) { f.notes = "lunch"; }, false},
        {"date", [](EntryForm& f) { f.date = "2025-01-01"; }, false},
        {"time", [](EntryForm& f) { f.time = "08:00"; }, false},
        {"category", [](EntryForm& f) { f.categoryId = "c1"; }, false},
        {"wallet", [](EntryForm& f) { f.walletId = "w2"; }, false},
        {"type", [](EntryForm& f) { f.type = "income"; }, false},
        {"recurring", [](EntryForm& f) {
             f.recurringOn = true;
             f.recurring = Schedule{};
         }, false},
    };
    for (const auto& c : changes) {
        EntryForm form;
        c.apply(form);
        EXPECT_EQ(hasUnsavedData(form), c.unsaved) << c.field;
        EXPECT_EQ(entryFigures(form).hasUnsavedData, c.unsaved) << c.field;
    }
}

// --- The recurring card -----------------------------------------------------------------

struct RecurringCardCase {
    const char* what;
    bool on;
    std::optional<Schedule> schedule;
    const char* subtitle;
    std::optional<std::string> next;
};

// nextDate is fixed at 2025-12-17 so every card that is on expects the same next date.
Schedule schedule(std::string frequency, int interval, std::optional<int> day = none) {
    Schedule s;
    s.frequency = std::move(frequency);
    s.interval = interval;
    s.dayOfMonth = day;
    s.nextDate = "2025-12-17";
    return s;
}

TEST(EntryFigures, RecurringCardFollowsTheScheduleWhileOn) {
    const char* idle = "Schedule repeat & queue next as pending";
    // The card shows the schedule only while it is on and a schedule exists. Otherwise it shows
    // the idle subtitle and no next date. Monthly with no day takes 17 from the form date
    // 2025-11-17. custom_days counts days, weekly counts weeks, and any other frequency counts
    // months.
    const RecurringCardCase cases[] = {
        {"off", false, none, idle, none},
        {"on before the editor answered", true, none, idle, none},
        {"a schedule kept while off", false, schedule("weekly", 2), idle, none},
        {"monthly on the schedule's day", true, schedule("monthly", 1, 5), "Repeats monthly on day 5", "2025-12-17"},
        {"monthly without a day takes the form's day", true, schedule("monthly", 1), "Repeats monthly on day 17",
         "2025-12-17"},
        {"custom days", true, schedule("custom_days", 10), "Repeats every 10 days", "2025-12-17"},
        {"weekly", true, schedule("weekly", 2), "Repeats every 2 weeks", "2025-12-17"},
        {"any other frequency counts months", true, schedule("yearly", 3), "Repeats every 3 months", "2025-12-17"},
    };
    for (const auto& c : cases) {
        EntryForm form;
        form.date = "2025-11-17";
        form.recurringOn = c.on;
        form.recurring = c.schedule;
        const EntryFigures f = entryFigures(form);
        // The title stays "Recurring Expense" because the form's type stays expense.
        EXPECT_EQ(f.recurringTitle, "Recurring Expense") << c.what;
        EXPECT_EQ(f.recurringSubtitle, c.subtitle) << c.what;
        EXPECT_EQ(f.recurringNext, c.next) << c.what;
    }
}

// --- Checks before a save ---------------------------------------------------------------

Category category(std::string id, EntryType type) {
    Category c;
    c.id = std::move(id);
    c.name = c.id;
    c.type = type;
    return c;
}

// List order matters: food is the first expense and salary the first income, so these are the
// fallbacks.
const SharedList<Category> kCategories = {category("salary", EntryType::Income), category("food", EntryType::Expense),
                                          category("rent", EntryType::Expense), category("gifts", EntryType::Income)};

EntryForm validForm() {
    EntryForm form;
    form.title = "Lunch";
    form.amount = "12.5";
    return form;
}

TEST(CheckEntry, TheFirstFailingCheckGivesItsMessage) {
    const std::string title = "Please enter a merchant or transaction title.";
    const std::string amount = "Please enter a valid positive amount.";
    struct Case {
        const char* title;
        const char* amount;
        const char* type;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"", "abc", "expense", title}, // the title is checked first
        {"   ", "12", "expense", title},
        {"\t\n", "12", "expense", title},
        {"Lunch", "0", "expense", amount},
        {"Lunch", "-5", "expense", amount},
        {"Lunch", "abc", "expense", amount},
        {"Lunch", "", "expense", amount},
        {"Lunch", " ", "expense", amount},
        {"Lunch", "0.001", "expense", none},
        {"Lunch", "12.5", "income", none},
    };
    for (const auto& c : cases) {
        EntryForm form;
        form.title = c.title;
        form.amount = c.amount;
        form.type = c.type;
        EXPECT_EQ(checkEntry(form, kCategories).problem, c.problem)
            << '"' << c.title << "\" / \"" << c.amount << '"';
    }
}

TEST(CheckEntry, WithoutAChoiceTheFirstCategoryOfTheTypeInStoreOrderIsUsed) {
    // The entry gets the trimmed title and the parsed amount. With no chosen category it takes the
    // first category of the form's type, in list order. A chosen id is kept even when its type
    // differs from the form's.
    EntryForm form = validForm();
    form.title = "  Lunch  ";
    EntryCheck check = checkEntry(form, kCategories);
    ASSERT_FALSE(check.problem);
    EXPECT_EQ(check.entry.title, "Lunch");
    EXPECT_EQ(check.entry.amount, 12.5);
    EXPECT_EQ(check.entry.categoryId, "food");

    form.type = "income";
    EXPECT_EQ(checkEntry(form, kCategories).entry.categoryId, "salary");

    form.categoryId = "rent"; // a choice stands, whatever its type
    EXPECT_EQ(checkEntry(form, kCategories).entry.categoryId, "rent");
}

TEST(CheckEntry, NoCategoryOfTheTypeAsksForOne) {
    // A category is missing only when none is chosen and none of the form's type exists in the
    // list.
    const SharedList<Category> expensesOnly = {category("food", EntryType::Expense)};
    EntryForm form = validForm();
    form.type = "income";
    EXPECT_EQ(checkEntry(form, expensesOnly).problem, "Please select or create a category first.");
    EXPECT_EQ(checkEntry(form, {}).problem, "Please select or create a category first.");
    form.categoryId = "food";
    EXPECT_FALSE(checkEntry(form, expensesOnly).problem) << "a selected category needs no list";

    // An empty category list still gives the amount message first, which shows the amount is
    // checked before the category.
    EntryForm bad = validForm();
    bad.amount = "0";
    EXPECT_EQ(checkEntry(bad, {}).problem, "Please enter a valid positive amount.") << "amount before category";
}

// --- The form over the bridge ------------------------------------------------------------

TEST(EntryForm, JsonRoundTripAndRefusesAnUnknownType) {
    // The JSON uses the key "unit_price" and writes null for a missing unit, and converting it
    // back gives an equal form. An unknown type throws std::invalid_argument, while an empty
    // object gives the defaults: expense with no schedule.
    EntryForm form = shoppingForm();
    form.recurringOn = true;
    form.recurring = schedule("weekly", 2);
    form.possibleDuplicate = true;
    const auto json = nlohmann::json(form);
    EXPECT_EQ(json["items"][1]["total"], -1.5);
    EXPECT_TRUE(json["items"][1]["unit_price"].is_null());
    EXPECT_EQ(json.get<EntryForm>(), form);

    EXPECT_THROW((nlohmann::json{{"type", "transfer"}}.get<EntryForm>()), std::invalid_argument);
    const auto bare = nlohmann::json::object().get<EntryForm>();
    EXPECT_EQ(bare.type, "expense");
    EXPECT_FALSE(bare.recurring);
}

TEST(EntryForm, ANewFormStartsTodayNowWithTheFirstWallet) {
    // The date and time come from the local clock, which is pinned to UTC. The wallet is the first
    // one in the list.
    quavel::testing::useTimeZone("UTC");
    Wallet first;
    first.id = "w1";
    Wallet second;
    second.id = "w2";
    // In UTC, localMs(2024, 3, 5, 10, 7) gives date 2024-03-05 and time 10:07.
    const auto form = newEntryForm({first, second}, quavel::testing::localMs(2024, 3, 5, 10, 7));
    EXPECT_EQ(form.date, "2024-03-05");
    EXPECT_EQ(form.time, "10:07");
    EXPECT_EQ(form.walletId, "w1");
    EXPECT_EQ(form.type, "expense");
    EXPECT_TRUE(form.amount.empty());
    EXPECT_FALSE(form.recurringOn);
    // With no wallets the wallet id stays empty.
    EXPECT_TRUE(newEntryForm({}, 0).walletId.empty());
}

} // namespace
