#pragma once
// Whether a scanned receipt or a statement row is already in the ledger: a
// transaction with the very same date text, the same type and an amount
// within a cent. The answer's date text is compared as given, so the caller
// decides which text that is.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <string>
#include <vector>

namespace quavel::screens::receipts {

struct EntryFacts {
    std::string date;
    double amount = 0;
    ledger::EntryType type = ledger::EntryType::Expense;
};

// Amounts a cent apart or closer, with room for binary rounding (10.00 and
// 10.01 match; 10.00 and 10.02 do not).
bool isWithinACent(double a, double b);

// One flag per entry, from one walk over the transactions (a statement has
// dozens of rows, the ledger up to 100,000 transactions).
std::vector<bool> findLikelyDuplicates(const ledger::SharedList<ledger::Transaction>& transactions,
                                       const std::vector<EntryFacts>& entries);

} // namespace quavel::screens::receipts
