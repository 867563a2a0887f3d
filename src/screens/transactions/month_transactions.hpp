#pragma once
// The rows of one month, newest date first (same dates in the store's order):
// what the transactions screen lists for the month it opens on.
#include "ledger/store/store_view.hpp"
#include "screens/transactions/transaction_row.hpp"

#include <string>
#include <vector>

namespace quavel::screens::transactions {

struct MonthTransactions {
    int year = 1970;
    int month = 1;
    std::string title; // "November 2025"
    std::vector<TransactionRow> rows;
};
void to_json(nlohmann::json& j, const MonthTransactions& m);

MonthTransactions monthTransactions(const ledger::StoreView& view, int year, int month);

} // namespace quavel::screens::transactions
