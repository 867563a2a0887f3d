/*
 * Tests the transaction screen pieces at three levels. First, pure functions turn hand-built
 * categories and transactions into list rows and detail views. Second, on a StoreFixture ledger,
 * it reads stored receipt items and builds and saves the edit dialog. Third, it drives commands by
 * name with JSON arguments, from a new entry form through save, list, detail, edit and delete. The
 * store tests create the database before making a view. The command tests register both the entry
 * and the transaction command sets on the fixture's registry before opening a view.
 */
#include "screens/entry/entry_commands.hpp"
#include "screens/entry/entry_save.hpp"
#include "screens/transactions/edit_dialog.hpp"
#include "screens/transactions/transaction_commands.hpp"
#include "screens/transactions/transaction_detail.hpp"
#include "screens/transactions/transaction_row.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;
using namespace quavel::screens;
using namespace quavel::screens::transactions;

namespace {

// Short alias so that optional fields in the case tables and builders can be written as none.
constexpr std::nullopt_t none = std::nullopt;

// Defaults give a glyph icon, a colour with a leading "#", and no parent, so each case only spells
// out what it tests.
Category category(std::string id, std::string name, std::string icon = "Tag", std::string color = "#3B82F6",
                  std::optional<std::string> parentId = none) {
    Category c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.icon = std::move(icon);
    c.color = std::move(color);
    c.parentId = std::move(parentId);
    return c;
}

// Each entry covers one case: an emoji icon with a colour that lacks "#", a subcategory of food, a
// lower-case name, and a name ("Salary") that differs from its id ("pay"), so the avatar letter is
// shown to come from the name.
const SharedList<Category> kCategories = {
    category("food", "Food", "\U0001F354", "EF4444"),           // 🍔, a colour without "#"
    category("coffee", "Coffee", "Coffee", "#8B5CF6", "food"), // a subcategory
    category("rent", "rent", "Home"),
    category("pay", "Salary", "Briefcase", "#10B981"),
};

// Every transaction gets id "t1", the same title and the same date; the other fields keep
// Transaction's defaults, which the row test reads as paid and not recurring.
Transaction transaction(std::string categoryId, double amount, EntryType type = EntryType::Expense) {
    Transaction t;
    t.id = "t1";
    t.title = "Corner Shop";
    t.amount = amount;
    t.type = type;
    t.categoryId = std::move(categoryId);
    t.date = "2026-01-05";
    return t;
}

// --- The list row ----------------------------------------------------------------------

TEST(TransactionRow, ColourAvatarChipAndSignedAmount) {
    const CategoryLookup lookup(kCategories);
    struct Case {
        const char* what;
        Transaction t;
        const char* color;
        bool emoji;
        const char* icon;
        const char* letter;
        std::optional<std::string> chip;
        const char* amount;
    };
    // Expense amounts use U+2212 as the minus sign and income uses "+". A third decimal is kept
    // when present: 1200.456 shows as "−$1,200.456" and 0.1235 as "−$0.124". An empty or unknown
    // category id falls back to colour #94a3b8, an empty icon, letter "U" and no chip.
    const Case cases[] = {
        {"an emoji category, a colour given a #", transaction("food", 1000), "#EF4444", true, "\U0001F354", "F", "Food",
         "\u2212$1,000.00"},
        {"a subcategory chip names its parent", transaction("coffee", 3.5), "#8B5CF6", false, "Coffee", "C",
         "Food \u203A Coffee", "\u2212$3.50"},
        {"a glyph icon shows the upper-case initial", transaction("rent", 1200.456), "#3B82F6", false, "Home", "R",
         "rent", "\u2212$1,200.456"},
        {"income is written with a plus", transaction("pay", 12.5, EntryType::Income), "#10B981", false, "Briefcase",
         "S", "Salary", "+$12.50"},
        {"no category", transaction("", 0.1235), "#94a3b8", false, "", "U", none, "\u2212$0.124"},
        {"a category that is gone", transaction("gone", 2), "#94a3b8", false, "", "U", none, "\u2212$2.00"},
    };
    for (const auto& c : cases) {
        const TransactionRow row = transactionRow(c.t, lookup);
        EXPECT_EQ(row.color, c.color) << c.what;
        EXPECT_EQ(row.avatar.isEmoji, c.emoji) << c.what;
        EXPECT_EQ(row.avatar.icon, c.icon) << c.what;
        // The letter is only checked for glyph avatars; for an emoji avatar it is not part of the
        // expected result.
        if (!c.emoji) {
            EXPECT_EQ(row.avatar.letter, c.letter) << c.what;
        }
        EXPECT_EQ(row.categoryChip, c.chip) << c.what;
        EXPECT_EQ(row.amountText, c.amount) << c.what;
    }
}

TEST(TransactionRow, MarksPendingRecurringAndType) {
    const CategoryLookup lookup(kCategories);
    Transaction t = transaction("food", 40);
    t.time = "12:30";
    TransactionRow row = transactionRow(t, lookup);
    EXPECT_EQ(row.badge, "expense");
    EXPECT_FALSE(row.pending);
    EXPECT_FALSE(row.recurring);
    EXPECT_EQ(row.time, "12:30");
    EXPECT_EQ(row.title, "Corner Shop");
    EXPECT_EQ(row.id, "t1");

    // Unpaid with a rule key: the badge switches to "pending" and recurring is set, while the
    // amount text still carries the expense sign.
    t.paid = false;
    t.recurringFk = SharedText("rec_1");
    row = transactionRow(t, lookup);
    EXPECT_EQ(row.badge, "pending");
    EXPECT_TRUE(row.pending);
    EXPECT_TRUE(row.recurring);
    EXPECT_EQ(row.amountText, "\u2212$40.00") << "a pending amount keeps its sign";

    t.type = EntryType::Income;
    t.paid = true;
    // A rule key that holds an empty string counts as no rule, so recurring stays false.
    t.recurringFk = SharedText("");
    row = transactionRow(t, lookup);
    EXPECT_EQ(row.badge, "income");
    EXPECT_FALSE(row.recurring) << "an empty rule key is no rule";

    // The row's JSON writes a missing chip as null and carries the fallback letter and colour.
    const auto json = nlohmann::json(transactionRow(transaction("", 5), lookup));
    EXPECT_TRUE(json["categoryChip"].is_null());
    EXPECT_EQ(json["avatar"]["letter"], "U");
    EXPECT_EQ(json["color"], "#94a3b8");
}

// --- The detail view -------------------------------------------------------------------

StoredReceiptItem stored(std::string name, std::optional<double> unit, std::optional<double> quantity,
                         std::optional<double> total) {
    // The arguments follow the aggregate's field order: name, unit price, quantity, total.
    return StoredReceiptItem{std::move(name), unit, quantity, total};
}

// Milk with a coupon under it and a loaf stored by its unit price only.
const std::vector<StoredReceiptItem> kStoredItems = {stored("Milk", 3.00, 2, 6.00), stored("Coupon", none, 1, -1.50),
                                                     stored("Bread", 2.50, none, none)};

// The subtitle joins the category name, the date as "Jan 05, 2026" and the time when set,
// separated by U+00B7. No category reads "Uncategorized". A subcategory shows only its own name,
// unlike the row chip, which shows "Food › Coffee".
TEST(TransactionDetail, SubtitleNamesCategoryDateAndTimeWhenSet) {
    const CategoryLookup lookup(kCategories);
    Transaction t = transaction("", 10);
    EXPECT_EQ(transactionDetail(t, lookup, {}).subtitle, "Uncategorized \u00B7 Jan 05, 2026");
    t.time = "12:30";
    EXPECT_EQ(transactionDetail(t, lookup, {}).subtitle, "Uncategorized \u00B7 Jan 05, 2026 \u00B7 12:30");
    t.categoryId = "coffee";
    EXPECT_EQ(transactionDetail(t, lookup, {}).subtitle, "Coffee \u00B7 Jan 05, 2026 \u00B7 12:30");
}

TEST(TransactionDetail, StateAmountPendingBlockAndRecurringSeries) {
    const CategoryLookup lookup(kCategories);
    struct Case {
        const char* what;
        EntryType type;
        bool paid;
        std::optional<std::string> rule;
        const char* state;
        const char* amount;
        bool series;
    };
    // The detail amount uses an ASCII hyphen ("-$1,000.00"), not the row's U+2212. The series
    // block appears only for a paid transaction with a rule; a pending one gets the pending block
    // instead, with the rule id or null.
    const Case cases[] = {
        {"a paid expense", EntryType::Expense, true, none, "expense", "-$1,000.00", false},
        {"a paid income", EntryType::Income, true, none, "income", "+$1,000.00", false},
        {"a paid occurrence of a series", EntryType::Expense, true, "rec_1", "expense", "-$1,000.00", true},
        {"a pending occurrence", EntryType::Expense, false, "rec_1", "pending", "-$1,000.00", false},
        {"a pending income without a rule", EntryType::Income, false, none, "pending", "+$1,000.00", false},
    };
    for (const auto& c : cases) {
        Transaction t = transaction("food", 1000, c.type);
        t.paid = c.paid;
        if (c.rule) t.recurringFk = SharedText(*c.rule);
        const TransactionDetail d = transactionDetail(t, lookup, {});
        EXPECT_EQ(d.state, c.state) << c.what;
        EXPECT_EQ(d.amountText, c.amount) << c.what;
        EXPECT_EQ(d.pending, !c.paid) << c.what;
        EXPECT_EQ(d.recurring, c.rule.has_value()) << c.what;
        EXPECT_EQ(d.ruleId, c.rule) << c.what;
        EXPECT_EQ(d.recurringSeries, c.series) << c.what;

        // In JSON, the pending block is null for a paid transaction; otherwise it carries ruleId,
        // which is null when there is no rule.
        const auto json = nlohmann::json(d);
        if (c.paid)
            EXPECT_TRUE(json["pending"].is_null()) << c.what;
        else
            EXPECT_EQ(json["pending"]["ruleId"], c.rule ? nlohmann::json(*c.rule) : nlohmann::json(nullptr)) << c.what;
        if (c.series)
            EXPECT_EQ(json["recurringSeries"]["ruleId"], *c.rule) << c.what;
        else
            EXPECT_TRUE(json["recurringSeries"].is_null()) << c.what;
    }
}

// With shipping, tax and discount all zero there is no breakdown, even though items exist. The
// items count is 2, not 3, because the coupon is folded into the line above it.
TEST(TransactionDetail, NoBreakdownWithoutShippingTaxOrDiscountEvenWithItems) {
    const TransactionDetail d = transactionDetail(transaction("food", 7), CategoryLookup(kCategories), kStoredItems);
    EXPECT_FALSE(d.breakdown);
    EXPECT_EQ(d.items.size(), 2u) << "the items are listed all the same";
    EXPECT_TRUE(nlohmann::json(d)["breakdown"].is_null());
}

// The subtotal is 6.00 − 1.50 + 2.50 = 7.00. Total shows the booked 99, not 7 + 4 + 1.5 − 2 =
// 10.5, so the breakdown never recomputes the amount.
TEST(TransactionDetail, BreakdownAddsTheStoredItemsAndShowsTheStoredAmount) {
    const CategoryLookup lookup(kCategories);
    Transaction t = transaction("food", 99); // not the sum below: the booked amount is shown
    t.shipping = 4;
    t.tax = 1.5;
    t.discount = 2;
    auto lines = transactionDetail(t, lookup, kStoredItems).breakdown;
    ASSERT_TRUE(lines);
    // 6.00 - 1.50 + 2.50 (a unit price stands in for a missing total)
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Items subtotal", "$7.00"}, {"Shipping", "+$4.00"}, {"Tax", "+$1.50"},
        {"Discount / credit", "\u2212$2.00"}, {"Total", "$99.00"}};
    ASSERT_EQ(lines->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*lines)[i].label, expected[i].first);
        EXPECT_EQ((*lines)[i].value, expected[i].second) << expected[i].first;
    }

    // Without items there is no subtotal line, and extras at zero are dropped, which leaves only
    // Tax and Total. Total 1234.5 reads "$1234.50", without the thousands separator that the row
    // amounts use.
    t.shipping = 0;
    t.discount = 0;
    t.amount = 1234.5;
    lines = transactionDetail(t, lookup, {}).breakdown;
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u) << "no items: no subtotal; only the extras above 0";
    EXPECT_EQ((*lines)[0].label, "Tax");
    EXPECT_EQ((*lines)[1].label, "Total");
    EXPECT_EQ((*lines)[1].value, "$1234.50") << "plain money text";
}

// The coupon has no unit price and a negative total, so it is folded into Milk: 6.00 − 1.50 =
// 4.50. Bread has no quantity and no total, so it shows quantity "1" and its unit price 2.50 as
// its total.
TEST(TransactionDetail, ItemsAreCleanedNotesAndDeleteConfirmation) {
    Transaction t = transaction("food", 7);
    const TransactionDetail d = transactionDetail(t, CategoryLookup(kCategories), kStoredItems);
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].name, "Milk");
    EXPECT_EQ(d.items[0].quantityText, "2");
    EXPECT_EQ(d.items[0].totalText, "$4.50") << "the coupon is folded in";
    EXPECT_EQ(d.items[1].name, "Bread");
    EXPECT_EQ(d.items[1].quantityText, "1");
    EXPECT_EQ(d.items[1].totalText, "$2.50");
    EXPECT_FALSE(d.notes);
    EXPECT_EQ(nlohmann::json(d)["itemCount"], 2);

    t.notes = "for the party";
    EXPECT_EQ(transactionDetail(t, CategoryLookup(kCategories), {}).notes, "for the party");

    // The delete confirmation is part of every detail and has fixed texts.
    const Confirmation c = d.deleteConfirmation;
    EXPECT_EQ(c.title, "Delete Transaction");
    EXPECT_EQ(c.message, "Are you sure you want to delete this transaction? This action cannot be undone.");
    EXPECT_EQ(c.confirmLabel, "Delete");
    EXPECT_EQ(c.cancelLabel, "Cancel");
}

// --- On a ledger: stored items and the edit dialog -------------------------------------

struct TransactionPiecesStoreTest : StoreFixture {
    // SetUp creates the database first, so the view is made over existing tables.
    std::unique_ptr<StoreView> view;
    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }
    // Returns the first category of the given type in store order, or an empty id when there is
    // none.
    std::string firstCategory(EntryType type) const {
        for (const auto& c : view->categories())
            if (c.type == type) return c.id;
        return {};
    }
    // Reads through a new view so the check sees what the store holds, not state cached in view. A
    // missing id records a failure and returns an empty transaction, so the test keeps running.
    Transaction reloaded(const std::string& id) {
        const auto fresh = makeView();
        for (const auto& t : fresh->transactions())
            if (t.id == id) return t;
        ADD_FAILURE() << "transaction " << id << " is not in the ledger";
        return {};
    }
};

TEST_F(TransactionPiecesStoreTest, ReadsTheItemsOfOneTransactionInOrder) {
    auto insert = [&](const char* name, double unit, double quantity, double total, const char* transactionId) {
        // The seven bound values follow the statement's order: name, shop, unit price, quantity,
        // total, date and transaction id.
        db.runStatement(entry::kInsertReceiptItem, {name, "Shop", unit, quantity, total, "2026-01-05", transactionId});
    };
    insert("Milk", 3, 2, 6, "t1");
    insert("Other", 1, 1, 1, "t2");
    insert("Coupon", 0, 1, -1.5, "t1");
    // Only t1's rows come back, in insertion order; the row for t2 that sits between them is
    // skipped.
    const auto items = readReceiptItems(db, "t1");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Milk");
    EXPECT_EQ(items[0].unitPrice, 3);
    EXPECT_EQ(items[0].quantity, 2);
    EXPECT_EQ(items[0].totalPrice, 6);
    EXPECT_EQ(items[1].name, "Coupon");
    EXPECT_EQ(items[1].totalPrice, -1.5);
    EXPECT_TRUE(readReceiptItems(db, "none").empty());

    // Dropping the table makes the query fail; the reader answers with an empty list instead of
    // throwing.
    db.runStatement("DROP TABLE receipt_items");
    EXPECT_TRUE(readReceiptItems(db, "t1").empty()) << "a failing query is an empty list";
}

TEST_F(TransactionPiecesStoreTest, EditDialogIsPrefilledWithExtrasOnlyWhenNotZero) {
    const std::string food = firstCategory(EntryType::Expense);
    Transaction t = tx("Corner Shop", 12.5, EntryType::Expense, food, view->wallets()[0].id);
    t.tax = 1.5;
    t.notes = "weekly";
    const std::string id = view->addTransaction(t);

    const auto dialog = editTransactionDialog(*view, id);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->transactionId, id);
    const EditTransactionFields& f = dialog->fields;
    EXPECT_EQ(f.type, "expense");
    EXPECT_EQ(f.amount, "12.5");
    EXPECT_EQ(f.title, "Corner Shop");
    EXPECT_EQ(f.date, "2024-03-05");
    EXPECT_EQ(f.categoryId, food);
    EXPECT_EQ(f.walletId, view->wallets()[0].id);
    // Extras at zero show as empty fields, and non-zero numbers use their shortest text ("1.5",
    // "12.5").
    EXPECT_EQ(f.shipping, "");
    EXPECT_EQ(f.tax, "1.5");
    EXPECT_EQ(f.discount, "");
    EXPECT_EQ(f.notes, "weekly");

    // Every category of each type, in store order.
    std::vector<std::string> expenses, incomes;
    // The expected ids split the store's categories by type and keep store order; the dialog's
    // options are compared as id sequences.
    for (const auto& c : view->categories()) (c.type == EntryType::Income ? incomes : expenses).push_back(c.id);
    std::vector<std::string> shownExpenses, shownIncomes;
    for (const auto& o : dialog->expenseCategories) shownExpenses.push_back(o.id);
    for (const auto& o : dialog->incomeCategories) shownIncomes.push_back(o.id);
    EXPECT_EQ(shownExpenses, expenses);
    EXPECT_EQ(shownIncomes, incomes);
    EXPECT_FALSE(dialog->showWallet) << "one wallet: no wallet field";

    // A second wallet turns the wallet field on.
    view->addWallet(Wallet{.name = "Cash"});
    EXPECT_TRUE(editTransactionDialog(*view, id)->showWallet);
    // An unknown id gives an empty optional.
    EXPECT_FALSE(editTransactionDialog(*view, "missing"));
}

TEST_F(TransactionPiecesStoreTest, SavingAnEditChangesTheDialogsFieldsOnly) {
    const std::string food = firstCategory(EntryType::Expense);
    Transaction t = tx("Gym", 40, EntryType::Expense, food);
    t.time = "08:15";
    t.paid = false;
    t.recurringFk = SharedText("rec_9");
    t.shipping = 3;
    const std::string id = view->addTransaction(t);
    // The number of learned title rules is taken before the save so it can be compared after it.
    const auto titleRules = count("associated_titles");

    EditTransactionFields f = editTransactionDialog(*view, id)->fields;
    f.title = "  Gym & Spa ";
    f.amount = "45.5";
    f.date = "2024-03-09";
    f.notes = "annual";
    f.shipping = "-4";
    f.tax = "abc";
    f.discount = "1";
    // The title is stored with its spaces as typed. Shipping "-4" is stored as 4 and the
    // unparsable tax "abc" as 0. Time, paid and the rule key are not in the dialog, so they keep
    // their earlier values.
    ASSERT_TRUE(saveTransactionEdit(*view, id, f));
    Transaction saved = reloaded(id);
    EXPECT_EQ(saved.title.str(), "  Gym & Spa ") << "the title as typed";
    EXPECT_EQ(saved.amount, 45.5);
    EXPECT_EQ(saved.date.str(), "2024-03-09");
    EXPECT_EQ(saved.notes.str(), "annual");
    EXPECT_EQ(saved.shipping, 4);
    EXPECT_EQ(saved.tax, 0);
    EXPECT_EQ(saved.discount, 1);
    EXPECT_EQ(saved.time.str(), "08:15");
    EXPECT_FALSE(saved.paid);
    ASSERT_TRUE(saved.recurringFk);
    EXPECT_EQ(saved.recurringFk->str(), "rec_9");
    EXPECT_EQ(count("associated_titles"), titleRules) << "an edit learns no title rule";

    // Income zeroes the extras; an amount that is no number keeps the old one.
    f.type = "income";
    f.categoryId = firstCategory(EntryType::Income);
    f.amount = "abc";
    f.shipping = "4";
    f.discount = "1";
    ASSERT_TRUE(saveTransactionEdit(*view, id, f));
    saved = reloaded(id);
    EXPECT_EQ(saved.type, EntryType::Income);
    EXPECT_EQ(saved.categoryId.str(), firstCategory(EntryType::Income));
    EXPECT_EQ(saved.amount, 45.5);
    EXPECT_EQ(saved.shipping, 0);
    EXPECT_EQ(saved.tax, 0);
    EXPECT_EQ(saved.discount, 0);

    // Saving under an unknown id reports false.
    EXPECT_FALSE(saveTransactionEdit(*view, "missing", f));
}

// --- Over the bridge ---------------------------------------------------------------------

struct TransactionCommandsTest : CommandFixture {
    // Holds the id returned by open(); every command that needs a view takes it as viewId.
    std::string view;
    void SetUp() override {
        CommandFixture::SetUp();
        // Both sets are needed: the entry commands create the transaction, and the transaction
        // commands list, show and edit it.
        screens::entry::registerEntryCommands(registry, views);
        registerTransactionCommands(registry, views);
        view = open();
    }
};

TEST_F(TransactionCommandsTest, EnterSaveListShowEditAndDelete) {
    // A new form comes with defaults and a 32-character save token, and each call issues a
    // different token.
    const auto fresh = ok("entry.newForm", {{"viewId", view}});
    Json form = fresh["form"];
    EXPECT_EQ(form["date"], "2024-03-05");
    EXPECT_EQ(form["time"], "10:00");
    EXPECT_EQ(form["type"], "expense");
    EXPECT_FALSE(form["walletId"].get<std::string>().empty());
    EXPECT_EQ(fresh["showWallet"], false);
    const auto token = fresh["saveToken"].get<std::string>();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(ok("entry.newForm", {{"viewId", view}})["saveToken"], token) << "each form its own key";

    // addItem trims the name and computes total = 2 × 2.10 = 4.2. A blank name gives null instead
    // of an item.
    const auto croissants = ok("entry.addItem", {{"name", " Croissant "}, {"quantity", "2"}, {"unitPrice", "2.10"}});
    EXPECT_EQ(croissants, (Json{{"name", "Croissant"}, {"quantity", 2}, {"unit_price", 2.1}, {"total", 4.2}}));
    EXPECT_TRUE(ok("entry.addItem", {{"name", " "}, {"quantity", "1"}, {"unitPrice", "1"}}).is_null());
    // editItem with an empty unit price keeps the given total, −0.70, which makes the item a
    // discount.
    const auto coupon = ok("entry.editItem", {{"item", croissants},
                                              {"name", "Coupon"},
                                              {"quantity", "1"},
                                              {"unitPrice", ""},
                                              {"total", "-0.70"}});
    EXPECT_EQ(coupon["total"], -0.7);
    form["items"] = Json::array({croissants, coupon});
    form["title"] = "Bakery";
    form["amount"] = "3.50";
    form["date"] = "2025-11-03";
    form["tax"] = "0";
    // The items sum to 4.20 − 0.70 = 3.50, which matches the amount 3.50, so mismatch is null; the
    // negative item is reported as a discount note.
    const auto figures = ok("entry.figures", {{"form", form}});
    EXPECT_EQ(figures["itemsSubtotalText"], "$3.50");
    EXPECT_EQ(figures["discountNote"], "(Discount: -$0.70)");
    EXPECT_TRUE(figures["mismatch"].is_null());

    // The route points at the month of the form's date. Saving again with the same token returns
    // the identical answer, and the list below still holds a single row.
    const auto saved = ok("entry.save", {{"viewId", view}, {"saveToken", token}, {"form", form}});
    ASSERT_EQ(saved["saved"], true) << saved.dump();
    EXPECT_EQ(saved["route"], "/transactions?year=2025&month=11");
    EXPECT_TRUE(saved["error"].is_null());
    const auto id = saved["transactionId"].get<std::string>();
    EXPECT_EQ(ok("entry.save", {{"viewId", view}, {"saveToken", token}, {"form", form}}), saved)
        << "a second click answers the same";

    // November's rows, as the list screen reads them: the list, then its lines.
    const auto novemberRows = [&] {
        const auto list = ok("transactions.list", {{"viewId", view}, {"query", {{"year", 2025}, {"monthIndex", 11}}}});
        const auto lines = ok("transactions.lines",
                              {{"viewId", view}, {"listId", list["listId"]}, {"offset", 0}, {"limit", 50}})["lines"];
        Json rows = Json::array();
        for (const auto& line : lines)
            if (line["kind"] == "row") rows.push_back(line["row"]);
        return rows;
    };
    auto month = novemberRows();
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(month[0]["id"], id);
    EXPECT_EQ(month[0]["amountText"], "\u2212$3.50");

    // itemCount is 1 because the coupon was folded into the croissants before storing (4.20 − 0.70
    // = 3.50). With no extras, there is no breakdown.
    const auto detail = ok("transactions.detail", {{"viewId", view}, {"transactionId", id}});
    EXPECT_EQ(detail["title"], "Bakery");
    EXPECT_EQ(detail["amountText"], "-$3.50");
    EXPECT_EQ(detail["itemCount"], 1);
    EXPECT_EQ(detail["items"][0]["name"], "Croissant");
    EXPECT_EQ(detail["items"][0]["totalText"], "$3.50") << "stored with the coupon folded in";
    EXPECT_TRUE(detail["breakdown"].is_null());
    EXPECT_TRUE(detail["pending"].is_null());

    // The dialog shows the amount as "3.5", and the tax entered as "0" comes back empty.
    auto dialog = ok("transactions.editDialog", {{"viewId", view}, {"transactionId", id}});
    EXPECT_EQ(dialog["fields"]["amount"], "3.5");
    EXPECT_EQ(dialog["fields"]["tax"], "");
    Json fields = dialog["fields"];
    fields["amount"] = "4";
    fields["title"] = "Bakery Co";
    fields["shipping"] = "1";
    // After the edit there is an extra (shipping 1), so a breakdown appears: the stored items
    // subtotal 3.50, shipping +1.00 and the booked total 4.00.
    ok("transactions.saveEdit", {{"viewId", view}, {"transactionId", id}, {"fields", fields}});
    month = novemberRows();
    EXPECT_EQ(month[0]["title"], "Bakery Co");
    EXPECT_EQ(month[0]["amountText"], "\u2212$4.00");
    const auto breakdown = ok("transactions.detail", {{"viewId", view}, {"transactionId", id}})["breakdown"];
    ASSERT_EQ(breakdown.size(), 3u) << breakdown.dump();
    EXPECT_EQ(breakdown[0]["value"], "$3.50") << "the stored items";
    EXPECT_EQ(breakdown[1]["label"], "Shipping");
    EXPECT_EQ(breakdown[1]["value"], "+$1.00");
    EXPECT_EQ(breakdown[2]["value"], "$4.00");

    // Deleting goes through the store command; afterwards the month is empty and the detail
    // answers null.
    ok("store.deleteTransaction", {{"viewId", view}, {"id", id}});
    EXPECT_TRUE(novemberRows().empty());
    EXPECT_TRUE(ok("transactions.detail", {{"viewId", view}, {"transactionId", id}}).is_null());
}

// Unknown ids answer null instead of an error, for both the detail and the dialog.
TEST_F(TransactionCommandsTest, UnknownTransactionsAnswerNullAndChecksAnswerTheirMessage) {
    EXPECT_TRUE(ok("transactions.detail", {{"viewId", view}, {"transactionId", "nope"}}).is_null());
    EXPECT_TRUE(ok("transactions.editDialog", {{"viewId", view}, {"transactionId", "nope"}}).is_null());

    Json form = ok("entry.newForm", {{"viewId", view}})["form"];
    form["title"] = "Lunch";
    form["amount"] = "-5";
    // A negative amount is refused with a message and nothing is stored; the token "k" needs no
    // issued form.
    const auto refused = ok("entry.save", {{"viewId", view}, {"saveToken", "k"}, {"form", form}});
    EXPECT_EQ(refused["saved"], false);
    EXPECT_EQ(refused["problem"], "Please enter a valid positive amount.");
    EXPECT_EQ(count("transactions"), 0u);

    form["type"] = "transfer";
    // An unknown type makes the call itself fail, instead of answering saved false.
    EXPECT_FALSE(call("entry.save", {{"viewId", view}, {"saveToken", "k"}, {"form", form}}).ok);

    // The discard confirmation takes no arguments and has fixed texts.
    const auto discard = ok("entry.discardConfirmation");
    EXPECT_EQ(discard["title"], "Discard changes?");
    EXPECT_EQ(discard["message"], "You have unsaved data. If you leave now it will be lost.");
    EXPECT_EQ(discard["confirmLabel"], "Discard");
    EXPECT_EQ(discard["cancelLabel"], "Cancel");
}

} // namespace
