// The financial summary and the figures around the conversation, worked out
// from a store view's lists.
#include "coach/coach_figures.hpp"
#include "coach/financial_summary.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>

using namespace quavel::ledger;
using namespace quavel::coach;
using quavel::ledger::testing::StoreFixture;

namespace {

// SetUp makes a fresh database and view; loop-driven tests call SetUp again to start each case
// clean.
struct SummaryTest : StoreFixture {
    std::unique_ptr<StoreView> view;
    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }
    std::string category(std::string name, EntryType type = EntryType::Expense) {
        // Each addition moves the clock on one step, so every row is later than the one before;
        // the view lists the newest first.
        clock.advance(1);
        return view->addCategory(Category{.name = std::move(name), .type = type});
    }
    void add(double amount, std::string categoryId, EntryType type = EntryType::Expense, std::string date = "2025-03-10",
             bool paid = true) {
        clock.advance(1);
        Transaction t = tx("Market", amount, type, std::move(categoryId));
        t.date = std::move(date);
        t.paid = paid;
        view->addTransaction(t);
    }
    // The summary is worked out again from the view on every call.
    FinancialSummary summary() const { return financialSummary(*view); }
};

std::vector<std::string> labels(const FinancialSummary& s) {
    std::vector<std::string> out;
    for (const auto& m : s.months) out.push_back(m.month);
    return out;
}

TEST_F(SummaryTest, PeriodLabelSpansTheMonthsKept) {
    struct Case {
        std::vector<const char*> dates; // one expense each; nullptr: no date
        const char* periodLabel;
        std::vector<std::string> months;
    };
    const Case cases[] = {
        {{"2025-04-02", "2025-03-10", "2025-03-31"}, "Mar 2025 to Apr 2025", {"Mar 2025", "Apr 2025"}},
        {{"2025-03-01", "2025-03-31"}, "Mar 2025", {"Mar 2025"}},
        {{""}, "all activity", {}},
        {{}, "no activity yet", {}},
        // A key that does not read as a month is its own label; text order.
        {{"2025-13-01", "20x5-01-01", "2024-12-30"}, "Dec 2024 to 20x5-01", {"Dec 2024", "2025-13", "20x5-01"}},
        {{"2025"}, "2025", {"2025"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periodLabel);
        // SetUp runs again so each case starts from an empty ledger.
        SetUp();
        const std::string food = category("Food");
        for (const char* date : c.dates) add(5, food, EntryType::Expense, date);
        const FinancialSummary s = summary();
        EXPECT_EQ(s.periodLabel, c.periodLabel);
        EXPECT_EQ(labels(s), c.months);
        // Every transaction counts, including those whose date gives no month.
        EXPECT_EQ(s.transactionCount, static_cast<int>(c.dates.size()));
    }
}

TEST_F(SummaryTest, FifteenMonthsKeepTheLastTwelveWithTheirOwnSums) {
    const std::string food = category("Food");
    const std::string pay = category("Pay", EntryType::Income);
    for (int i = 0; i < 15; ++i) {
        // i runs from 0 to 14: Jan 2024 to Mar 2025. The last twelve months start at i = 3, Apr
        // 2024, with an expense of 10 + 3 = 13; i = 14 gives 24.
        const int year = 2024 + i / 12;
        const int month = i % 12 + 1;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-15", year, month);
        add(10 + i, food, EntryType::Expense, date);
        add(1000, pay, EntryType::Income, date);
    }
    const FinancialSummary s = summary();
    ASSERT_EQ(s.months.size(), 12u);
    EXPECT_EQ(s.months.front().month, "Apr 2024");
    EXPECT_EQ(s.months.back().month, "Mar 2025");
    EXPECT_EQ(s.periodLabel, "Apr 2024 to Mar 2025");
    EXPECT_EQ(s.months.front().expense, 13);
    EXPECT_EQ(s.months.front().income, 1000);
    EXPECT_EQ(s.months.back().expense, 24);
    // The totals keep every month.
    EXPECT_EQ(s.income, 15000);
    // The expenses are 10 through 24: 15 × 10 + (0 + … + 14) = 150 + 105 = 255.
    EXPECT_EQ(s.expense, 15 * 10 + 105);
    EXPECT_EQ(s.net, 15000 - 255);
}

TEST_F(SummaryTest, CategoriesLargestFirstWithTheirShares) {
    struct Spend {
        const char* category;
        double amount;
    };
    struct Case {
        std::vector<Spend> spends;
        std::vector<CategorySpending> expected;
    };
    const Case cases[] = {
        {{{"Rent", 10}, {"Food", 70}, {"Rent", 20}}, {{"Food", 70, 70}, {"Rent", 30, 30}}},
        {{{"A", 1}, {"B", 2}}, {{"B", 2, 66.67}, {"A", 1, 33.33}}},
        // Equal spending keeps the order in which the names first occur.
        {{{"Later", 5}, {"First", 5}, {"Big", 9}}, {{"Big", 9, 47.37}, {"Later", 5, 26.32}, {"First", 5, 26.32}}},
        // Nothing spent: no share to divide.
        {{{"Free", 0}}, {{"Free", 0, 0}}},
    };
    for (const auto& c : cases) {
        SetUp();
        std::map<std::string, std::string> ids;
        for (const auto& s : c.spends)
            if (!ids.count(s.category)) ids[s.category] = category(s.category);
        // The list holds the newest first: add in reverse to read in the case's order.
        for (auto it = c.spends.rbegin(); it != c.spends.rend(); ++it) add(it->amount, ids[it->category]);
        const auto got = summary().categories;
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(c.expected[i].name);
            EXPECT_EQ(got[i].name, c.expected[i].name);
            EXPECT_DOUBLE_EQ(got[i].spent, c.expected[i].spent);
            EXPECT_DOUBLE_EQ(got[i].share, c.expected[i].share);
        }
    }
}

// Two categories named "Food" merge by name: 3 + 2 = 5. The deleted "Gone" (5) and the unknown id
// (4) both go under kUncategorised: 9, which sorts first. Income is left out.
TEST_F(SummaryTest, CategoriesAreNamesIncomeIsLeftOutAndADeletedCategoryIsUncategorised) {
    const std::string food = category("Food");
    const std::string foodAgain = category("Food");
    const std::string gone = category("Gone");
    const std::string pay = category("Pay", EntryType::Income);
    add(5, gone);
    add(3, foodAgain);
    add(2, food);
    add(100, pay, EntryType::Income);
    add(4, "no-such-category");
    view->deleteCategory(gone);

    const FinancialSummary s = summary();
    ASSERT_EQ(s.categories.size(), 2u);
    EXPECT_EQ(s.categories[0].name, kUncategorised);
    EXPECT_EQ(s.categories[0].spent, 9);
    EXPECT_EQ(s.categories[1].name, "Food");
    EXPECT_EQ(s.categories[1].spent, 5);
    // "Uncategorised" is no category the user made.
    const CoachFigures f = coachFigures(s);
    // The badge counts only "Food"; the uncategorised entry is not counted.
    EXPECT_EQ(f.card.categories.badge, "1 categories");
    EXPECT_TRUE(f.card.categories.met);
}

// Pending rows count in the totals: 25 + 40 + 10 = 75 over 3 transactions. The budget counts only
// the paid 25.
TEST_F(SummaryTest, PendingCountsInTotalsAndTheMinimumButNotInABudgetsSpending) {
    const std::string food = category("Food");
    clock.advance(1);
    view->addBudget(Budget{.name = "Groceries", .amount = 100, .categoryIds = {food}});
    add(25, food);
    add(40, food, EntryType::Expense, "2025-03-12", false);
    add(10, food, EntryType::Expense, "2025-03-13", false);

    const FinancialSummary s = summary();
    EXPECT_EQ(s.transactionCount, 3);
    EXPECT_EQ(s.expense, 75);
    EXPECT_EQ(s.net, -75);
    ASSERT_EQ(s.budgets.size(), 1u);
    EXPECT_EQ(s.budgets[0].name, "Groceries");
    EXPECT_EQ(s.budgets[0].limit, 100);
    EXPECT_EQ(s.budgets[0].spent, 25);
    EXPECT_TRUE(coachFigures(s).enough);
}

TEST_F(SummaryTest, EachBudgetCountsPaidExpensesOfItsWalletAndCategoriesAsTheStoreDoes) {
    const std::string food = category("Food");
    const std::string rent = category("Rent");
    const std::string pay = category("Pay", EntryType::Income);
    clock.advance(1);
    const std::string first = view->addWallet(Wallet{.name = "First"});
    clock.advance(1);
    const std::string second = view->addWallet(Wallet{.name = "Second"});
    const Transaction walk[] = {
        tx("a", 10, EntryType::Expense, food, first),   tx("b", 20, EntryType::Expense, food, second),
        tx("c", 40, EntryType::Expense, rent, second),  tx("d", 100, EntryType::Income, pay, second),
        tx("e", 5, EntryType::Expense, rent, first),    tx("f", 20, EntryType::Expense, food, second),
    };
    for (const auto& t : walk) {
        clock.advance(1);
        view->addTransaction(t);
    }
    add(7, food, EntryType::Expense, "2025-03-12", false); // pending: no budget counts it

    struct Case {
        std::string wallet;
        std::vector<std::string> categories;
        double spent;
    };
    // Worked sums: the "0" cases cover both wallets, 10+20+40+5+20 = 95, and food alone is
    // 10+20+20 = 50. Second wallet: 20+40+20 = 80, with food 40. First wallet, food and rent: 10+5
    // = 15. Income and an unknown wallet give 0.
    const Case cases[] = {
        {"0", {}, 95}, {second, {}, 80}, {"0", {food}, 50}, {second, {food}, 40},
        {first, {food, rent}, 15}, {"0", {pay}, 0}, {"no-such-wallet", {}, 0},
    };
    for (const auto& c : cases) {
        clock.advance(1);
        view->addBudget(Budget{.name = "B", .amount = 1, .categoryIds = c.categories, .walletFk = c.wallet});
    }
    const FinancialSummary s = summary();
    ASSERT_EQ(s.budgets.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.budgets[i].spent, cases[i].spent);
        // Each figure must match the store's own getBudgetSpent, so the summary and the budget
        // screen agree.
        EXPECT_EQ(s.budgets[i].spent, view->getBudgetSpent(view->budgets()[i]));
    }
}

TEST_F(SummaryTest, WalletsGiveTheCurrencyAndTheCount) {
    ASSERT_EQ(view->wallets().size(), 1u);
    view->updateWallet(view->wallets()[0].id, [](Wallet& w) { w.currency = "EUR"; });
    clock.advance(1);
    view->addWallet(Wallet{.name = "Second", .currency = "GBP"});
    FinancialSummary s = summary();
    // The currency is taken from the first wallet in the list, not from the second wallet's "GBP".
    EXPECT_EQ(s.currency, "EUR");
    EXPECT_EQ(s.walletCount, 2);

    for (const auto& w : view->wallets().toVector()) view->deleteWallet(w.id);
    s = summary();
    // Once every wallet is deleted, the expected result is USD with a count of 1.
    EXPECT_EQ(s.currency, "USD");
    EXPECT_EQ(s.walletCount, 1);
}

TEST_F(SummaryTest, GoalsAndBudgetsInListOrderWithNumbersThatAreNoNumbersAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    clock.advance(1);
    const std::string house = view->addGoal(Goal{.name = "House", .targetAmount = 5000});
    clock.advance(1);
    view->addGoal(Goal{.name = "Odd", .targetAmount = nan});
    // A deposit of 120.456 is rounded to cents when read: 120.46 saved.
    view->addGoalProgress(house, 120.456);
    clock.advance(1);
    view->addBudget(Budget{.name = "All", .amount = 300});
    clock.advance(1);
    view->addBudget(Budget{.name = "Broken", .amount = nan});
    add(12.5, "");

    const FinancialSummary s = summary();
    ASSERT_EQ(s.goals.size(), 2u);
    EXPECT_EQ(s.goals[0].name, "House");
    EXPECT_EQ(s.goals[0].target, 5000);
    EXPECT_DOUBLE_EQ(s.goals[0].saved, 120.46);
    EXPECT_EQ(s.goals[1].target, 0);
    ASSERT_EQ(s.budgets.size(), 2u);
    // "All" has no categories, so it counts the 12.5 expense plus the deposit: 132.956, rounded to
    // 132.96.
    EXPECT_DOUBLE_EQ(s.budgets[0].spent, 132.96) << "the deposit of 120.456 is a paid expense too";
    EXPECT_EQ(s.budgets[1].name, "Broken");
    EXPECT_EQ(s.budgets[1].limit, 0);
    // nlohmann::json writes NaN as null, so this shows that every NaN was turned into 0 before
    // serialising.
    EXPECT_EQ(nlohmann::json(s).dump().find("null"), std::string::npos) << "no figure reaches the server as null";
}

TEST(SummaryRounding, CentsWithHalvesUpward) {
    struct Case {
        double in;
        double out;
    };
    // Halves round toward positive infinity: 0.125 gives 0.13, but -0.125 gives -0.12. Other
    // values round to the nearest cent: 1.004 gives 1.0 and -2.675001 gives -2.68.
    const Case cases[] = {{0.125, 0.13}, {2.5, 2.5}, {-0.125, -0.12}, {1.004, 1.0}, {-2.675001, -2.68}, {1e6 / 3, 333333.33}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundCents(c.in), c.out) << c.in;
}

TEST_F(SummaryTest, NetIsWorkedOutBeforeRounding) {
    const std::string pay = category("Pay", EntryType::Income);
    const std::string food = category("Food");
    add(0.003, pay, EntryType::Income);
    add(0.003, pay, EntryType::Income);
    add(0.004, food);
    const FinancialSummary s = summary();
    EXPECT_EQ(s.income, 0.01);
    EXPECT_EQ(s.expense, 0);
    // Income 0.006 rounds to 0.01 and expense 0.004 rounds to 0. The net is 0.002 before rounding,
    // which rounds to 0.
    EXPECT_EQ(s.net, 0); // 0.002, not 0.01 − 0
}

TEST(CoachFiguresTest, TheCardAndPlaceholderFollowTheTransactionCount) {
    struct Case {
        int count;
        int missing;
        const char* placeholder;
        const char* title;
        const char* text;
        int progress;
        const char* badge;
    };
    // Progress is count/3 as a percent: 1 gives 33 and 2 gives 67, capped at 100 (250 still gives
    // 100). missing never goes below 0.
    const Case cases[] = {
        {0, 3, "Add 3 more transactions to unlock chat", "Nothing to look at yet",
         "Add a few transactions and the coach will have something to work with.", 0, "0/3"},
        {1, 2, "Add 2 more transactions to unlock chat", "Coach needs a bit more data",
         "You have logged 1 of 3 required transactions. Add 2 more to unlock financial guidance.", 33, "1/3"},
        {2, 1, "Add 1 more transaction to unlock chat", "Coach needs a bit more data",
         "You have logged 2 of 3 required transactions. Add 1 more to unlock financial guidance.", 67, "2/3"},
        {3, 0, "Ask about your spending\xE2\x80\xA6", "Coach needs a bit more data",
         "You have logged 3 of 3 required transactions. Add 0 more to unlock financial guidance.", 100, "Ready"},
        {250, 0, "Ask about your spending\xE2\x80\xA6", "Coach needs a bit more data",
         "You have logged 250 of 3 required transactions. Add 0 more to unlock financial guidance.", 100, "Ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        FinancialSummary s;
        s.transactionCount = c.count;
        s.periodLabel = "Mar 2025";
        const CoachFigures f = coachFigures(s);
        EXPECT_EQ(f.transactionCount, c.count);
        EXPECT_EQ(f.minimum, 3);
        EXPECT_EQ(f.missing, c.missing);
        EXPECT_EQ(f.enough, c.missing == 0);
        EXPECT_EQ(f.periodLabel, "Mar 2025");
        EXPECT_EQ(f.placeholder, c.placeholder);
        EXPECT_EQ(f.card.title, c.title);
        EXPECT_EQ(f.card.text, c.text);
        EXPECT_EQ(f.card.progress, c.progress);
        EXPECT_EQ(f.card.transactions.badge, c.badge);
        EXPECT_EQ(f.card.transactions.met, c.missing == 0);
    }
}

TEST(CoachFiguresTest, CategoryAndBudgetBadges) {
    struct Case {
        std::vector<std::string> categories;
        int budgets;
        const char* categoryBadge;
        bool categoriesMet;
        const char* budgetBadge;
        bool budgetsMet;
    };
    // kUncategorised is never counted: a list holding only that entry still reads "Recommended". A
    // badge is met as soon as its count is above 0.
    const Case cases[] = {
        {{}, 0, "Recommended", false, "Optional", false},
        {{kUncategorised}, 0, "Recommended", false, "Optional", false},
        {{"Food", kUncategorised, "Rent"}, 1, "2 categories", true, "1 budgets", true},
        {{"Food"}, 4, "1 categories", true, "4 budgets", true},
    };
    for (const auto& c : cases) {
        FinancialSummary s;
        for (const auto& name : c.categories) s.categories.push_back({name, 1, 1});
        // Default budgets are enough here, because only their number is read.
        s.budgets.resize(static_cast<std::size_t>(c.budgets));
        const CoachFigures f = coachFigures(s);
        EXPECT_EQ(f.card.categories.badge, c.categoryBadge);
        EXPECT_EQ(f.card.categories.met, c.categoriesMet);
        EXPECT_EQ(f.card.budgets.badge, c.budgetBadge);
        EXPECT_EQ(f.card.budgets.met, c.budgetsMet);
    }
}

} // namespace
