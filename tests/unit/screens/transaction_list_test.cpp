/*
 * Tests the transactions list screen. It covers reading stored date texts and building one list
 * answer for a query: the period, filters, search, totals, chips, chart rings and empty state. It
 * also covers cutting that answer into windows of day headers and rows, keeping lists in a
 * ListCache that marks windows stale after a store change, and the transactions.list and
 * transactions.lines commands. transactionList returns positions into view.transactions() plus the
 * page data, and listLines turns those positions into lines through a ListIndex built over the
 * same view. Most cases share one ledger, with today fixed unless a test passes its own.
 */
#include "screens/common/date_reading.hpp"
#include "screens/transactions/list_cache.hpp"
#include "screens/transactions/transaction_commands.hpp"
#include "screens/transactions/transaction_list.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;
using namespace quavel::screens::transactions;
using quavel::screens::readTransactionDate;
using quavel::screens::shortDayText;
using quavel::screens::weekdayName;

namespace {

constexpr std::nullopt_t none = std::nullopt;
// The fixed today. Year choices are built around it, running from 2026 down to 2022.
const CalendarDate kToday{2025, 6, 15};

// One fixture transaction. paid defaults to true and notes to empty; the notes feed the search
// cases.
struct Entry {
    const char* title;
    double amount;
    EntryType type;
    const char* date;
    std::string category; // a key of the fixture's categories, or a missing one
    bool paid = true;
    const char* notes = "";
};

// Positions index into view.transactions(), so the titles come out in the list's own order.
std::vector<std::string> titlesOf(const StoreView& view, const ShownList& shown) {
    std::vector<std::string> titles;
    for (const auto p : shown.positions) titles.push_back(view.transactions()[p].title.str());
    return titles;
}

// An empty year means all years and monthIndex 0 means all months, as the cases below use them.
ListQuery query(std::optional<int> year, int month) {
    ListQuery q;
    q.year = year;
    q.monthIndex = month;
    return q;
}

// One ledger for most cases. Store order is the order below (a new
// transaction goes to the front, so they are added last first).
struct TransactionListTest : StoreFixture {
    std::unique_ptr<StoreView> view;
    std::string food, coffee, salary, rent, wallet;

    // Food and the wallet are given colours without "#", and the answers show them with one
    // ("#EF4444", "#123456"). Coffee is a subcategory of Food.
    void SetUp() override {
        db.createDatabase();
        view = makeView();
        food = addCategory("Food", EntryType::Expense, "EF4444");
        coffee = addCategory("Coffee", EntryType::Expense, "#8B5CF6", food);
        salary = addCategory("Salary", EntryType::Income, "#10B981");
        rent = addCategory("Rent", EntryType::Expense, "#3B82F6");
        Wallet w;
        w.name = "Card";
        w.icon = "CreditCard";
        w.color = "123456";
        wallet = view->addWallet(w);
        // Besides ISO dates, the ledger holds an unreadable date, three other readable forms,
        // years 1999 and 2010, one pending expense (Gym) and two ids of categories that do not
        // exist. The cases below rely on each of these.
        add({
            {"Lunch", 12.5, EntryType::Expense, "2025-03-10", food, true, "with Ann"},
            {"Latte", 4, EntryType::Expense, "2025-03-10", coffee},
            {"Paycheck", 1000, EntryType::Income, "2025-03-01", salary},
            {"Gym", 30, EntryType::Expense, "2025-03-10", "gone-1", false},
            {"Rent March", 800, EntryType::Expense, "2024-03-01", rent},
            {"Old debt", 5, EntryType::Expense, "2025-01-20", "gone-2", true, "Coffee beans"},
            {"Bonus", 200, EntryType::Income, "2024-12-24", salary},
            {"Snack", 3, EntryType::Expense, "1999-03-03", food},
            {"Mystery", 7, EntryType::Expense, "someday", food},
            {"Teller", 9, EntryType::Expense, "March 7, 2023", food},
            {"Slash", 11, EntryType::Expense, "2023/3/8 extra", food},
            {"Us", 13, EntryType::Expense, "3-9-2023 noon", food},
            {"Ancient", 1, EntryType::Expense, "2010-05-05", food},
        });
    }

    std::string addCategory(const char* name, EntryType type, const char* color,
                            std::optional<std::string> parent = none) {
        Category c;
        c.name = name;
        c.type = type;
        c.color = color;
        c.icon = "Tag";
        c.parentId = std::move(parent);
        return view->addCategory(c);
    }

    void add(const std::vector<Entry>& entries) {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            // Only the Rent transaction goes on the Card wallet; every other one uses wallet "0",
            // which the wallet filter cases use.
            Transaction t = tx(e->title, e->amount, e->type, e->category, e->category == rent ? wallet : "0");
            t.date = e->date;
            t.paid = e->paid;
            t.notes = e->notes;
            view->addTransaction(t);
        }
    }

    ListAnswer list(const ListQuery& q, CalendarDate today = kToday) { return transactionList(*view, q, today); }
};

// --- Reading dates --------------------------------------------------------------------

TEST(TransactionDate, ReadsInFourWaysOrNone) {
    struct Case {
        const char* text;
        std::optional<CalendarDate> read;
    };
    // Impossible days and months roll over: February 30 reads as March 2, and month 13 as January
    // of the next year. Two-digit years and texts without a day read as nothing.
    const Case cases[] = {
        {"2025-03-10", CalendarDate{2025, 3, 10}},
        {"March 7, 2023", CalendarDate{2023, 3, 7}},
        {"Sat, 07 Mar 2026 23:30:00 GMT", CalendarDate{2026, 3, 7}},
        {"2023/3/8 extra", CalendarDate{2023, 3, 8}},
        {" 2025-01-05", CalendarDate{2025, 1, 5}},
        {"3-9-2023 noon", CalendarDate{2023, 3, 9}},
        {"12/31/2024", CalendarDate{2024, 12, 31}},
        {"2025-02-30", CalendarDate{2025, 3, 2}}, // no such day: counted on
        {"2025-13-01", CalendarDate{2026, 1, 1}},
        {"someday", none},
        {"", none},
        {"25-3-10", none},
        {"March 2023", none},
    };
    for (const auto& c : cases) EXPECT_EQ(readTransactionDate(c.text), c.read) << c.text;
}

TEST(TransactionDate, WeekdayAndDayText) {
    // 1969-12-31 checks a date before 1970.
    EXPECT_EQ(weekdayName({2025, 3, 10}), "Monday");
    EXPECT_EQ(weekdayName({1969, 12, 31}), "Wednesday");
    EXPECT_EQ(shortDayText({2026, 1, 5}), "Jan 5");
    EXPECT_EQ(shortDayText({2025, 12, 25}), "Dec 25");
}

// --- Periods, totals, search ----------------------------------------------------------------

TEST_F(TransactionListTest, PeriodsListNewestDateTextFirst) {
    struct Case {
        const char* what;
        ListQuery q;
        std::vector<std::string> titles;
        const char* expense;
        const char* income;
        const char* balance;
        bool belowZero;
        int pending;
    };
    // Newest first compares the date text as plain text, so in all-years March "March 7, 2023" and
    // "3-9-2023 noon" sort before the ISO dates, and "2023/3/8 extra" falls after "2024-03-01".
    // Totals leave out the pending Gym: in 2025 the expenses are 12.50 + 4 + 5 = 21.50, and the
    // balance is 1000 − 21.50 = 978.50. The all-periods case drops the unreadable "Mystery", and
    // pendingCount counts Gym.
    const Case cases[] = {
        {"year=2025&month=all",
         query(2025, 0),
         {"Lunch", "Latte", "Gym", "Paycheck", "Old debt"},
         "$21.50",
         "$1,000.00",
         "$978.50",
         false,
         1},
        {"year=all&month=3: March of every year, in plain text order of the date",
         query(none, 3),
         {"Teller", "Us", "Lunch", "Latte", "Gym", "Paycheck", "Rent March", "Slash", "Snack"},
         "$852.50",
         "$1,000.00",
         "$147.50",
         false,
         1},
        {"the three other readings", query(2023, 3), {"Teller", "Us", "Slash"}, "$33.00", "$0.00", "-$33.00", true, 0},
        {"one month below zero", query(2024, 3), {"Rent March"}, "$800.00", "$0.00", "-$800.00", true, 0},
        {"an unreadable date is in no period",
         query(none, 0),
         {"Teller", "Us", "Lunch", "Latte", "Gym", "Paycheck", "Old debt", "Bonus", "Rent March", "Slash", "Ancient",
          "Snack"},
         "$858.50",
         "$1,200.00",
         "$341.50",
         false,
         1},
    };
    for (const auto& c : cases) {
        const auto a = list(c.q);
        EXPECT_EQ(titlesOf(*view, a.shown), c.titles) << c.what;
        EXPECT_EQ(a.list.shownCount, c.titles.size()) << c.what;
        EXPECT_EQ(a.list.expenseText, c.expense) << c.what;
        EXPECT_EQ(a.list.incomeText, c.income) << c.what;
        EXPECT_EQ(a.list.balanceText, c.balance) << c.what;
        EXPECT_EQ(a.list.balanceBelowZero, c.belowZero) << c.what;
        EXPECT_EQ(a.list.pendingCount, c.pending) << c.what;
        EXPECT_FALSE(a.list.empty) << c.what;
    }
}

// Search runs over every period, regardless of the query's year and month, and matches the title
// or notes ignoring letter case but keeping blanks. A blank search is no search at all. The totals
// stay the period's: $16.50 is Lunch 12.50 plus Latte 4.00, without the pending Gym.
TEST_F(TransactionListTest, SearchCoversEveryPeriodWhileTotalsStayThePeriods) {
    struct Case {
        const char* search;
        std::vector<std::string> titles;
        std::optional<std::string> banner;
    };
    const Case cases[] = {
        {"COFFEE", {"Old debt"}, R"(Searching all transactions for "COFFEE" (1 found))"}, // in notes, another month
        {"aNN", {"Lunch"}, R"(Searching all transactions for "aNN" (1 found))"},          // "with Ann"
        {"old ", {"Old debt"}, R"(Searching all transactions for "old " (1 found))"},     // the blank is kept
        {"debt ", {}, R"(Searching all transactions for "debt " (0 found))"},
        {"e",
         {"Teller", "Latte", "Paycheck", "Old debt", "Rent March", "Ancient"},
         R"(Searching all transactions for "e" (6 found))"}, // not the undated "Mystery"
        {"  ", {"Lunch", "Latte", "Gym", "Paycheck"}, none}, // blank: no search
    };
    for (const auto& c : cases) {
        auto q = query(2025, 3);
        q.search = c.search;
        const auto a = list(q);
        EXPECT_EQ(titlesOf(*view, a.shown), c.titles) << '"' << c.search << '"';
        EXPECT_EQ(a.list.searchBanner, c.banner) << '"' << c.search << '"';
        EXPECT_EQ(a.list.expenseText, "$16.50") << "the period's, whatever the search";
        EXPECT_EQ(a.list.incomeText, "$1,000.00");
    }
}

// Filters narrow the shown rows only; pendingCount and the totals stay the period's. The category
// filter compares the id exactly, so Food does not bring in its Coffee subcategory, and a missing
// id still matches Gym.
TEST_F(TransactionListTest, FiltersNarrowTheShownListOnly) {
    struct Case {
        const char* what;
        const char* type;
        const char* status;
        std::string category;
        std::optional<std::string> wallet;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"expenses", "expense", "all", "all", none, {"Lunch", "Latte", "Gym"}},
        {"incomes", "income", "all", "all", none, {"Paycheck"}},
        {"cleared", "all", "cleared", "all", none, {"Lunch", "Latte", "Paycheck"}},
        {"pending", "all", "pending", "all", none, {"Gym"}},
        {"a main category leaves out its subcategories", "all", "all", food, none, {"Lunch"}},
        {"a missing category still filters", "all", "all", "gone-1", none, {"Gym"}},
        {"a category no one has", "all", "all", "nobody", none, {}},
        {"a wallet", "all", "all", "all", "0", {"Lunch", "Latte", "Gym", "Paycheck"}},
        {"another wallet", "all", "all", "all", "nowhere", {}},
    };
    for (const auto& c : cases) {
        auto q = query(2025, 3);
        q.type = c.type;
        q.status = c.status;
        q.categoryId = c.category;
        q.walletId = c.wallet;
        const auto a = list(q);
        EXPECT_EQ(titlesOf(*view, a.shown), c.titles) << c.what;
        EXPECT_EQ(a.list.pendingCount, 1) << c.what;
        EXPECT_EQ(a.list.expenseText, "$16.50") << c.what;
    }
}

// The default is a specific year and month, so choosing all years or all months counts as a
// filter. activeFilterCount counts every changed field, the wallet included, while the chips cover
// all but the wallet. A category that no longer exists gets the generic label "Category".
TEST_F(TransactionListTest, FilterCountChipsAndWallet) {
    struct Case {
        const char* what;
        ListQuery q;
        int count;
        std::vector<std::pair<std::string, std::string>> chips;
    };
    auto everything = query(none, 0);
    everything.type = "expense";
    everything.status = "cleared";
    everything.categoryId = food;
    everything.walletId = wallet;
    auto gone = query(2025, 3);
    gone.categoryId = "gone-1";
    gone.status = "pending";
    gone.type = "income";
    auto walletOnly = query(2025, 3);
    walletOnly.walletId = wallet;
    const Case cases[] = {
        {"nothing", query(2025, 3), 0, {}},
        {"all of them, the wallet without a chip",
         everything,
         6,
         {{"year", "All Years"},
          {"month", "All Months"},
          {"category", "Food"},
          {"status", "Cleared"},
          {"type", "Expense"}}},
        {"a category that is gone", gone, 3, {{"category", "Category"}, {"status", "Pending"}, {"type", "Income"}}},
        {"the wallet alone", walletOnly, 1, {}},
    };
    for (const auto& c : cases) {
        const auto a = list(c.q);
        EXPECT_EQ(a.list.activeFilterCount, c.count) << c.what;
        std::vector<std::pair<std::string, std::string>> chips;
        for (const auto& chip : a.list.chips) chips.emplace_back(chip.kind, chip.label);
        EXPECT_EQ(chips, c.chips) << c.what;
    }

    // A known wallet is resolved to its name, icon and "#"-prefixed colour. An unknown wallet id
    // resolves to nothing but still counts as one filter.
    const auto named = list(walletOnly).list.wallet;
    ASSERT_TRUE(named);
    EXPECT_EQ(named->id, wallet);
    EXPECT_EQ(named->name, "Card");
    EXPECT_EQ(named->icon, "CreditCard");
    EXPECT_FALSE(named->iconIsEmoji);
    EXPECT_EQ(named->color, "#123456");
    auto unknown = query(2025, 3);
    unknown.walletId = "nowhere";
    EXPECT_FALSE(list(unknown).list.wallet);
    EXPECT_EQ(list(unknown).list.activeFilterCount, 1);
}

// The years with transactions are added to the five around today, as 2010 is, but the 1999 snack's
// year is not. The dialog's categories are every category in the store, of both types, in store
// order.
TEST_F(TransactionListTest, YearChoicesAndCategoriesOfTheDialog) {
    EXPECT_EQ(list(query(2025, 3)).list.yearChoices, (std::vector<int>{2026, 2025, 2024, 2023, 2022, 2010}))
        << "1999 is not offered";
    const auto categories = list(query(2025, 3)).list.categories;
    std::vector<std::string> names;
    for (const auto& c : categories) names.push_back(c.name);
    // The new ledger's own categories first, then the fixture's: both types, store order.
    ASSERT_GE(names.size(), 4u);
    // The last four are the fixture's; the ones before them are the categories the new ledger
    // already had.
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"Food", "Coffee", "Salary", "Rent"}));
    EXPECT_EQ(categories[categories.size() - 3].id, coffee);
    EXPECT_EQ(categories.size(), view->categories().size());
}

// With no transactions, only the five years around 2025-06-15 are offered. There are no rings and
// no lines, and the empty state offers no view-all buttons.
TEST(TransactionListEmptyLedger, FiveYearsAroundToday) {
    struct Fixture : StoreFixture {
        void TestBody() override {}
    } f;
    f.db.createDatabase();
    const auto view = f.makeView();
    const auto a = transactionList(*view, query(2025, 0), kToday);
    EXPECT_EQ(a.list.yearChoices, (std::vector<int>{2026, 2025, 2024, 2023, 2022}));
    EXPECT_EQ(a.list.balanceText, "$0.00");
    EXPECT_FALSE(a.list.rings);
    ASSERT_TRUE(a.list.empty);
    EXPECT_EQ(a.list.empty->line, "Nothing recorded in 2025");
    EXPECT_EQ(a.list.empty->viewAllYears, none) << "no button without any transaction";
    EXPECT_EQ(a.list.empty->viewAllMonths, none);
    EXPECT_EQ(a.list.lineCount, 0u);
    EXPECT_FALSE(a.list.hasActiveRule);
}

// --- The chart ---------------------------------------------------------------------------

std::vector<std::string> slicesOf(const std::optional<Ring>& ring) {
    // Flattens each slice to "name colour value percent", so whole rings compare as one vector; an
    // absent ring gives an empty one.
    std::vector<std::string> out;
    if (!ring) return out;
    for (const auto& s : ring->slices) out.push_back(s.name + " " + s.color + " " + s.valueText + " " + s.percentText);
    return out;
}

// The rings ignore the status, category and search filters and include the pending Gym, so the
// 2025 expense total is 30 + 12.50 + 5 + 4 = 51.50. Slices sort by value and percents round:
// 30/51.5 gives 58%, 12.5/51.5 gives 24%, 5/51.5 gives 10% and 4/51.5 gives 8%. Each missing
// category becomes its own "Uncategorized" slice with a palette colour.
TEST_F(TransactionListTest, RingsCountPendingAndGiveEachMissingCategoryItsSlice) {
    auto q = query(2025, 0);
    q.status = "cleared"; // the status, category and search filters do not change the sums
    q.categoryId = food;
    q.search = "Lunch";
    const auto rings = list(q).list.rings;
    ASSERT_TRUE(rings);
    ASSERT_TRUE(rings->expense);
    EXPECT_EQ(rings->expense->label, "Expenses");
    EXPECT_EQ(rings->expense->accent, "#FF6B5E");
    EXPECT_EQ(rings->expense->totalText, "$51.50");
    // First met: Food, Coffee, gone-1 (third: palette 2), gone-2 (fourth: palette 3).
    EXPECT_EQ(slicesOf(rings->expense),
              (std::vector<std::string>{"Uncategorized #F5A623 $30.00 58%", "Food #EF4444 $12.50 24%",
                                        "Uncategorized #E05C5C $5.00 10%", "Coffee #8B5CF6 $4.00 8%"}));
    EXPECT_EQ(rings->expense->slices[0].value, 30);
    EXPECT_EQ(slicesOf(rings->income), (std::vector<std::string>{"Salary #10B981 $1,000.00 100%"}));
    EXPECT_EQ(rings->income->accent, "#2EE6A8");
    EXPECT_EQ(rings->income->label, "Income");
}

// The type filter hides a ring, while a period with no transactions has no rings at all.
TEST_F(TransactionListTest, RingsFollowTheTypeFilter) {
    struct Case {
        const char* type;
        bool expense;
        bool income;
    };
    for (const auto& c : {Case{"all", true, true}, Case{"expense", true, false}, Case{"income", false, true}}) {
        auto q = query(2025, 3);
        q.type = c.type;
        const auto rings = list(q).list.rings;
        ASSERT_TRUE(rings) << c.type;
        EXPECT_EQ(rings->expense.has_value(), c.expense) << c.type;
        EXPECT_EQ(rings->income.has_value(), c.income) << c.type;
    }
    // In March 2024 there is only Rent, an expense. With the income filter, the rings object
    // exists but neither ring does.
    EXPECT_FALSE(list(query(2022, 0)).list.rings) << "an empty period has no chart";
    auto onlyIncome = query(2024, 3);
    onlyIncome.type = "income";
    const auto noIncome = list(onlyIncome).list.rings;
    ASSERT_TRUE(noIncome) << "expense slices exist, the type filter hides their ring";
    EXPECT_FALSE(noIncome->expense);
    EXPECT_FALSE(noIncome->income);
}

// Seven categories give the five largest slices plus "Others", which holds 20 + 10 = 30 and comes
// last even though it ties with C30. Percents of 280 round: 60 gives 21%, 50 gives 18% and 30
// gives 11%.
TEST(TransactionListChart, SevenCategoriesGiveFiveSlicesAndOthers) {
    struct Fixture : StoreFixture {
        void TestBody() override {}
    } f;
    f.db.createDatabase();
    const auto view = f.makeView();
    const double amounts[] = {40, 70, 10, 50, 20, 60, 30};
    for (const double amount : amounts) {
        Category c;
        c.name = "C" + std::to_string(static_cast<int>(amount));
        c.color = "#111111";
        Transaction t = StoreFixture::tx("x", amount, EntryType::Expense, view->addCategory(c));
        t.date = "2025-04-02";
        view->addTransaction(t);
    }
    const auto rings = transactionList(*view, query(2025, 4), kToday).list.rings;
    ASSERT_TRUE(rings);
    EXPECT_FALSE(rings->income);
    EXPECT_EQ(
        slicesOf(rings->expense),
        (std::vector<std::string>{"C70 #111111 $70.00 25%", "C60 #111111 $60.00 21%", "C50 #111111 $50.00 18%",
                                  "C40 #111111 $40.00 14%", "C30 #111111 $30.00 11%", "Others #5B6E8C $30.00 11%"}));
    EXPECT_EQ(rings->expense->totalText, "$280.00");
}

// A zero total gives 0% rather than a division by zero. The missing category "none" becomes
// "Uncategorized" in the same colour as the income ring's accent.
TEST(TransactionListChart, ZeroTotalGivesZeroPercent) {
    struct Fixture : StoreFixture {
        void TestBody() override {}
    } f;
    f.db.createDatabase();
    const auto view = f.makeView();
    Transaction t = StoreFixture::tx("free", 0, EntryType::Income, "none");
    t.date = "2025-04-02";
    view->addTransaction(t);
    const auto rings = transactionList(*view, query(2025, 4), kToday).list.rings;
    ASSERT_TRUE(rings);
    EXPECT_EQ(slicesOf(rings->income), (std::vector<std::string>{"Uncategorized #2EE6A8 $0.00 0%"}));
}

// --- Day groups and lines ------------------------------------------------------------------

std::vector<std::string> linesOf(const std::vector<ListLine>& lines) {
    // A header line flattens to its date, weekday, day text, a Today mark, the count and the net,
    // with "(red)" when the net is below zero; a row line flattens to its title and amount.
    std::vector<std::string> out;
    for (const auto& l : lines) {
        if (l.day)
            out.push_back(l.day->date + " | " + l.day->weekday + " | " + l.day->dayText +
                          (l.day->today ? " | Today" : "") + " | " + l.day->countText + " | " + l.day->netText +
                          (l.day->netBelowZero ? " (red)" : ""));
        else
            out.push_back("  " + l.row->title + " " + l.row->amountText);
    }
    return out;
}

// Today is moved to 2025-03-01 to get the Today mark. Five rows in three days give 8 lines, with
// headers at 0, 4 and 6. A day's net includes the pending Gym: −(12.50 + 4 + 30) = −46.50.
TEST_F(TransactionListTest, DaysGroupByDateTextWithHeadersAndNets) {
    const CalendarDate today{2025, 3, 1};
    const auto a = list(query(2025, 0), today);
    EXPECT_EQ(a.list.lineCount, 8u);
    EXPECT_EQ(a.list.headerLines, (std::vector<std::uint32_t>{0, 4, 6}));
    const ListIndex index(*view);
    EXPECT_EQ(linesOf(listLines(*view, index, a.shown, 0, 100, today)),
              (std::vector<std::string>{
                  "2025-03-10 | Monday | Mar 10 | \u00B7 3 txs | \u2212$46.50 (red)", // the pending Gym counts
                  "  Lunch \u2212$12.50",
                  "  Latte \u2212$4.00",
                  "  Gym \u2212$30.00",
                  "2025-03-01 | Saturday | Mar 1 | Today | \u00B7 1 tx | +$1,000.00",
                  "  Paycheck +$1,000.00",
                  "2025-01-20 | Monday | Jan 20 | \u00B7 1 tx | \u2212$5.00 (red)",
                  "  Old debt \u2212$5.00",
              }));
    // A window from offset 3 with limit 3 starts mid-day and crosses into the next header. Offset
    // 8 is past the end and gives nothing, and offset 7 gives only the last line.
    EXPECT_EQ(linesOf(listLines(*view, index, a.shown, 3, 3, today)),
              (std::vector<std::string>{"  Gym \u2212$30.00",
                                        "2025-03-01 | Saturday | Mar 1 | Today | \u00B7 1 tx | +$1,000.00",
                                        "  Paycheck +$1,000.00"}));
    EXPECT_TRUE(listLines(*view, index, a.shown, 8, 10, today).empty());
    EXPECT_EQ(listLines(*view, index, a.shown, 7, 10, today).size(), 1u);
}

// A 46.50 income on the same day brings the net to 0, which shows with the plus sign and is not
// red. With the expense filter, headers count and sum only the shown rows, so Paycheck's day
// disappears.
TEST_F(TransactionListTest, ADayNetOfZeroIsPositiveAndFiltersShapeTheGroups) {
    add({{"Refund", 46.5, EntryType::Income, "2025-03-10", salary}});
    auto q = query(2025, 3);
    const auto a = list(q);
    const ListIndex index(*view);
    EXPECT_EQ(linesOf(listLines(*view, index, a.shown, 0, 1, kToday)),
              (std::vector<std::string>{"2025-03-10 | Monday | Mar 10 | \u00B7 4 txs | +$0.00"}));
    q.type = "expense";
    const auto expenses = list(q);
    EXPECT_EQ(expenses.list.headerLines, (std::vector<std::uint32_t>{0})) << "Paycheck's day has nothing shown";
    EXPECT_EQ(linesOf(listLines(*view, index, expenses.shown, 0, 1, kToday)),
              (std::vector<std::string>{"2025-03-10 | Monday | Mar 10 | \u00B7 3 txs | \u2212$46.50 (red)"}));
}

// "13 total" counts every transaction, the undated one included. The month-of-every-year line ends
// in a blank where the year would go. A search gives no view-all buttons.
TEST_F(TransactionListTest, EmptyStates) {
    struct Case {
        const char* what;
        ListQuery q;
        const char* line;
        std::optional<std::string> allYears;
        std::optional<std::string> allMonths;
    };
    auto filtered = query(2025, 3);
    filtered.type = "income";
    filtered.status = "pending";
    auto searched = query(2025, 3);
    searched.search = "zzz ";
    const Case cases[] = {
        {"a year", query(2022, 0), "Nothing recorded in 2022", "View All Years (13 total)", none},
        {"a month", query(2022, 5), "Nothing recorded in May 2022", "View All Years (13 total)",
         "View All Months in 2022"},
        {"a month of every year", query(none, 6), "Nothing recorded in June ", none, "View All Months in any year"},
        {"filters", filtered, "Try a different filter", "View All Years (13 total)", "View All Months in 2025"},
        {"a search", searched, "No transactions match \"zzz \"", none, none},
    };
    for (const auto& c : cases) {
        const auto a = list(c.q);
        ASSERT_TRUE(a.list.empty) << c.what;
        EXPECT_EQ(a.list.empty->title, "No transactions");
        EXPECT_EQ(a.list.empty->line, c.line) << c.what;
        EXPECT_EQ(a.list.empty->viewAllYears, c.allYears) << c.what;
        EXPECT_EQ(a.list.empty->viewAllMonths, c.allMonths) << c.what;
        EXPECT_EQ(a.list.lineCount, 0u) << c.what;
    }
}

// --- Kept lists -----------------------------------------------------------------------------

TEST_F(TransactionListTest, WindowsOfAKeptListGoStaleWhenTheListChanges) {
    // Each list call gets a new listId under the view id. An edit, an addition, a delete, a
    // refresh or a payment makes the listIds kept before it stale, and a stale window carries no
    // lines.
    ListCache cache;
    const auto first = cache.list(*view, "v1", query(2025, 0), kToday);
    const auto second = cache.list(*view, "v1", query(2025, 3), kToday);
    EXPECT_NE(first.listId, second.listId);
    auto window = cache.lines(*view, "v1", first.listId, 6, 60, kToday);
    EXPECT_FALSE(window.stale);
    EXPECT_EQ(linesOf(window.lines),
              (std::vector<std::string>{"2025-01-20 | Monday | Jan 20 | \u00B7 1 tx | \u2212$5.00 (red)",
                                        "  Old debt \u2212$5.00"}));
    // March 2025 has 6 lines: a header, Lunch, Latte and Gym, then a header and Paycheck.
    EXPECT_EQ(cache.lines(*view, "v1", second.listId, 0, 60, kToday).lines.size(), 6u);

    const auto staleAfter = [&](const char* what, const std::function<void()>& change) {
        const auto kept = cache.list(*view, "v1", query(2025, 0), kToday);
        ASSERT_FALSE(cache.lines(*view, "v1", kept.listId, 0, 1, kToday).stale) << what;
        change();
        const auto after = cache.lines(*view, "v1", kept.listId, 0, 60, kToday);
        EXPECT_TRUE(after.stale) << what;
        EXPECT_TRUE(after.lines.empty()) << what;
    };
    staleAfter("an edit",
               [&] { view->updateTransaction(view->transactions()[0].id, [](Transaction& t) { t.amount = 13; }); });
    staleAfter("a new transaction", [&] { add({{"Tea", 2, EntryType::Expense, "2025-03-11", food}}); });
    staleAfter("a delete", [&] { view->deleteTransaction(view->transactions()[0].id); });
    staleAfter("a reload", [&] { view->refresh(); });
    staleAfter("paying a pending one", [&] {
        for (const auto& t : view->transactions())
            if (!t.paid) return view->markPendingAsPaid(t.id);
    });

    const auto fresh = cache.list(*view, "v1", query(2025, 0), kToday);
    // $52.00 is Lunch 13 + Latte 4 + Gym 30 + Old debt 5. Tea was added, then deleted as the
    // newest, and Gym is now paid.
    EXPECT_EQ(fresh.expenseText, "$52.00") << "the edit and the payment are in";
    // An unknown listId, a listId kept for another view id and another StoreView under the same id
    // all read as stale.
    EXPECT_TRUE(cache.lines(*view, "v1", "list-unknown", 0, 60, kToday).stale);
    EXPECT_TRUE(cache.lines(*view, "v2", fresh.listId, 0, 60, kToday).stale) << "another view's list";
    auto other = makeView();
    EXPECT_TRUE(cache.lines(*other, "v1", fresh.listId, 0, 60, kToday).stale) << "another view under the same id";
}

// After kListsPerView newer lists, the oldest list of a view is stale. The cache keeps at most
// kViews views, and keepOpen drops every view its predicate rejects.
TEST_F(TransactionListTest, OnlyTheLastFewListsAndViewsAreKept) {
    ListCache cache;
    const auto oldest = cache.list(*view, "v1", query(2025, 0), kToday);
    for (std::size_t i = 0; i < ListCache::kListsPerView; ++i) cache.list(*view, "v1", query(2025, 3), kToday);
    EXPECT_TRUE(cache.lines(*view, "v1", oldest.listId, 0, 1, kToday).stale);

    std::vector<std::unique_ptr<StoreView>> others;
    for (std::size_t i = 0; i < ListCache::kViews + 2; ++i) {
        others.push_back(makeView());
        cache.list(*others.back(), "o" + std::to_string(i), query(2025, 3), kToday);
    }
    EXPECT_EQ(cache.viewCount(), ListCache::kViews);
    cache.keepOpen([](std::string_view id) { return id == "o9"; });
    EXPECT_EQ(cache.viewCount(), 1u);
}

// 1200 transactions on two days, 600 each, make 1202 lines, with the second header at 601. Odd i
// gives 04-02, which is newer, so t0 on 04-01, added first, ends the list.
TEST(TransactionListWindow, AtMost500LinesAndThousandsInTheTotal) {
    struct Fixture : StoreFixture {
        void TestBody() override {}
    } f;
    f.db.createDatabase();
    const auto view = f.makeView();
    for (int i = 0; i < 1200; ++i) {
        Transaction t = StoreFixture::tx("t" + std::to_string(i), 1);
        t.date = i % 2 ? "2025-04-02" : "2025-04-01";
        view->addTransaction(t);
    }
    const ListIndex index(*view);
    const auto a = transactionList(*view, index, query(2025, 4), kToday);
    EXPECT_EQ(a.list.lineCount, 1202u);
    EXPECT_EQ(a.list.headerLines, (std::vector<std::uint32_t>{0, 601}));
    // A window is capped at kMaxLinesPerWindow whatever limit is asked for; from offset 1190 only
    // 12 lines remain.
    EXPECT_EQ(listLines(*view, index, a.shown, 100, 10'000, kToday).size(), kMaxLinesPerWindow);
    const auto lines = listLines(*view, index, a.shown, 1190, 500, kToday);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back().row->title, "t0") << "the oldest added is last in store order";
    EXPECT_EQ(transactionList(*view, index, query(2025, 5), kToday).list.empty->viewAllYears,
              "View All Years (1,200 total)");
}

// A pending transaction linked to an active recurring rule sets hasActiveRule. Cancelling the rule
// removes that occurrence, which makes the kept list stale and clears the flag.
TEST(TransactionListRules, AnActiveRuleIsMarked) {
    struct Fixture : StoreFixture {
        void TestBody() override {}
    } f;
    f.db.createDatabase();
    const auto view = f.makeView();
    RecurringRule rule;
    rule.title = "Rent";
    rule.amount = 900;
    rule.startDate = "2024-03-05";
    rule.nextDate = "2024-03-05";
    const auto ruleId = view->addRecurringRule(rule);
    Transaction pending = StoreFixture::tx("Rent", 900);
    pending.paid = false;
    pending.recurringFk = SharedText(ruleId);
    view->addTransaction(pending);
    ListCache cache;
    const auto withRule = cache.list(*view, "v", query(2024, 0), kToday);
    EXPECT_TRUE(withRule.hasActiveRule);
    view->cancelRecurringRule(ruleId);
    EXPECT_TRUE(cache.lines(*view, "v", withRule.listId, 0, 1, kToday).stale) << "its pending occurrence went";
    EXPECT_FALSE(cache.list(*view, "v", query(2024, 0), kToday).hasActiveRule);
}

// --- Over the bridge ---------------------------------------------------------------------

struct TransactionListCommandsTest : CommandFixture {
    std::string viewId;
    // Three Shop expenses of 2.50: two on 2024-03-05, the test clock's date, and one in February
    // 2024.
    void SetUp() override {
        CommandFixture::SetUp();
        registerTransactionCommands(registry, views);
        viewId = open();
        for (const char* date : {"2024-03-05", "2024-03-05", "2024-02-01"}) {
            Transaction t = tx("Shop", 2.5);
            t.date = date;
            views.get(viewId).addTransaction(t);
        }
    }
    Json listOf(const Json& q) { return ok("transactions.list", {{"viewId", viewId}, {"query", q}}); }
    Json lines(const Json& list, int offset, int limit) {
        return ok("transactions.lines",
                  {{"viewId", viewId}, {"listId", list["listId"]}, {"offset", offset}, {"limit", limit}});
    }
};

// The JSON query asks for March of every year. That gives 2 rows in one day, so 3 lines, and "all"
// years counts as one filter with its chip. The year choices run around the clock's 2024.
TEST_F(TransactionListCommandsTest, ListThenWindowsUntilTheViewChanges) {
    const Json q = {{"year", "all"},       {"monthIndex", 3},     {"type", "all"}, {"status", "all"},
                    {"categoryId", "all"}, {"walletId", nullptr}, {"search", ""}};
    const auto list = listOf(q);
    EXPECT_EQ(list["shownCount"], 2);
    EXPECT_EQ(list["lineCount"], 3);
    EXPECT_EQ(list["headerLines"], Json::array({0}));
    EXPECT_EQ(list["activeFilterCount"], 1);
    EXPECT_EQ(list["chips"], Json::parse(R"([{"kind":"year","label":"All Years"}])"));
    EXPECT_TRUE(list["searchBanner"].is_null());
    EXPECT_TRUE(list["wallet"].is_null());
    EXPECT_TRUE(list["empty"].is_null());
    EXPECT_EQ(list["rings"]["income"], nullptr);
    EXPECT_EQ(list["rings"]["expense"]["slices"][0]["name"], "Uncategorized");
    EXPECT_EQ(list["expenseText"], "$5.00");
    EXPECT_EQ(list["balanceText"], "-$5.00");
    EXPECT_EQ(list["yearChoices"], Json::array({2025, 2024, 2023, 2022, 2021}));

    const auto window = lines(list, 0, 60);
    EXPECT_EQ(window["stale"], false);
    ASSERT_EQ(window["lines"].size(), 3u);
    EXPECT_EQ(window["lines"][0]["kind"], "day");
    EXPECT_EQ(window["lines"][0]["today"], true) << "the clock says 2024-03-05";
    EXPECT_EQ(window["lines"][0]["weekday"], "Tuesday");
    EXPECT_EQ(window["lines"][0]["netText"], "\u2212$5.00");
    EXPECT_EQ(window["lines"][1]["kind"], "row");
    EXPECT_EQ(window["lines"][1]["row"]["title"], "Shop");
    // A negative offset and limit give no lines rather than an error.
    EXPECT_EQ(lines(list, -5, -1)["lines"].size(), 0u);
    EXPECT_EQ(list["firstLines"], window["lines"]) << "the first window comes with the list";

    // Deleting one of March's transactions leaves the earlier listId stale and empty, and a new
    // list shows one row.
    views.get(viewId).deleteTransaction(views.get(viewId).transactions()[1].id); // one of March's
    EXPECT_EQ(lines(list, 0, 60), (Json{{"lines", Json::array()}, {"stale", true}}));
    EXPECT_EQ(listOf(q)["shownCount"], 1);
}

// The search "sh" finds all three transactions across the periods. Once store.close runs, both
// commands fail for that view id.
TEST_F(TransactionListCommandsTest, AClosedViewIsAnError) {
    const auto list = listOf({{"year", 2024}, {"monthIndex", 0}, {"search", "sh"}});
    EXPECT_EQ(list["searchBanner"], R"(Searching all transactions for "sh" (3 found))");
    ok("store.close", {{"viewId", viewId}});
    const auto answer =
        call("transactions.lines", {{"viewId", viewId}, {"listId", list["listId"]}, {"offset", 0}, {"limit", 5}});
    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(call("transactions.list", {{"viewId", viewId}, {"query", Json::object()}}).ok);
}

} // namespace
