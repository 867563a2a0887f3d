/*
 * Builds the count and type wording of the category screens: only exactly one is singular, so 0
 * reads "0 transactions", and any type but Income reads "Expense".
 */
#include "screens/categories/category_texts.hpp"

namespace quavel::screens::categories {

std::string transactionCountText(int count) {
    return std::to_string(count) + (count == 1 ? " transaction" : " transactions");
}

std::string subcategoryCountText(int count) {
    return std::to_string(count) + (count == 1 ? " subcategory" : " subcategories");
}

std::string typeLabel(ledger::EntryType type) { return type == ledger::EntryType::Income ? "Income" : "Expense"; }

} // namespace quavel::screens::categories
