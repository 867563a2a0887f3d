#pragma once
// Money amounts as receipts and statements print them, mended for the slips
// OCR makes inside numbers (O for 0, l or I for 1, S for 5, a comma for the
// decimal point). Kept in whole cents so sums and comparisons are exact.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server::offline {

struct Amount {
    std::int64_t cents = 0; // never negative; the sign is `negative`
    bool negative = false;  // "-12.00", "12.00-", "(12.00)"
    bool creditMark = false; // "12.00CR"
    bool debitMark = false;  // "12.00DR"

    std::int64_t signedCents() const { return negative ? -cents : cents; }
    double value() const { return static_cast<double>(signedCents()) / 100.0; }
};

// One word as an amount with two decimals; nothing when the word is not one.
std::optional<Amount> parseAmount(std::string_view word);

// Whole digits read where an amount should stand, with the decimal point
// lost ("349" for 3.49): only 3 to 6 digits qualify.
std::optional<Amount> parseAmountWithoutPoint(std::string_view word);

// Words with "3 49" (a point read as a blank) and "$ 3.49" joined back into
// one amount word.
std::vector<std::string> joinSplitAmounts(std::vector<std::string> words);

// Whether the word is a sign or currency mark that belongs to a neighbouring amount.
bool isCurrencyMark(std::string_view word);

} // namespace quavel::server::offline
