#pragma once
// The reference ledger the benchmarks measure: 100,000 transactions over ten
// years, 60 categories (12 main, 48 sub), 6 wallets, 20 budgets, 10 goals with
// deposits, 50 recurring rules with their pending occurrences, 20,000 receipt
// items, and learned title rules. Deterministic: the same bytes every run.
#include <cstdint>
#include <vector>

namespace quavel::ledger::bench {

struct ReferenceLedgerShape {
    int transactions = 100'000;
    int years = 10;
    int mainCategories = 12;
    int subcategoriesPerMain = 4;
    int wallets = 6;
    int budgets = 20;
    int goals = 10;
    int recurringRules = 50;
    int receiptItems = 20'000;
};

// A plain SQLite image of the reference ledger.
std::vector<std::uint8_t> buildReferenceLedger(const ReferenceLedgerShape& shape = {});

} // namespace quavel::ledger::bench
