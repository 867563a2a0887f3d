/*
 * Tests the budgets screen: the figures on each budget card, which transactions count toward a
 * budget in a chosen period, the heading and caption for that period, and the dialogs that create,
 * edit and delete budgets. The figure tests build budgets and transactions directly. The store
 * tests go through a StoreView from StoreFixture. The command test calls the registered budgets
 * commands with JSON, the way the page does. The store's own getBudgetSpent is checked against the
 * screen to show that the two measure spending differently.
 */
#include "screens/budgets/budget_commands.hpp"
#include "screens/budgets/budget_dialogs.hpp"
#include "screens/budgets/budget_figures.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quavel::ledger;
using namespace quavel::screens::budgets;
using quavel::ledger::testing::CommandFixture;
using quavel::ledger::testing::StoreFixture;

namespace {

// Builds a transaction with only the fields the figures read; the defaults give a paid expense in
// the food category.
Transaction spending(double amount, std::string date, std::string categoryId = "food",
                     EntryType type = EntryType::Expense, bool paid = true) {
    Transaction t;
    t.amount = amount;
    t.date = std::move(date);
    t.categoryId = std::move(categoryId);
    t.type = type;
    t.paid = paid;
    return t;
}

// A budget named Groceries over the given categories, food by default; an empty list is used below
// for a budget over all categories.
Budget budget(std::string id, double limit, std::vector<std::string> categoryIds = {"food"}) {
    Budget b;
    b.id = std::move(id);
    b.name = "Groceries";
    b.amount = limit;
    b.categoryIds = std::move(categoryIds);
    return b;
}

// Year 2024, month 3. The cases below use month 0 for the whole year and no year for every year.
const BudgetPeriod kMarch2024{2024, 3};

// Builds the screen for one budget and returns its card, flagging the test if the screen does not
// hold exactly one.
BudgetCard onlyCard(const Budget& b, const SharedList<Transaction>& transactions,
                    const BudgetPeriod& period = kMarch2024) {
    const BudgetsScreen screen = budgetsScreen(SharedList<Budget>{b}, transactions, period);
    EXPECT_EQ(screen.budgets.size(), 1u);
    return screen.budgets.at(0);
}

TEST(BudgetFigures, CardTextsForSpendingUnderAtAndOverTheLimit) {
    struct Case {
        double limit;
        double spent;
        int percent;
        bool over;
        const char* left;
        const char* limitLine;
        const char* percentText;
        const char* used;
    };
    // Worked rows: 40 of 100 leaves $60.00 at 40%. 150 of 100 caps the percent at 100, marks the
    // card over and keeps left at $0.00. 0.5 of 100 is 0.5%, which rounds up to 1%. Money keeps at
    // least two decimals but more when the value has them ($66.667, $0.125), while the limit line
    // drops trailing zeros ($1,234.5).
    const Case cases[] = {
        {100, 40, 40, false, "$60.00", "left of $100", "40% spent", "$40.00 used"},
        {100, 150, 100, true, "$0.00", "left of $100", "100% spent", "$150.00 used"},
        {100, 100, 100, false, "$0.00", "left of $100", "100% spent", "$100.00 used"}, // equal is not over
        {100, 33.333, 33, false, "$66.667", "left of $100", "33% spent", "$33.333 used"},
        {100, 0.5, 1, false, "$99.50", "left of $100", "1% spent", "$0.50 used"}, // halves upward
        {1234.5, 0, 0, false, "$1,234.50", "left of $1,234.5", "0% spent", "$0.00 used"},
        {0.125, 0, 0, false, "$0.125", "left of $0.125", "0% spent", "$0.00 used"},
        // A limit of 0 has no share to divide: 0% until something is spent, then 100% and over.
        {0, 0, 0, false, "$0.00", "left of $0", "0% spent", "$0.00 used"},
        {0, 5, 100, true, "$0.00", "left of $0", "100% spent", "$5.00 used"},
        // A refund booked as a negative expense.
        {100, -20, 0, false, "$120.00", "left of $100", "0% spent", "-$20.00 used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spent << " of " << c.limit);
        const BudgetCard card = onlyCard(budget("b", c.limit), {spending(c.spent, "2024-03-10")});
        // spent is the raw sum, so a negative refund shows as it is, while the percent is held at
        // 0.
        EXPECT_EQ(card.spent, c.spent);
        EXPECT_EQ(card.percent, c.percent);
        EXPECT_EQ(card.over, c.over);
        EXPECT_EQ(card.leftText, c.left);
        EXPECT_EQ(card.limitLine, c.limitLine);
        EXPECT_EQ(card.percentText, c.percentText);
        EXPECT_EQ(card.usedText, c.used);
    }
}

TEST(BudgetFigures, CountsThePeriodsExpensesInItsCategoriesPendingIncluded) {
    // Each entry tests one rule of which transactions count. The last one, with the month written
    // without a leading zero, must still count as March 2024.
    const SharedList<Transaction> transactions = {
        spending(10, "2024-03-01"),
        spending(20, "2024-03-31", "food", EntryType::Expense, false), // pending counts here
        spending(400, "2024-03-15", "food", EntryType::Income),        // income never
        spending(30, "2024-02-29"),                                     // another month
        spending(40, "2023-03-10"),                                     // the same month a year earlier
        spending(50, "2024-03-12", "rent"),
        spending(60, "2024-03-12", "fuel"),
        spending(70, "someday"),                                        // a date that does not read
        spending(std::numeric_limits<double>::quiet_NaN(), "2024-03-02"),
        spending(std::numeric_limits<double>::infinity(), "2024-03-02", "rent"),
        spending(1, "2024-3-5"),                                        // read as the transactions list reads it
    };
    // Budgets over one category, over all categories, over two, over the same category listed
    // twice, and over a category that no longer exists.
    const SharedList<Budget> budgets = {
        budget("food", 100),
        budget("all", 100, {}),
        budget("two", 100, {"food", "rent"}), // written by another program
        budget("twice", 100, {"rent", "rent"}),
        budget("gone", 100, {"deleted"}),
    };
    struct Case {
        BudgetPeriod period;
        std::vector<double> spent;
    };
    // Worked row for March 2024: food takes 10 + 20 + 1 = 31, leaving out the NaN and the other
    // dates. all takes 31 + 50 + 60 = 141 and drops the infinite rent. two takes 31 + 50 = 81. The
    // rent listed twice counts 50 once, and the deleted category counts nothing. The year row adds
    // the 30 of 29 February, the every-March row adds the 2023 40, and the all-time row adds both,
    // but never the 70 with the unreadable date.
    const Case cases[] = {
        {{2024, 3}, {31, 141, 81, 50, 0}},
        {{2024, 0}, {61, 171, 111, 50, 0}},        // the whole year
        {{std::nullopt, 3}, {71, 181, 121, 50, 0}}, // March of every year
        {{std::nullopt, 0}, {101, 211, 151, 50, 0}},
        {{2024, 4}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.period.year.value_or(0) << "-" << c.period.month);
        // budgetSpending returns one total for each budget, in the order of the budgets list.
        EXPECT_EQ(budgetSpending(budgets, transactions, c.period), c.spent);
    }
}

TEST(BudgetFigures, HeadingCaptionAndEmptyNoteFollowThePeriod) {
    struct Case {
        BudgetPeriod period;
        const char* heading;
        const char* caption;
    };
    // Month 0 names the whole year, or all time when there is no year. A month with no year reads
    // as that month across all years.
    const Case cases[] = {
        {{2026, 1}, "Budgets 2026", "January 2026 spending"},
        {{2026, 0}, "Budgets 2026", "2026 spending"},
        {{std::nullopt, 12}, "Budgets All Years", "December (All Years) spending"},
        {{std::nullopt, 0}, "Budgets All Years", "All Time spending"},
    };
    for (const auto& c : cases) {
        const BudgetsScreen screen = budgetsScreen({}, {}, c.period);
        EXPECT_EQ(screen.heading, c.heading);
        EXPECT_EQ(screen.caption, c.caption);
        // With no budgets the screen carries the empty note; one budget clears it, as the last
        // check shows.
        ASSERT_TRUE(screen.empty);
        EXPECT_EQ(screen.empty->title, "No budgets yet");
        EXPECT_EQ(screen.empty->line, "Create a budget to start tracking spending.");
    }
    EXPECT_FALSE(budgetsScreen({budget("b", 1)}, {}, kMarch2024).empty);
}

TEST(BudgetFigures, CardShowsColourIconOrLetter) {
    Budget b = budget("b", 100);
    b.name = "Élan";
    b.color = "3B82F6";
    b.icon = "Target";
    BudgetCard card = onlyCard(b, {});
    // A colour stored without '#' gains one on the card.
    EXPECT_EQ(card.color, "#3B82F6");
    EXPECT_FALSE(card.iconIsEmoji);
    // With a named icon the card falls back to the first character of the name, which here is a
    // two-byte UTF-8 letter taken whole.
    EXPECT_EQ(card.letter, "É");
    b.icon = "\U0001F6D2";
    EXPECT_TRUE(onlyCard(b, {}).iconIsEmoji);
    b.amount = std::numeric_limits<double>::quiet_NaN(); // a limit another program left unreadable
    card = onlyCard(b, {spending(5, "2024-03-01")});
    // A NaN limit is shown as $0 and is treated like a zero limit, so any spending makes the card
    // over.
    EXPECT_EQ(card.limitText, "$0");
    EXPECT_TRUE(card.over);
}

// Creates a fresh database and a view on it before each test. addCategory steps the fixture clock
// by one millisecond before each add.
struct BudgetsStoreTest : StoreFixture {
    std::unique_ptr<StoreView> view;
    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }
    std::string addCategory(std::string name, EntryType type, std::optional<std::string> parent = std::nullopt) {
        clock.advance(1);
        return view->addCategory(Category{.name = std::move(name), .type = type, .parentId = std::move(parent)});
    }
};

TEST_F(BudgetsStoreTest, PendingCountsOnTheScreenButNotInTheStoresMeasure) {
    const std::string food = addCategory("Food", EntryType::Expense);
    clock.advance(1);
    // Fields go in the order icon, name, limit, category id, colour.
    const CreateBudgetResult made = createBudget(*view, {"\U0001F4CA", "Food", "100", food, "#00D1A0"}, clock.nowMs());
    Transaction pending = tx("Market", 40, EntryType::Expense, food);
    pending.paid = false;
    view->addTransaction(pending);
    Transaction older = tx("Market", 25, EntryType::Expense, food);
    older.date = "2024-01-20";
    view->addTransaction(older);

    const Budget& stored = view->budgets()[0];
    // getBudgetSpent takes no period and counts only the paid 25 from January. The screen for
    // March counts the pending 40, which tx dates in that month, and the January screen counts
    // only the 25.
    EXPECT_EQ(view->getBudgetSpent(stored), 25) << "paid, any date";
    EXPECT_EQ(budgetsScreen(*view, kMarch2024).budgets[0].spent, 40) << "this month, pending too";
    EXPECT_EQ(budgetsScreen(*view, {2024, 1}).budgets[0].spent, 25);
    EXPECT_EQ(made.budgetId, stored.id);
}

TEST_F(BudgetsStoreTest, NewDialogOffersEveryExpenseCategoryAndCreatesOnlyWithNameAndLimit) {
    const std::string food = addCategory("Food", EntryType::Expense);
    addCategory("Salary", EntryType::Income);
    const std::string snacks = addCategory("Snacks", EntryType::Expense, food);
    const BudgetDialog dialog = newBudgetDialog(view->categories());
    EXPECT_FALSE(dialog.budgetId);
    EXPECT_EQ(dialog.title, "New Budget");
    EXPECT_EQ(dialog.confirmLabel, "Create");
    EXPECT_EQ(dialog.namePlaceholder, "Budget name");
    EXPECT_EQ(dialog.limitPlaceholder, "Amount limit");
    // The defaults are the chart icon, an empty name, limit and category, and the colour #00D1A0.
    EXPECT_EQ(dialog.fields, (BudgetFields{"\U0001F4CA", "", "", "", "#00D1A0"}));
    ASSERT_GE(dialog.categories.size(), 3u);
    // The first choice has an empty id and stands for all categories.
    EXPECT_EQ(dialog.categories.front(), (CategoryChoice{"", "All categories (total spend)"}));
    std::vector<std::string> offered;
    for (const auto& c : dialog.categories) offered.push_back(c.id);
    const std::vector<Category> listed(view->categories().begin(), view->categories().end());
    std::vector<std::string> expected = {""};
    for (const auto& c : listed)
        if (c.type == EntryType::Expense) expected.push_back(c.id);
    EXPECT_EQ(offered, expected) << "main and sub alike, in the store's order";
    EXPECT_NE(std::find(offered.begin(), offered.end(), snacks), offered.end());

    // The rows give a blank name, a blank limit and a limit that is not a number.
    const BudgetFields refused[] = {
        {"\U0001F4CA", "  ", "100", "", "#00D1A0"},
        {"\U0001F4CA", "Food", " ", "", "#00D1A0"},
        {"\U0001F4CA", "Food", "abc", "", "#00D1A0"}, // reads as no number
    };
    for (const auto& fields : refused) {
        const CreateBudgetResult result = createBudget(*view, fields, clock.nowMs());
        EXPECT_EQ(result.budgetId, "");
        // A refused create returns the entered fields unchanged and no id.
        EXPECT_EQ(result.fields, fields) << "the entered values stay";
    }
    EXPECT_TRUE(view->budgets().empty());

    const std::int64_t now = clock.nowMs();
    const CreateBudgetResult made = createBudget(*view, {"\U0001F6D2", "  Food  ", "250.5", food, "#F5C056"}, now);
    // After a successful create, the returned fields reset to the defaults of the new-budget
    // dialog.
    EXPECT_EQ(made.fields, dialog.fields) << "back to the start";
    ASSERT_EQ(view->budgets().size(), 1u);
    const Budget& b = view->budgets()[0];
    EXPECT_EQ(b.id, made.budgetId);
    EXPECT_EQ(b.name, "Food");
    EXPECT_EQ(b.amount, 250.5);
    EXPECT_EQ(b.categoryIds, std::vector<std::string>{food});
    EXPECT_EQ(b.walletFk, "0");
    EXPECT_EQ(b.color, "#F5C056");
    EXPECT_EQ(b.icon, "\U0001F6D2");
    EXPECT_EQ(b.periodLength, 1);
    EXPECT_EQ(b.startDate, now);
    // The end is 720 hours, or 30 days, after the start, counted in milliseconds.
    EXPECT_EQ(b.endDate, now + 720LL * 3600 * 1000);

    clock.advance(1);
    // A limit of 0 is accepted, and an empty category id stores an empty category list, which
    // means all categories.
    const CreateBudgetResult total = createBudget(*view, {"\U0001F4CA", "All", "0", "", "#00D1A0"}, clock.nowMs());
    ASSERT_FALSE(total.budgetId.empty()) << "a limit of 0 can be entered";
    EXPECT_TRUE(view->budgets()[1].categoryIds.empty());
}

TEST_F(BudgetsStoreTest, EditKeepsOnlyTheFirstCategoryAndDeleteAsks) {
    // A budget over two categories with no icon or colour, as another program might write it.
    Budget two = budget("", 80, {"food", "rent"});
    two.icon = "";
    two.color = "";
    const std::string id = view->addBudget(two);

    const auto dialog = editBudgetDialog(*view, id);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->budgetId, id);
    EXPECT_EQ(dialog->title, "Edit Budget");
    EXPECT_EQ(dialog->confirmLabel, "Save");
    // The edit dialog fills the missing icon and colour with the defaults, shows only the first
    // category (food), and reads the limit 80 back as "80".
    EXPECT_EQ(dialog->fields, (BudgetFields{"\U0001F4CA", "Groceries", "80", "food", "#00D1A0"}));
    EXPECT_FALSE(editBudgetDialog(*view, "nope"));

    BudgetFields blank = dialog->fields;
    blank.limit = "";
    // A blank limit is refused and leaves the stored budget as it was, both categories included.
    EXPECT_FALSE(saveBudgetEdit(*view, id, blank));
    EXPECT_EQ(view->budgets()[0].categoryIds.size(), 2u) << "nothing changed";

    BudgetFields fields = dialog->fields;
    fields.name = " Eating ";
    fields.limit = "99.5";
    EXPECT_TRUE(saveBudgetEdit(*view, id, fields));
    const Budget& saved = view->budgets()[0];
    EXPECT_EQ(saved.name, "Eating");
    EXPECT_EQ(saved.amount, 99.5);
    // Saving through the dialog keeps only the category the dialog showed, so "rent" is dropped.
    EXPECT_EQ(saved.categoryIds, std::vector<std::string>{"food"});
    EXPECT_FALSE(saveBudgetEdit(*view, "nope", fields));

    const auto confirmation = deleteBudgetConfirmation();
    EXPECT_EQ(confirmation.title, "Delete Budget");
    EXPECT_EQ(confirmation.message, "Are you sure you want to delete this budget?");
    EXPECT_EQ(confirmation.confirmLabel, "Delete");
    EXPECT_EQ(confirmation.cancelLabel, "Cancel");
    EXPECT_TRUE(confirmation.destructive);
    EXPECT_TRUE(deleteBudget(*view, id));
    // A second delete of the same id finds nothing and returns false.
    EXPECT_FALSE(deleteBudget(*view, id));
    EXPECT_TRUE(view->budgets().empty());
}

// Registers the budget commands and opens a view, whose id every call passes as viewId.
struct BudgetCommandsTest : CommandFixture {
    std::string view;
    void SetUp() override {
        CommandFixture::SetUp();
        registerBudgetCommands(registry, views);
        view = open();
    }
};

TEST_F(BudgetCommandsTest, ScreenAndDialogsAsThePageCallsThem) {
    auto dialog = ok("budgets.newDialog", {{"viewId", view}});
    // A new dialog has a null budgetId, since there is no budget to edit yet.
    EXPECT_TRUE(dialog["budgetId"].is_null());
    Json fields = dialog["fields"];
    fields["name"] = "Everything";
    fields["limit"] = "100";
    const auto made = ok("budgets.create", {{"viewId", view}, {"fields", fields}});
    ASSERT_FALSE(made["budgetId"].get<std::string>().empty());
    // create returns the reset fields, so the name is empty again.
    EXPECT_EQ(made["fields"]["name"], "");
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Lunch"}, {"amount", 40}, {"type", "expense"},
                                                 {"date", "2024-03-05"}}}});

    // year and monthIndex carry the period. The 40 spent on 2024-03-05 counts against the
    // all-category limit of 100, giving $60.00 left and 40%.
    auto screen = ok("budgets.screen", {{"viewId", view}, {"year", 2024}, {"monthIndex", 3}});
    EXPECT_EQ(screen["heading"], "Budgets 2024");
    EXPECT_EQ(screen["caption"], "March 2024 spending");
    EXPECT_TRUE(screen["empty"].is_null());
    ASSERT_EQ(screen["budgets"].size(), 1u);
    EXPECT_EQ(screen["budgets"][0]["leftText"], "$60.00");
    EXPECT_EQ(screen["budgets"][0]["percentText"], "40% spent");
    // "all" stands for every year; a year given as "soon" makes the call fail.
    screen = ok("budgets.screen", {{"viewId", view}, {"year", "all"}, {"monthIndex", 0}});
    EXPECT_EQ(screen["caption"], "All Time spending");
    EXPECT_FALSE(call("budgets.screen", {{"viewId", view}, {"year", "soon"}, {"monthIndex", 0}}).ok);

    const auto edit = ok("budgets.editDialog", {{"viewId", view}, {"budgetId", made["budgetId"]}});
    EXPECT_EQ(edit["fields"]["limit"], "100");
    // An unknown budget id gives a JSON null, not a failed call.
    EXPECT_TRUE(ok("budgets.editDialog", {{"viewId", view}, {"budgetId", "nope"}}).is_null());
    EXPECT_EQ(ok("budgets.deleteConfirmation")["title"], "Delete Budget");
    // delete answers with done set to true, and afterwards the screen shows the empty note again.
    EXPECT_EQ(ok("budgets.delete", {{"viewId", view}, {"budgetId", made["budgetId"]}}), (Json{{"done", true}}));
    EXPECT_FALSE(ok("budgets.screen", {{"viewId", view}, {"year", 2024}, {"monthIndex", 3}})["empty"].is_null());
}

} // namespace
