#pragma once
// The three ways the money screens write an amount, always with "$" in front
// whatever currency a wallet records:
//
//   grouped  "$1,234.50"  comma every three digits, 2 to 3 fraction digits
//   fixed    "$1,234.50"  comma every three digits, exactly 2 fraction digits
//   plain    "$1234.50"   no grouping, exactly 2 fraction digits
//   number   "$1,234.5"   comma every three digits, up to 3 fraction digits,
//                         none written when they are zeros ("$100", "$0.125")
//
// Rounding is half away from zero on the decimal the amount was written as:
// 0.1235 is stored as 0.12349999… in binary, yet it was typed (and reads back)
// as 0.1235, so it shows as "$0.124". The shortest text that reads back as the
// same double is what gets rounded, never the binary expansion.
//
// The forms write the absolute value. Each screen chooses the sign in front
// ("+$", "-$" or "−$"), so the sign is a separate argument; a value that rounds
// to zero is never given a minus ("-$0.00" would read as a debt).
//
// NaN and infinities are refused with NonFiniteAmount: an amount the program
// cannot write must not reach the page as "$NaN".
#include <stdexcept>
#include <string>

namespace quavel::screens {

enum class MoneyForm { Grouped, Fixed, Plain, Number };

// What goes in front of "$": nothing, "+", "-" or "−" (U+2212).
enum class MoneySign { None, Plus, Hyphen, Minus };

class NonFiniteAmount : public std::domain_error {
public:
    NonFiniteAmount() : std::domain_error("an amount that is not a finite number cannot be shown") {}
};

// "$" and the absolute value of `amount` in `form`.
std::string moneyText(double amount, MoneyForm form);
// The same with `sign` in front; MoneySign::Hyphen and ::Minus are left out
// when the amount rounds to zero in `form`.
std::string moneyText(double amount, MoneyForm form, MoneySign sign);
// "-$5.00" when the amount shows below zero in `form`, else "$5.00".
std::string signedMoneyText(double amount, MoneyForm form);
// True when `amount` is below zero and still not zero once rounded to `form`:
// the test a screen uses for a minus sign or the alert colour.
bool showsBelowZero(double amount, MoneyForm form);

// `amount` rounded to cents the way the forms round it (half away from zero,
// on the decimal it was written as): 4.495 → 4.5, -1.005 → -1.01.
double roundToCents(double amount);
// The amount with exactly two decimals, no "$" and no grouping, "-" in front
// below zero: what an amount field is set to ("12.50").
std::string centsText(double amount);

} // namespace quavel::screens
