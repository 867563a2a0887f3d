/*
 * Tests the money texts. `moneyText` writes the absolute value in one of four forms. Grouped adds
 * thousands commas and shows two decimals, or three when the rounded thousandth is not zero. Fixed
 * is grouped with two decimals, Plain has two decimals without commas, and Number is grouped with
 * trailing zeros dropped. Rounding is half away from zero on the decimal as typed, not on its
 * binary value. A `MoneySign` puts a sign in front only when the text is not all zeros.
 * `signedMoneyText` and `showsBelowZero` build on the same rule. A non-finite amount throws
 * `NonFiniteAmount`.
 */
#include "screens/common/money.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quavel::screens;

namespace {

// The expected text of one amount in each of the four forms.
struct FormsCase {
    double amount;
    const char* grouped;
    const char* fixed;
    const char* plain;
    const char* number;
};

TEST(MoneyText, WritesEachFormRoundingTheDecimalAsTyped) {
    // Worked rows: 1.005 is 1.00499… in binary, yet Fixed gives $1.01. 999.9995 rounds up to 1000,
    // and the carry adds a comma group. 0.0005 shows as $0.001 in Grouped but $0.00 in Fixed. A
    // negative amount writes its absolute value.
    const FormsCase cases[] = {
        {1000, "$1,000.00", "$1,000.00", "$1000.00", "$1,000"},
        {1.2345, "$1.235", "$1.23", "$1.23", "$1.235"},
        {0.1235, "$0.124", "$0.12", "$0.12", "$0.124"}, // 0.12349999… in binary
        {1234.5, "$1,234.50", "$1,234.50", "$1234.50", "$1,234.5"},
        {0.125, "$0.125", "$0.13", "$0.13", "$0.125"},
        {2, "$2.00", "$2.00", "$2.00", "$2"},
        {0, "$0.00", "$0.00", "$0.00", "$0"},
        {1e9, "$1,000,000,000.00", "$1,000,000,000.00", "$1000000000.00", "$1,000,000,000"},
        {0.0005, "$0.001", "$0.00", "$0.00", "$0.001"},
        {0.0004, "$0.00", "$0.00", "$0.00", "$0"},
        {1.005, "$1.005", "$1.01", "$1.01", "$1.005"},              // 1.00499999… in binary
        {999.9995, "$1,000.00", "$1,000.00", "$1000.00", "$1,000"}, // the carry runs into a new group
        {0.995, "$0.995", "$1.00", "$1.00", "$0.995"},
        {123456.789, "$123,456.789", "$123,456.79", "$123456.79", "$123,456.789"},
        {0.1 + 0.2, "$0.30", "$0.30", "$0.30", "$0.3"},
        {100, "$100.00", "$100.00", "$100.00", "$100"},
        {1e21, "$1,000,000,000,000,000,000,000.00", "$1,000,000,000,000,000,000,000.00", "$1000000000000000000000.00", "$1,000,000,000,000,000,000,000"},
        {5e-324, "$0.00", "$0.00", "$0.00", "$0"},
        {-150, "$150.00", "$150.00", "$150.00", "$150"}, // the forms write the absolute value
        {-0.0, "$0.00", "$0.00", "$0.00", "$0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(moneyText(c.amount, MoneyForm::Grouped), c.grouped);
        EXPECT_EQ(moneyText(c.amount, MoneyForm::Fixed), c.fixed);
        EXPECT_EQ(moneyText(c.amount, MoneyForm::Plain), c.plain);
        EXPECT_EQ(moneyText(c.amount, MoneyForm::Number), c.number);
    }
}

// Every amount typed with up to three decimals, against integer arithmetic:
// no binary expansion may move a digit.
TEST(MoneyText, AgreesWithDecimalArithmeticForEveryThousandth) {
    // Puts a comma every three digits from the right. For "1234567" it inserts at positions 4 and
    // then 1, giving "1,234,567".
    const auto grouped = [](long whole) {
        std::string digits = std::to_string(whole);
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), ",");
        return digits;
    };
    // A step of 7 is coprime to 1000, so the 285,715 amounts from 0 to 2000 hit every thousandths
    // value at least once.
    for (long k = 0; k <= 2'000'000; k += 7) {
        const double amount = static_cast<double>(k) / 1000;
        // Pads the thousandths to three digits and drops a single trailing zero, which is what
        // Grouped shows. 1230 gives "23", and 1000 gives "00".
        std::string thousandths = std::to_string(k % 1000);
        thousandths.insert(0, 3 - thousandths.size(), '0');
        if (thousandths.back() == '0') thousandths.pop_back();
        // Number drops every trailing zero. 1200 gives "2", and 1000 gives no decimal point at
        // all.
        std::string numberFraction = thousandths;
        while (!numberFraction.empty() && numberFraction.back() == '0') numberFraction.pop_back();
        // 1005 thousandths gives (1005 + 5) / 10 = 101 cents, that is $1.01.
        const long cents = (k + 5) / 10; // half away from zero
        std::string centsText = std::to_string(cents % 100);
        centsText.insert(0, 2 - centsText.size(), '0');
        ASSERT_EQ(moneyText(amount, MoneyForm::Grouped), "$" + grouped(k / 1000) + "." + thousandths) << k;
        ASSERT_EQ(moneyText(amount, MoneyForm::Fixed), "$" + grouped(cents / 100) + "." + centsText) << k;
        ASSERT_EQ(moneyText(amount, MoneyForm::Plain), "$" + std::to_string(cents / 100) + "." + centsText) << k;
        ASSERT_EQ(moneyText(amount, MoneyForm::Number),
                  "$" + grouped(k / 1000) + (numberFraction.empty() ? "" : "." + numberFraction))
            << k;
    }
}

TEST(MoneyText, PutsTheScreensSignInFrontButNeverAMinusOnZero) {
    struct Case {
        double amount;
        MoneyForm form;
        MoneySign sign;
        const char* text;
    };
    // The sign follows the text, not the value. -0.0004 shows as $0.00 in Grouped and gets no
    // hyphen. -0.0005 shows as $0.001 in Grouped and gets one, but rounds to $0.00 in Plain and
    // gets no sign. A plus sign still appears on zero.
    const Case cases[] = {
        {-150, MoneyForm::Grouped, MoneySign::Hyphen, "-$150.00"},
        {40, MoneyForm::Grouped, MoneySign::Minus, "\u2212$40.00"},
        {40, MoneyForm::Plain, MoneySign::Plus, "+$40.00"},
        {1234.5, MoneyForm::Fixed, MoneySign::None, "$1,234.50"},
        {-0.0004, MoneyForm::Grouped, MoneySign::Hyphen, "$0.00"},
        {-0.0005, MoneyForm::Grouped, MoneySign::Hyphen, "-$0.001"},
        {-0.0005, MoneyForm::Plain, MoneySign::Minus, "$0.00"},
        {0, MoneyForm::Plain, MoneySign::Plus, "+$0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(moneyText(c.amount, c.form, c.sign), c.text) << c.amount;

    // Negatives get a hyphen, positives get no sign, and -0.0004 in Number rounds to "$0" without
    // a minus.
    EXPECT_EQ(signedMoneyText(-150, MoneyForm::Fixed), "-$150.00");
    EXPECT_EQ(signedMoneyText(-0.0004, MoneyForm::Number), "$0");
    EXPECT_EQ(signedMoneyText(12.5, MoneyForm::Number), "$12.5");

    // True only when the value is negative and its text in that form is not zero, so float residue
    // and -0.0 stay false.
    EXPECT_TRUE(showsBelowZero(-150, MoneyForm::Grouped));
    EXPECT_TRUE(showsBelowZero(-0.0005, MoneyForm::Grouped));
    EXPECT_FALSE(showsBelowZero(-0.0005, MoneyForm::Plain));
    EXPECT_FALSE(showsBelowZero(-1e-13, MoneyForm::Grouped)) << "what is left of 0.1 + 0.2 - 0.3";
    EXPECT_FALSE(showsBelowZero(-0.0, MoneyForm::Grouped));
    EXPECT_FALSE(showsBelowZero(5, MoneyForm::Grouped));
}

// NaN and both infinities throw from every form, with or without a sign, and from
// `showsBelowZero`.
TEST(MoneyText, RefusesWhatIsNotAFiniteNumber) {
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double amount : refused) {
        for (const MoneyForm form : {MoneyForm::Grouped, MoneyForm::Fixed, MoneyForm::Plain, MoneyForm::Number}) {
            EXPECT_THROW(moneyText(amount, form), NonFiniteAmount);
            EXPECT_THROW(moneyText(amount, form, MoneySign::Hyphen), NonFiniteAmount);
            EXPECT_THROW(showsBelowZero(amount, form), NonFiniteAmount);
        }
    }
}

} // namespace
