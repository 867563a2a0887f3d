#pragma once
// Finding the printed words that give a line its meaning ("TOTAL", "TAX",
// "PAYMENT"), forgiving OCR slips: digits for letters ("T0TAL") and one more in a long word ("DISCOUMT").
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server::offline {

// Upper-case letters and digits of each word; everything else dropped.
std::vector<std::string> keyWords(std::string_view text);

// Whether `phrase` (upper-case words separated by blanks) stands in `words`,
// each word equal after mending or, from six letters on, one edit apart.
bool hasPhrase(const std::vector<std::string>& words, std::string_view phrase);
bool hasAnyPhrase(const std::vector<std::string>& words, const std::vector<std::string_view>& phrases);

// A category name from the words of a store name or a statement line
// ("Groceries", "Restaurants", "Transport", …), or "" when none fits.
std::string guessCategory(std::string_view text);

} // namespace quavel::server::offline
