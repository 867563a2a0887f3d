// Amounts, dates, times and key words as receipts and statements print them,
// OCR slips included.
#include "ai/offline/amounts.hpp"
#include "ai/offline/dates.hpp"
#include "ai/offline/keywords.hpp"

#include <gtest/gtest.h>

namespace quavel::server::offline {
namespace {

// Each case feeds one printed word to parseAmount and expects either no amount or a signed value
// in cents, so 12.34 becomes 1234 and a trailing minus or surrounding brackets make the value
// negative.
TEST(OfflineAmounts, ReadsPrintedAmountsAndMendsOcrSlips) {
    struct Case {
        const char* word;
        // An empty optional marks a word that must not be read as an amount at all.
        std::optional<std::int64_t> signedCents;
    };
    const Case cases[] = {
        {"12.34", 1234},       {"$12.34", 1234},     {"-2.00", -200},       {"2.00-", -200},
        {"(12.00)", -1200},    {"1,234.56", 123456}, {"1.234,56", 123456},  {"12,34", 1234},
        {"1O.5O", 1050},       {"l2.00", 1200},      {"I9.99", 1999},       {"S.99", 599},
        {"0.62)", 62},         {"3.49*", 349},       {"\xE2\x88\x92" "4.10", -410},
        {"\xC2\xA7" "2.61", 5261},
        // Not amounts: words, counts, percentages, phone numbers, one decimal.
        {"TOTAL", std::nullopt}, {"SOS.IS", std::nullopt}, {"12", std::nullopt}, {"7.25%", std::nullopt},
        {"555-0142", std::nullopt}, {"12.3", std::nullopt}, {"1,23,45.00", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto a = parseAmount(c.word);
        // The presence check is an ASSERT so the loop stops before the expected value is
        // dereferenced on a case where only one side has a value.
        ASSERT_EQ(a.has_value(), c.signedCents.has_value()) << c.word;
        if (a) {
            EXPECT_EQ(a->signedCents(), *c.signedCents) << c.word;
        }
    }
}

// A CR or DR suffix is kept as a flag on the parsed amount, and a bare amount carries neither
// flag.
TEST(OfflineAmounts, CarriesCreditAndDebitMarks) {
    EXPECT_TRUE(parseAmount("45.00CR")->creditMark);
    EXPECT_TRUE(parseAmount("45.00DR")->debitMark);
    EXPECT_FALSE(parseAmount("45.00")->creditMark);
}

// For a word printed without a point, the last two digits are cents: "1234" is 12.34 and "349" is
// 3.49, held as 1234 and 349 cents.
TEST(OfflineAmounts, AmountWithoutPointTakesTheLastTwoDigitsAsCents) {
    EXPECT_EQ(parseAmountWithoutPoint("1234")->cents, 1234);
    EXPECT_EQ(parseAmountWithoutPoint("349")->cents, 349);
    EXPECT_FALSE(parseAmountWithoutPoint("12"));      // too short to hold cents
    EXPECT_FALSE(parseAmountWithoutPoint("1234567")); // an account or item number
    EXPECT_FALSE(parseAmountWithoutPoint("12a4"));
}

// OCR can split one amount into several words; joinSplitAmounts merges the pieces at the line's
// end, so "3" "49" becomes "3.49", and a separate currency sign is dropped while a separate minus
// is glued on.
TEST(OfflineAmounts, JoinsAmountsSplitByOcr) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(joinSplitAmounts(Words{"MILK", "3", "49"}), (Words{"MILK", "3.49"}));
    EXPECT_EQ(joinSplitAmounts(Words{"MILK", "$", "3.49"}), (Words{"MILK", "3.49"}));
    EXPECT_EQ(joinSplitAmounts(Words{"SAVINGS", "-", "2.00"}), (Words{"SAVINGS", "-2.00"}));
    // Only at the line's end, and not a date or a count in the middle.
    EXPECT_EQ(joinSplitAmounts(Words{"TABLE", "12", "GUESTS", "2"}), (Words{"TABLE", "12", "GUESTS", "2"}));
}

// findDate scans free text for the first date in any of the listed layouts and reports it as an
// ISO string, checking that the calendar date exists, so Feb 29 is accepted only in a leap year.
TEST(OfflineDates, ReadsTheCommonPrintedForms) {
    struct Case {
        const char* text;
        YearRule rule;
        const char* iso; // "" = no date
    };
    const Case cases[] = {
        {"2025-03-07 14:32", YearRule::Required, "2025-03-07"},
        {"03/07/2025", YearRule::Required, "2025-03-07"},
        {"25/03/2025", YearRule::Required, "2025-03-25"}, // cannot be month first
        {"07.03.2025", YearRule::Required, "2025-03-07"}, // dotted: day first
        {"03/07/25", YearRule::Required, "2025-03-07"},
        {"Mar 7, 2025 7:45 PM", YearRule::Required, "2025-03-07"},
        {"March 7 2025", YearRule::Required, "2025-03-07"},
        {"7 Mar 25", YearRule::Required, "2025-03-07"},
        {"07-Mar-2025", YearRule::Required, "2025-03-07"},
        {"DATE: 2O25-O3-O7", YearRule::Required, "2025-03-07"}, // O read for 0
        {"Feb 29, 2024", YearRule::Required, "2024-02-29"},
        {"Feb 29, 2025", YearRule::Required, ""},
        {"13/13/2025", YearRule::Required, ""},
        {"MAYONNAISE 3.49", YearRule::Required, ""},
        {"Mar 7 12.99", YearRule::Required, ""}, // a day then a price, not a year
        {"Mar 07 GROCERY", YearRule::Required, ""},
    };
    // With YearRule::Required, a month and day without a following year give no date, as the last
    // two cases show.
    for (const auto& c : cases) {
        auto d = findDate(c.text, c.rule);
        // The ASSERT ends the test before d is dereferenced when no date was found.
        ASSERT_EQ(d.has_value(), *c.iso != '\0') << c.text;
        if (d) {
            EXPECT_EQ(d->iso(), c.iso) << c.text;
        }
    }
}

// With YearRule::Optional, a month and day alone are accepted and the year is left at 0 for the
// caller to fill in.
TEST(OfflineDates, StatementRowsMayLeaveOutTheYear) {
    struct Case {
        const char* text;
        int month;
        int day;
    };
    const Case cases[] = {{"Mar 07 GROCERY 12.00", 3, 7}, {"07 Mar GROCERY", 3, 7}, {"03/07 GROCERY", 3, 7},
                          {"25/03 CAFE", 3, 25}};
    for (const auto& c : cases) {
        auto d = findDate(c.text, YearRule::Optional);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->year, 0) << c.text;
        EXPECT_EQ(d->month, c.month) << c.text;
        EXPECT_EQ(d->day, c.day) << c.text;
        // begin is the date's offset in the text, and every case here starts with the date.
        EXPECT_EQ(d->begin, 0u) << c.text;
    }
    // A line holding only a word and a price yields no date even under the optional rule.
    EXPECT_FALSE(findDate("GROCERY 12.50", YearRule::Optional));
}

// findTime returns the first clock time as HH:MM in 24 hours, turning 12 AM into 00 and keeping 12
// PM as 12, dropping seconds, and returning an empty string for no time or an hour past 23.
TEST(OfflineDates, FindsTheTimeInTwentyFourHours) {
    const std::pair<const char*, const char*> cases[] = {
        {"03/07/2025 14:32", "14:32"}, {"7:45 PM", "19:45"}, {"12:05 AM", "00:05"}, {"12:05 pm", "12:05"},
        {"9:15AM", "09:15"},           {"14:32:10", "14:32"}, {"TOTAL 12.34", ""},   {"25:10", ""},
    };
    // Each pair holds the input text and the expected time, where an empty string means no time.
    for (const auto& [text, time] : cases) EXPECT_EQ(findTime(text), time) << text;
}

TEST(OfflineKeywords, ForgivesOcrSlipsButNotOtherWords) {
    EXPECT_TRUE(hasPhrase(keyWords("T0TAL 12.00"), "TOTAL"));
    EXPECT_TRUE(hasPhrase(keyWords("TOTAI 12.00"), "TOTAL"));
    EXPECT_TRUE(hasPhrase(keyWords("DISCOUMT"), "DISCOUNT"));
    EXPECT_TRUE(hasPhrase(keyWords("AMOUNT DUE"), "AMOUNT DUE"));
    // SUBTOTAL matches the two-word phrase "SUB TOTAL", yet does not count as the word TOTAL, so a
    // subtotal line is never taken for the total.
    EXPECT_TRUE(hasPhrase(keyWords("SUBTOTAL"), "SUB TOTAL"));
    EXPECT_FALSE(hasPhrase(keyWords("SUBTOTAL 10.00"), "TOTAL"));
    // The words of "Cable Ties" must not match TABLE by the same leniency.
    EXPECT_FALSE(hasPhrase(keyWords("Cable Ties"), "TABLE"));
}

// guessCategory maps store words in a line to a category name and returns an empty string when no
// word is known.
TEST(OfflineKeywords, GuessesACategoryFromStoreWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"FRESHWAY MARKET", "Groceries"},   {"Luigi's Pizza Grill", "Restaurants"},
        {"Blue Harbor Cafe", "Restaurants"}, {"CITY FUEL STOP", "Transport"},
        {"PAYROLL ACME CORP", "Salary"},    {"HARBOR HARDWARE SUPPLY", ""},
    };
    for (const auto& [text, category] : cases) EXPECT_EQ(guessCategory(text), category) << text;
}

} // namespace
} // namespace quavel::server::offline
