/*
 * Tests the bank-statement import path. statementRows turns a parsed statement's transactions
 * array into StatementRow values checked against a store view. guessCategory and categoryChoices
 * pick and list categories, and statementReview builds the review page's texts from the rows.
 * addStatementCategory creates categories from the dialog, and importStatementRows writes the
 * selected rows to the ledger. The fixture creates the database before making the view, and the
 * tests compare the exact strings the page shows.
 */
#include "screens/statements/statement_import.hpp"
#include "screens/statements/statement_review.hpp"
#include "screens/statements/statement_rows.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>

using namespace quavel;
using namespace quavel::screens::statements;
using ledger::Category;
using ledger::EntryType;
using nlohmann::json;

namespace {

struct StatementTest : ledger::testing::StoreFixture {
    std::unique_ptr<ledger::StoreView> view;
    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }
    std::vector<StatementRow> rows(const json& transactions) {
        return statementRows(json{{"transactions", transactions}}, *view);
    }
    // The key of a default category: "Restaurants", "Salary"…
    std::string idOf(const std::string& name) const {
        for (const auto& c : view->categories())
            if (c.name == name) return c.id;
        return "no " + name;
    }
    // Each field is a json so that cases can pass strings, numbers or null. type defaults to
    // expense and category to an empty text.
    static json entry(json date, json description, json amount, const char* type = "expense",
                      const char* category = "") {
        return {{"date", date}, {"description", description}, {"amount", amount}, {"type", type},
                {"category", category}};
    }
};

// Of the ten inputs only two survive. A zero, negative or text amount drops an entry, and so do an
// empty or blank description, an empty or null date, and a non-object. An entry with neither type
// nor category is kept and read as an expense.
TEST_F(StatementTest, OnlyEntriesWithDateDescriptionAndAPositiveAmountAreKept) {
    const auto kept = rows({entry("2025-03-01", "Zero", 0), entry("2025-03-01", "Refund", -5),
                            entry("2025-03-01", "Text amount", "12.00"), entry("2025-03-01", "", 3),
                            entry("2025-03-01", "  ", 3), entry("", "No date", 3), entry(nullptr, "Null date", 3),
                            json("not an entry"), entry("2025-03-02", "Kept", 7.25),
                            json{{"date", "2025-03-03"}, {"description", "No type or category"}, {"amount", 1}}});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].description, "Kept");
    EXPECT_EQ(kept[1].description, "No type or category");
    EXPECT_EQ(kept[1].type, EntryType::Expense);
    EXPECT_EQ(kept[1].categoryId, idOf("Restaurants")); // a missing category text reads as empty: the first expense category

    // A statement without a transactions array, or one that is a bare array, gives no rows.
    EXPECT_TRUE(statementRows(json{{"error", "x"}}, *view).empty());
    EXPECT_TRUE(statementRows(json::array(), *view).empty());
}

// The key joins the position among the kept rows, the date and the amount. The dropped first entry
// takes no position, so the two identical Coffee entries start at 0 and 1 and stay distinct.
TEST_F(StatementTest, KeysStartWithThePositionAmongTheKeptEntries) {
    const auto kept = rows({entry("2025-03-01", "Dropped", 0), entry("2025-03-01", "Coffee", 12.5),
                            entry("2025-03-01", "Coffee", 12.5), entry("2025-03-02", "Rent", 40)});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].key, "0-2025-03-01-12.5");
    EXPECT_EQ(kept[1].key, "1-2025-03-01-12.5");
    EXPECT_EQ(kept[2].key, "2-2025-03-02-40");
}

// Each received date is either normalised to year-month-day or kept as received. A kept date gets
// a dateProblem and leaves the row unselected. statementDate must agree with what the row stores.
TEST_F(StatementTest, DatesAreStoredNormalisedOrFlaggedNeverMovedToToday) {
    const struct {
        const char* received;
        std::optional<std::string> stored;
    } cases[] = {
        {"2025-03-15", "2025-03-15"},
        {"03/15/2025", "2025-03-15"},
        {"2025/3/7", "2025-03-07"},
        {"Mar 7, 2025", "2025-03-07"},
        {"7 March 2025", "2025-03-07"},
        {"2025-02-30", std::nullopt}, // no such day
        {"13/45/2025", std::nullopt},
        {"Mar 7", std::nullopt}, // no year
        {"pending", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the received text names the failing case in the test output.
        EXPECT_EQ(statementDate(c.received), c.stored) << c.received;
        const auto row = rows(json::array({entry(c.received, "Shop", 5)}));
        ASSERT_EQ(row.size(), 1u);
        if (c.stored) {
            EXPECT_EQ(row[0].date, *c.stored);
            EXPECT_FALSE(row[0].dateProblem);
            EXPECT_TRUE(row[0].selected);
        } else {
            EXPECT_EQ(row[0].date, c.received);
            EXPECT_EQ(row[0].dateProblem, std::string("Date not recognised: ") + c.received);
            EXPECT_FALSE(row[0].selected);
        }
    }
}

TEST_F(StatementTest, DuplicatesCompareTheStoredDateAndStartUnselected) {
    auto stored = tx("Grocer", 42.50);
    stored.date = "2025-03-15";
    view->addTransaction(stored);
    const auto kept = rows({entry("03/15/2025", "Grocer", 42.5), entry("2025-03-15", "Grocer", 42.5, "income"),
                            entry("2025-03-15", "Grocer", 42.509)});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[0].duplicate);
    EXPECT_FALSE(kept[0].selected);
    EXPECT_FALSE(kept[1].duplicate);
    EXPECT_TRUE(kept[1].selected);
    EXPECT_TRUE(kept[2].duplicate);
}

// Checks the order guessCategory tries. First comes a learned rule for the description, even one
// naming an income category for an expense row. Then come a name equal to the text ignoring case,
// a name containing the text or contained in it, and the categories created in the dialog. Last
// comes the first category of the row's type.
TEST(StatementCategoryGuess, LearnedRuleThenNameThenContainsThenFirstOfType) {
    auto category = [](std::string id, std::string name, EntryType type = EntryType::Expense) {
        Category c;
        c.id = std::move(id);
        c.name = std::move(name);
        c.type = type;
        return c;
    };
    const ledger::SharedList<Category> store = {category("food", "Food & Drink"), category("gro", "Groceries"),
                                                category("pay", "Salary", EntryType::Income)};
    // created repeats gro, which the store also holds; the case matching "Groceries" inside the
    // text still resolves to gro.
    const std::vector<Category> created = {category("new", "Gym"), category("gro", "Groceries")};
    // The learned rule knows only one title, and it must match exactly; every other description
    // falls through to the name matching.
    const LearnedCategory learned = [](std::string_view title) -> std::optional<std::string> {
        if (title == "PAYROLL ACME") return "pay";
        return std::nullopt;
    };
    const struct {
        const char* what;
        const char* description;
        const char* text;
        EntryType type;
        std::string id;
    } cases[] = {
        {"the learned rule, whatever its type", "PAYROLL ACME", "Groceries", EntryType::Expense, "pay"},
        {"a name equal to the text, ignoring case", "Shop", "GROCERIES", EntryType::Expense, "gro"},
        {"a name containing the text", "Shop", "drink", EntryType::Expense, "food"},
        {"a name inside the text", "Shop", "Groceries and household", EntryType::Expense, "gro"},
        {"a category created in the dialog", "Shop", "gym", EntryType::Expense, "new"},
        {"only categories of the row's type", "Shop", "Salary", EntryType::Expense, "food"},
        {"an empty text: the first of the type", "Shop", "", EntryType::Income, "pay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guessCategory(c.description, c.text, c.type, store, created, learned), c.id) << c.what;
    // With no categories at all and no rule for the title, the guess is an empty id.
    EXPECT_EQ(guessCategory("Shop", "Bonus", EntryType::Income, {}, {}, learned), "");
}

// An empty raw error gives a generic parse message. The four listed raw texts map to the
// fallback-models message. A plain message such as the monthly limit notice passes through
// unchanged.
TEST(StatementErrorText, EmptyModelFailuresAndPlainMessages) {
    EXPECT_EQ(statementErrorText(""), "Failed to parse statement. Please check the file and try again.");
    for (const char* raw : {"AI model attempts failed", "HTTP 500", "{\"error\":1}", "Bad JSON"})
        EXPECT_EQ(statementErrorText(raw),
                  "We were unable to extract statement transactions after trying multiple AI fallback models.")
            << raw;
    EXPECT_EQ(statementErrorText("Monthly AI limit reached"), "Monthly AI limit reached");
}

// Builds a review row directly, without statementRows.
StatementRow row(std::string date, double amount, EntryType type = EntryType::Expense, bool selected = true,
                 bool duplicate = false) {
    StatementRow r;
    // std::to_string prints six decimals, so the key for 12.5 on 2025-03-05 is
    // "2025-03-05-12.500000"; it only has to be distinct here.
    r.key = date + "-" + std::to_string(amount);
    r.date = std::move(date);
    r.description = "Shop";
    r.amount = amount;
    r.type = type;
    r.selected = selected;
    r.duplicate = duplicate;
    return r;
}

// There are four rows: two selected, an unselected duplicate with an empty date, and an unselected
// row with a dateProblem. foundText counts all four, while selectedText and the import label count
// only the two selected. The unticked duplicate keeps allSelected false.
TEST_F(StatementTest, ReviewTexts) {
    auto unreadable = row("pending", 3, EntryType::Expense, false);
    unreadable.dateProblem = "Date not recognised: pending";
    const std::vector<StatementRow> rows = {row("2025-03-05", 12.5), row("2025-12-31", 1200, EntryType::Income),
                                            row("", 7, EntryType::Expense, false, true), unreadable};
    const auto review = statementReview("march.pdf", rows, view->categories(), {});
    EXPECT_EQ(review.fileName, "march.pdf");
    EXPECT_EQ(review.foundText, "4 found");
    EXPECT_EQ(review.incomeText, "1 income");
    EXPECT_EQ(review.duplicatesText, "1 duplicates");
    EXPECT_FALSE(review.allSelected);
    EXPECT_EQ(review.selectedText, "2 of 4 selected");
    EXPECT_EQ(review.footerText, "2 will be imported");
    EXPECT_EQ(review.importLabel, "Import 2");
    EXPECT_TRUE(review.canImport);
    ASSERT_EQ(review.rows.size(), 4u);
    EXPECT_EQ(review.rows[0].dateText, "Mar 5, 25");
    EXPECT_EQ(review.rows[0].typeLabel, "\xE2\x88\x92 Expense");
    EXPECT_EQ(review.rows[0].amountText, "$12.50");
    EXPECT_EQ(review.rows[1].dateText, "Dec 31, 25");
    EXPECT_EQ(review.rows[1].typeLabel, "+ Income");
    // Review amounts have no thousands separator: 1200 shows as "$1200.00", unlike the wallets
    // screen.
    EXPECT_EQ(review.rows[1].amountText, "$1200.00");
    // An empty date shows a fixed placeholder, and an unreadable date is shown as received.
    EXPECT_EQ(review.rows[2].dateText, "\xE2\x80\x94");
    EXPECT_EQ(review.rows[3].dateText, "pending");

    // Nothing selected; a selected row whose date cannot be stored does not count.
    auto flagged = unreadable;
    flagged.selected = true;
    // The selected row here has a dateProblem, so zero rows count. The label keeps its trailing
    // space, the footer asks for a selection, and incomeText and duplicatesText are absent rather
    // than zero counts.
    const auto none = statementReview("a.pdf", {row("2025-03-05", 1, EntryType::Expense, false), flagged},
                                      view->categories(), {});
    EXPECT_EQ(none.selectedText, "0 of 2 selected");
    EXPECT_EQ(none.footerText, "Select transactions");
    EXPECT_EQ(none.importLabel, "Import ");
    EXPECT_FALSE(none.canImport);
    EXPECT_FALSE(none.incomeText);
    EXPECT_FALSE(none.duplicatesText);

    // Every row that can be ticked is: the header box is ticked.
    EXPECT_TRUE(statementReview("a.pdf", {row("2025-03-05", 1), unreadable}, view->categories(), {}).allSelected);
}

// Adds a Coffee subcategory under Restaurants. That new category is both in the store and in the
// created list passed below.
TEST_F(StatementTest, ChoicesPerTypeWithSubcategoriesAndCreatedOnesOnce) {
    const auto coffee = addStatementCategory(*view, " Coffee ", EntryType::Expense, idOf("Restaurants"));
    ASSERT_TRUE(coffee.categoryId);
    Category elsewhere;
    elsewhere.id = "x9";
    elsewhere.name = "Tips";
    elsewhere.type = EntryType::Income;
    const auto listed = view->categories().back();
    // For income, Coffee (an expense) is filtered out, while Tips, which the store lacks, is
    // appended after the store's Salary.
    const auto choices = categoryChoices(view->categories(), {listed, elsewhere}, EntryType::Income);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], (CategoryChoice{idOf("Salary"), "Salary"}));
    EXPECT_EQ(choices[1], (CategoryChoice{"x9", "Tips"}));
    // For expense, Coffee appears once, last, with its name trimmed and an indent marker in front
    // of it, as a subcategory.
    const auto expense = categoryChoices(view->categories(), {listed}, EntryType::Expense);
    ASSERT_EQ(expense.size(), 6u);
    EXPECT_EQ(expense[0], (CategoryChoice{idOf("Restaurants"), "Restaurants"}));
    EXPECT_EQ(expense[5], (CategoryChoice{*coffee.categoryId, "  \xE2\x86\xB3 Coffee"}));
}

// addStatementCategory answers either a categoryId or a problem text. A blank name is refused. A
// kept name is trimmed and gets the Tag icon and a fixed colour, with no parent when the parent id
// is empty. A parent id no category has gives a problem.
TEST_F(StatementTest, NewCategoryAndItsParentChoices) {
    EXPECT_EQ(addStatementCategory(*view, "  ", EntryType::Expense, "").problem, "Name is required");

    const auto top = addStatementCategory(*view, "  Utilities ", EntryType::Income, "");
    ASSERT_TRUE(top.categoryId);
    const auto& made = view->categories().back();
    EXPECT_EQ(made.id, *top.categoryId);
    EXPECT_EQ(made.name, "Utilities");
    EXPECT_EQ(made.type, EntryType::Income);
    EXPECT_EQ(made.icon, "Tag");
    EXPECT_EQ(made.color, "#94a3b8");
    // A top-level category may have parentId absent or empty; either one passes.
    EXPECT_FALSE(made.parentId && !made.parentId->empty());

    const auto sub = addStatementCategory(*view, "Water", EntryType::Income, *top.categoryId);
    ASSERT_TRUE(sub.categoryId);
    EXPECT_EQ(view->categories().back().parentId, *top.categoryId);
    EXPECT_TRUE(addStatementCategory(*view, "Gas", EntryType::Income, "gone").problem);

    // parentChoices lists only top-level categories of the given type, so the Water subcategory is
    // not offered. With any left, there is no note.
    const auto income = parentChoices(view->categories(), EntryType::Income);
    EXPECT_FALSE(income.note);
    ASSERT_EQ(income.parents.size(), 2u); // Salary and Utilities; Water is a subcategory
    EXPECT_EQ(income.parents[1], (CategoryChoice{*top.categoryId, "Utilities"}));

    // Deleting Water, Utilities and then Salary leaves no income category, so the answer carries a
    // note instead of parents.
    view->deleteCategory(*sub.categoryId);
    view->deleteCategory(*top.categoryId);
    view->deleteCategory(idOf("Salary"));
    const auto none = parentChoices(view->categories(), EntryType::Income);
    EXPECT_TRUE(none.parents.empty());
    EXPECT_EQ(none.note, "No income parent categories yet \xE2\x80\x94 save this as top-level first.");
}

// Row 0 is edited after reading: its title, category and type change, and row 1 is unselected. The
// import writes one transaction with the edited values, the normalised date, time 00:00, the first
// wallet, empty notes and paid set. It teaches a title rule for the edited title only, not for the
// statement's raw description.
TEST_F(StatementTest, ImportOfOneEditedRowTitlesAndTeachesWithTheEdit) {
    const auto before = view->transactions().size();
    auto kept = rows({entry("03/15/2025", "AMZN MKTP US*2K4", 25.99, "expense", "Shopping"),
                      entry("2025-03-16", "Left out", 3)});
    ASSERT_EQ(kept.size(), 2u);
    kept[0].description = "Amazon";
    kept[0].categoryId = idOf("Entertainment");
    kept[0].type = EntryType::Income;
    kept[1].selected = false;
    const auto outcome = importStatementRows(*view, kept);
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.heading, "1 transactions imported");
    EXPECT_FALSE(outcome.problem);
    ASSERT_EQ(view->transactions().size(), before + 1);
    // Index 0 is the imported one, because a new transaction goes to the front.
    const auto& t = view->transactions()[0];
    EXPECT_EQ(t.title.str(), "Amazon");
    EXPECT_EQ(t.amount, 25.99);
    EXPECT_EQ(t.date.str(), "2025-03-15");
    EXPECT_EQ(t.time.str(), "00:00");
    EXPECT_EQ(t.type, EntryType::Income);
    EXPECT_EQ(t.categoryId.str(), idOf("Entertainment"));
    EXPECT_EQ(t.walletId.str(), view->wallets()[0].id);
    EXPECT_EQ(t.notes.str(), "");
    EXPECT_TRUE(t.paid);
    // The rule links the edited title to the edited category, not to the Shopping text the
    // statement suggested.
    EXPECT_EQ(view->getCategoryForTitle("Amazon"), idOf("Entertainment"));
    EXPECT_EQ(view->getCategoryForTitle("AMZN MKTP US*2K4"), std::nullopt);
    // The database's transactions table grew by one as well, so the write reached the ledger and
    // not only the view.
    EXPECT_EQ(count("transactions"), before + 1);
}

// A single selected row with an unreadable date makes the whole import refuse. Nothing is written,
// not even the valid first row, and problem carries that row's date message.
TEST_F(StatementTest, ImportRefusesASelectedRowWhoseDateCannotBeStored) {
    const auto before = view->transactions().size();
    auto kept = rows({entry("2025-03-15", "Fine", 5), entry("someday", "Unreadable", 6)});
    kept[1].selected = true; // the page cannot tick it, but a call may still send it ticked
    const auto outcome = importStatementRows(*view, kept);
    EXPECT_EQ(outcome.imported, 0);
    EXPECT_EQ(outcome.problem, "Date not recognised: someday");
    EXPECT_EQ(view->transactions().size(), before);
}

} // namespace
