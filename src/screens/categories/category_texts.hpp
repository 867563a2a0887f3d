#pragma once
// The category screens' wording that depends on a number or a type.
#include "ledger/store/records.hpp"

#include <string>

namespace quavel::screens::categories {

// "1 transaction", "{count} transactions".
std::string transactionCountText(int count);
// "1 subcategory", "{count} subcategories".
std::string subcategoryCountText(int count);
// "Expense", "Income".
std::string typeLabel(ledger::EntryType type);

} // namespace quavel::screens::categories
