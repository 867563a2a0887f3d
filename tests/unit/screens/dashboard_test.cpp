/*
 * Tests for the dashboard figures. Small helper builders make transactions, wallets and budgets,
 * which go to dashboard() together with a fixed today; the tests then check every text and number
 * it returns: the totals, the pending notice, the 14-point balance line, the six month bars, the
 * axis, the wallet rows and the budget bars. A table test checks chartAxis and axisLabel on their
 * own. A fixture test gets the same figures through the "dashboard.figures" command. That command
 * is registered in SetUp, and the test must open a view and add a transaction before it asks for
 * the figures.
 */
#include "screens/dashboard/chart_axis.hpp"
#include "screens/dashboard/dashboard_commands.hpp"
#include "screens/dashboard/dashboard_figures.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quavel::ledger;
using namespace quavel::screens::dashboard;
using quavel::ledger::testing::CommandFixture;

namespace {

// A fixed today keeps every window the same on each run. With 2025-02-10 the line runs from
// 2025-01-28 (13 days back) and the months run from 2024-09 to 2025-02.
const CalendarDate kToday{2025, 2, 10};

// The defaults (paid, wallet "w", category "food") match the wallet and budget ids most tests use.
// So an entry counts toward wallet "w" and toward totals unless the caller overrides them.
Transaction entry(double amount, EntryType type, std::string date, bool paid = true, std::string walletId = "w",
                  std::string categoryId = "food") {
    Transaction t;
    t.amount = amount;
    t.type = type;
    t.date = std::move(date);
    t.paid = paid;
    t.walletId = std::move(walletId);
    t.categoryId = std::move(categoryId);
    return t;
}

Wallet wallet(std::string id, std::string name) {
    Wallet w;
    w.id = std::move(id);
    w.name = std::move(name);
    return w;
}

// The name copies the id so a failing budget is easy to spot. With no categories, the tests below
// expect the budget to count every expense.
Budget budget(std::string id, double limit, std::vector<std::string> categories = {}) {
    Budget b;
    b.id = std::move(id);
    b.name = b.id;
    b.amount = limit;
    b.categoryIds = std::move(categories);
    return b;
}

// Keeps only the values, so a whole line can be compared against one vector of expected numbers.
std::vector<double> lineValues(const Dashboard& d) {
    std::vector<double> values;
    for (const auto& p : d.balanceLine) values.push_back(p.value);
    return values;
}

// Without transactions every figure is zero. The line still has one point per day for the 14 days
// ending today, and the axis falls back to max 1 with ticks 0 and 1.
TEST(DashboardFigures, AnEmptyLedgerWithTheDefaultWallet) {
    const Dashboard d = dashboard({}, {wallet("0", "Main Wallet")}, {}, kToday);
    EXPECT_EQ(d.totalBalanceText, "$0.00");
    EXPECT_FALSE(d.totalBelowZero);
    EXPECT_EQ(d.incomeText, "$0.00");
    EXPECT_EQ(d.expenseText, "$0.00");
    EXPECT_FALSE(d.pendingNotice);
    ASSERT_EQ(d.balanceLine.size(), 14u);
    EXPECT_EQ(d.balanceLine.front().date, "2025-01-28");
    EXPECT_EQ(d.balanceLine.back().date, "2025-02-10");
    EXPECT_EQ(lineValues(d), std::vector<double>(14, 0.0));
    std::vector<std::string> months;
    for (const auto& m : d.months) {
        months.push_back(m.key + " " + m.label);
        EXPECT_EQ(m.income, 0);
        EXPECT_EQ(m.expenseText, "$0.00");
    }
    EXPECT_EQ(months, (std::vector<std::string>{"2024-09 Sep", "2024-10 Oct", "2024-11 Nov", "2024-12 Dec",
                                                 "2025-01 Jan", "2025-02 Feb"}))
        << "six months across the year's end";
    EXPECT_EQ(d.axis.max, 1);
    EXPECT_EQ(d.axis.ticks, (std::vector<AxisTick>{{0, "0"}, {1, "1"}}));
    ASSERT_EQ(d.wallets.size(), 1u);
    EXPECT_EQ(d.wallets[0].balanceText, "$0.00");
    EXPECT_EQ(d.wallets[0].route, "/transactions?wallet=0");
    EXPECT_TRUE(d.budgets.empty());
}

// Worked numbers: paid totals are 1000 − 200 = 800. The unpaid 70 stays out of the totals, line,
// month and wallet, but it shows in the notice and in the budget (200 + 70 = 270, so 27% of 1000).
// The NaN amount leaves every figure unchanged.
TEST(DashboardFigures, PendingCountsOnlyInTheNoticeAndTheBudgets) {
    const SharedList<Transaction> transactions = {
        entry(1000, EntryType::Income, "2025-02-01"),
        entry(200, EntryType::Expense, "2025-02-05"),
        entry(70, EntryType::Expense, "2025-02-08", false),
        entry(std::numeric_limits<double>::quiet_NaN(), EntryType::Expense, "2025-02-08"),
    };
    const Dashboard d = dashboard(transactions, {wallet("w", "Cash")}, {budget("All", 1000)}, kToday);
    EXPECT_EQ(d.totalBalanceText, "$800.00");
    EXPECT_EQ(d.incomeText, "$1,000.00");
    EXPECT_EQ(d.expenseText, "$200.00");
    EXPECT_EQ(d.pendingNotice, "1 recurring payment scheduled pending");
    EXPECT_EQ(d.balanceLine.back().value, 800);
    EXPECT_EQ(d.months.back().expense, 200);
    EXPECT_EQ(d.wallets[0].balanceText, "$800.00");
    EXPECT_EQ(d.budgets[0].spentText, "$270.00 / $1,000.00") << "pending counts toward a budget";
    EXPECT_EQ(d.budgets[0].percent, 27);
}

// Dates are compared as text. So "2025-02-03 9am" sorts after "2025-02-03" but before
// "2025-02-04", and a date after today reaches the totals and the month but no line point. Total:
// 100 − 30 − 5 + 10 + 500 = 575.
TEST(DashboardFigures, TheLineSumsByDateTextAndAFutureDateJoinsOnlyTheTotals) {
    const SharedList<Transaction> transactions = {
        entry(100, EntryType::Income, "2024-06-01"),  // before the window: in every point
        entry(30, EntryType::Expense, "2025-02-03"),  // from Feb 3 on
        entry(10, EntryType::Income, "2025-02-10"),   // today
        entry(500, EntryType::Income, "2025-02-20"),  // the future
        entry(5, EntryType::Expense, "2025-02-03 9am"), // a longer text sorts after "2025-02-03"
    };
    const Dashboard d = dashboard(transactions, {wallet("w", "Cash")}, {}, kToday);
    EXPECT_EQ(d.totalBalanceText, "$575.00");
    EXPECT_EQ(d.wallets[0].balanceText, "$575.00");
    std::vector<double> expected(14, 100);
    for (std::size_t i = 6; i < 14; ++i) expected[i] -= 30; // 2025-02-03 is the seventh day
    // The "9am" expense starts one point later, at 2025-02-04 (index 7).
    for (std::size_t i = 7; i < 14; ++i) expected[i] -= 5;
    // Today's income reaches only the last point.
    expected[13] += 10;
    EXPECT_EQ(lineValues(d), expected);
    // February income is 10 + 500; the future entry still counts because its text starts with
    // "2025-02".
    EXPECT_EQ(d.months.back().income, 510) << "every text that starts with 2025-02";
}

// For the same −1234.5 the total is written "$-1,234.50" and the wallet row "-$1,234.50". A wallet
// with no entries shows $0.00.
TEST(DashboardFigures, TotalAndWalletsWriteTheMinusDifferently) {
    const SharedList<Transaction> transactions = {entry(1234.5, EntryType::Expense, "2025-01-01")};
    const Dashboard d = dashboard(transactions, {wallet("w", "Cash"), wallet("x", "Card")}, {}, kToday);
    EXPECT_EQ(d.totalBalanceText, "$-1,234.50");
    EXPECT_TRUE(d.totalBelowZero);
    EXPECT_EQ(d.wallets[0].balanceText, "-$1,234.50");
    EXPECT_TRUE(d.wallets[0].belowZero);
    EXPECT_EQ(d.wallets[1].balanceText, "$0.00");
    // A value that rounds to zero cents gets no minus sign.
    EXPECT_EQ(totalBalanceText(-0.001), "$0.00") << "no minus on a zero";
}

TEST(DashboardFigures, PendingNoticeWording) {
    // Zero pending gives an empty result. Any other count uses the plural "payments" above one.
    EXPECT_FALSE(pendingNotice(0));
    EXPECT_EQ(pendingNotice(1), "1 recurring payment scheduled pending");
    EXPECT_EQ(pendingNotice(2), "2 recurring payments scheduled pending");
}

// Only the first four budgets, in the given order, are listed. Fun: 250 of 100 caps at 100% and is
// over. Food: the unpaid 40 of 40 is exactly 100% and not over. Zero: a 0 limit gives 0% and not
// over. All: 250 + 40 = 290 of 580 is 50%, and the 99 income is left out.
TEST(DashboardFigures, TheFirstFourBudgetsWithEveryExpenseOfTheirCategories) {
    const SharedList<Transaction> transactions = {
        entry(250, EntryType::Expense, "2019-01-01", true, "other", "fun"), // any date, any wallet
        entry(40, EntryType::Expense, "2025-02-01", false, "w", "food"),
        entry(99, EntryType::Income, "2025-02-01", true, "w", "fun"),
    };
    const SharedList<Budget> budgets = {budget("Fun", 100, {"fun"}), budget("Food", 40, {"food"}),
                                        budget("Zero", 0, {"none"}), budget("All", 580),
                                        budget("Fifth", 1)};
    const Dashboard d = dashboard(transactions, {}, budgets, kToday);
    ASSERT_EQ(d.budgets.size(), 4u) << "a fifth budget is not listed";
    EXPECT_EQ(d.budgets[0].spentText, "$250.00 / $100.00");
    EXPECT_EQ(d.budgets[0].percent, 100);
    EXPECT_TRUE(d.budgets[0].over);
    EXPECT_EQ(d.budgets[1].percent, 100);
    EXPECT_FALSE(d.budgets[1].over) << "equal is not over";
    EXPECT_EQ(d.budgets[2].percent, 0);
    EXPECT_FALSE(d.budgets[2].over);
    EXPECT_EQ(d.budgets[3].spentText, "$290.00 / $580.00");
    EXPECT_EQ(d.budgets[3].percent, 50);
    // An empty wallet list gives no wallet rows, even though transactions name wallets.
    EXPECT_TRUE(d.wallets.empty());
}

// Each axis starts at 0 and steps up evenly to a max at or above the tallest bar. For example, 730
// uses a step of 200 and ends at 800, while 2400 and 2500 both use 1000 and end at 3000.
TEST(ChartAxis, NiceTicksFromZeroToTheTallestBar) {
    struct Case {
        double tallest;
        std::vector<AxisTick> ticks;
    };
    const Case cases[] = {
        {2500, {{0, "0"}, {1000, "1k"}, {2000, "2k"}, {3000, "3k"}}},
        {2400, {{0, "0"}, {1000, "1k"}, {2000, "2k"}, {3000, "3k"}}},
        {4000, {{0, "0"}, {1000, "1k"}, {2000, "2k"}, {3000, "3k"}, {4000, "4k"}}},
        // A step of 500 would label both 1500 and 2000 "2k".
        {1800, {{0, "0"}, {1000, "1k"}, {2000, "2k"}}},
        {1001, {{0, "0"}, {1000, "1k"}, {2000, "2k"}}},
        {1000, {{0, "0"}, {500, "500"}, {1000, "1k"}}},
        {730, {{0, "0"}, {200, "200"}, {400, "400"}, {600, "600"}, {800, "800"}}},
        {100, {{0, "0"}, {50, "50"}, {100, "100"}}},
        {0.3, {{0, "0"}, {0.1, "0.1"}, {0.2, "0.2"}, {0.3, "0.3"}}},
        {7, {{0, "0"}, {2, "2"}, {4, "4"}, {6, "6"}, {8, "8"}}},
        {12500, {{0, "0"}, {5000, "5k"}, {10000, "10k"}, {15000, "15k"}}},
        {0, {{0, "0"}, {1, "1"}}},
        {-5, {{0, "0"}, {1, "1"}}},
    };
    // Besides the exact ticks, each case checks that max is the last tick and is not below the
    // tallest bar.
    for (const auto& c : cases) {
        const ChartAxis axis = chartAxis(c.tallest);
        EXPECT_EQ(axis.ticks, c.ticks) << c.tallest;
        EXPECT_EQ(axis.max, axis.ticks.back().value) << c.tallest;
        EXPECT_GE(axis.max, c.tallest);
    }
    // Thousands round to the nearest whole k: 2500 gives "3k" and 1499 gives "1k". Values below
    // 1000 stay plain.
    EXPECT_EQ(axisLabel(2500), "3k");
    EXPECT_EQ(axisLabel(1000), "1k");
    EXPECT_EQ(axisLabel(999), "999");
    EXPECT_EQ(axisLabel(1499), "1k");
}

// Each test gets the harness's registry and views with the dashboard commands added.
struct DashboardCommandsTest : CommandFixture {
    void SetUp() override {
        CommandFixture::SetUp();
        registerDashboardCommands(registry, views);
    }
};

// The income is added through the store command with no wallet or pending flag. The test expects
// the line to end on its date, 2024-03-05, and expects the tallest bar of 2500 to give an axis max
// of 3000 labelled "3k".
TEST_F(DashboardCommandsTest, FiguresFromOneCallEndingOnTheClocksLocalDay) {
    const std::string view = open();
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Pay"}, {"amount", 2500}, {"type", "income"},
                                                 {"date", "2024-03-05"}}}});
    const auto d = ok("dashboard.figures", {{"viewId", view}});
    EXPECT_EQ(d["totalBalanceText"], "$2,500.00");
    // With nothing pending the notice becomes JSON null, not an empty string.
    EXPECT_TRUE(d["pendingNotice"].is_null());
    EXPECT_EQ(d["balanceLine"].back()["date"], "2024-03-05");
    EXPECT_EQ(d["balanceLine"].back()["value"], 2500);
    EXPECT_EQ(d["months"].back()["key"], "2024-03");
    EXPECT_EQ(d["axis"]["max"], 3000);
    EXPECT_EQ(d["axis"]["ticks"].back()["label"], "3k");
    EXPECT_EQ(d["wallets"].size(), 1u);
    EXPECT_TRUE(d["budgets"].empty());
}

} // namespace
