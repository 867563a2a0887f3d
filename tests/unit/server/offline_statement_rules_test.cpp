// The statement rules on text lines: which amount is the row's, which way
// the money went, the year of rows printed without one, and which lines are
// not rows at all.
#include "ai/offline/statement_rules.hpp"

#include <gtest/gtest.h>

namespace quavel::server::offline {
namespace {

// One expected statement row, where cents is always a positive magnitude and income tells the
// direction.
struct Expected {
    const char* date;
    const char* description;
    std::int64_t cents;
    bool income;
};

// Checks rows against the expected list in order, with each failure tagged by its row index.
void expectRows(const std::vector<StatementRow>& rows, const std::vector<Expected>& expected) {
    // The size check is an ASSERT so the indexing below never runs past either vector.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].date, expected[i].date) << i;
        EXPECT_EQ(rows[i].description, expected[i].description) << i;
        EXPECT_EQ(rows[i].amountCents, expected[i].cents) << i;
        EXPECT_EQ(rows[i].income, expected[i].income) << i;
    }
}

TEST(OfflineStatementRules, DebitAndCreditColumnsByTheHeadersPosition) {
    // Plain text places each word at its character column, as a table would.
    const auto rows = readStatement(linesFromText(
        "NORTHSTAR BANK\n"
        "Statement period: Mar 1, 2025 to Mar 31, 2025\n"
        "Date   Description            Debit     Credit     Balance\n"
        "03/01  Opening balance                              1,000.00\n"
        "03/02  GROCERY OUTLET 123     45.10                   954.90\n"
        "03/05  PAYROLL ACME CORP               2,000.00     2,954.90\n"
        "03/07  TRANSFER TO SAVINGS   100.00                 2,854.90\n"
        "       Closing balance                              2,854.90\n"
        "Total debits 145.10\n"),
        2030);
    // Opening and closing balance rows and the total line are not rows, and the year 2025 for
    // "03/02" comes from the period line.
    expectRows(rows, {{"2025-03-02", "GROCERY OUTLET 123", 4510, false},
                      {"2025-03-05", "PAYROLL ACME CORP", 200000, true},
                      {"2025-03-07", "TRANSFER TO SAVINGS", 10000, false}});
    EXPECT_EQ(rows[0].category, "Groceries");
    EXPECT_EQ(rows[1].category, "Salary");
}

TEST(OfflineStatementRules, SignsMarksAndWordsTellMoneyOutFromMoneyIn) {
    // The row's amount is the first amount, and a second amount is the balance.
    const auto rows = readStatement(linesFromText(
        "Statement period 2025\n"
        "2025-03-02 CAFE LUNA -12.00 988.00\n"
        "2025-03-03 BOOKSHOP 12.00- 976.00\n"
        "2025-03-04 PHARMACY (8.50) 967.50\n"
        "2025-03-05 REFUND BOOKSHOP 12.00 CR 979.50\n"
        "2025-03-06 GYM 30.00DR 949.50\n"
        "2025-03-07 MOBILE DEPOSIT 50.00 999.50\n"
        "2025-03-08 STREAMING SERVICE 9.99 989.51\n"
        "2025-03-09 PAYMENT THANK YOU -200.00\n"),
        2030);
    // A leading or trailing minus, brackets or DR make money out, as does a bare amount; CR and
    // the words REFUND, DEPOSIT and PAYMENT THANK YOU make money in, the last one despite its
    // minus sign.
    expectRows(rows, {{"2025-03-02", "CAFE LUNA", 1200, false},
                      {"2025-03-03", "BOOKSHOP", 1200, false},
                      {"2025-03-04", "PHARMACY", 850, false},
                      {"2025-03-05", "REFUND BOOKSHOP", 1200, true},
                      {"2025-03-06", "GYM", 3000, false},
                      {"2025-03-07", "MOBILE DEPOSIT", 5000, true},
                      {"2025-03-08", "STREAMING SERVICE", 999, false},
                      {"2025-03-09", "PAYMENT THANK YOU", 20000, true}});
}

TEST(OfflineStatementRules, RowsWithoutAYearTakeItFromThePeriod) {
    // A period across the new year: December rows belong to the earlier year.
    const auto rows = readStatement(linesFromText(
        "Statement period: Dec 15, 2024 to Jan 14, 2025\n"
        "Dec 20 CITY WATER UTILITY 40.00 960.00\n"
        "Jan 03 ELECTRIC COMPANY 60.00 900.00\n"
        "04 Jan INTEREST PAID 0.12 900.12\n"),
        2030);
    // December rows take the period's start year, 2024, and January rows its end year, 2025; "04
    // Jan" is read day first, and interest counts as money in.
    expectRows(rows, {{"2024-12-20", "CITY WATER UTILITY", 4000, false},
                      {"2025-01-03", "ELECTRIC COMPANY", 6000, false},
                      {"2025-01-04", "INTEREST PAID", 12, true}});
}

TEST(OfflineStatementRules, WithNoYearPrintedAnywhereTheFallbackYearIsUsed) {
    // No year appears anywhere, so the second argument, 2031, supplies it.
    const auto rows = readStatement(linesFromText("03/02 CAFE LUNA 12.00\n"), 2031);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "2031-03-02");
}

TEST(OfflineStatementRules, SkipsLinesThatAreNotTransactions) {
    // The date "01/08/2025" is read month first, as "2025-01-08".
    const auto rows = readStatement(linesFromText(
        "Account statement 01/03/2025\n"
        "01/03/2025 Opening balance 1,000.00\n"
        "01/03/2025 Balance brought forward 1,000.00\n"
        "01/03/2025 0.00\n"                  // no description
        "01/04/2025 CAFE LUNA\n"             // no amount
        "01/05/2025 Total 300.00 200.00\n"
        "Page 1 of 2 - 01/06/2025 CAFE 1.00\n" // a date not at the start
        "01/07/2025 CAFE LUNA 0.00 1,000.00\n" // nothing moved
        "01/08/2025 CAFE LUNA 4.50 995.50\n"),
        2030);
    // Only the last line survives: balance and total lines, a line with no description or no
    // amount, a date not at the line's start and a zero amount are all skipped.
    expectRows(rows, {{"2025-01-08", "CAFE LUNA", 450, false}});
}

TEST(OfflineStatementRules, APostingDateAfterTheTransactionDateIsNotPartOfTheDescription) {
    // The second date, a posting date, is dropped, and the first one dates the row.
    const auto rows = readStatement(linesFromText("Statement period 2025\n03/02 03/03 CAFE LUNA 12.00 988.00\n"), 2030);
    expectRows(rows, {{"2025-03-02", "CAFE LUNA", 1200, false}});
}

} // namespace
} // namespace quavel::server::offline
