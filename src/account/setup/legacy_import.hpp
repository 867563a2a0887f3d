#pragma once
// Brings the account's old per-table cloud data into the open, empty ledger:
// seven tables in a fixed order, each downloaded through the shared request
// function and written in a transaction of its own, keeping only the keys
// that are columns of the table.
#include "storage/result.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <string>

namespace quavel::ledger {
class LedgerDatabase;
}

namespace quavel::account {
class ApiClient;
}

namespace quavel::account::setup {

inline constexpr std::array<const char*, 7> kLegacyTables{"wallets",    "categories",        "transactions", "budgets",
                                                          "objectives", "associated_titles", "receipt_items"};

// Rows written per table, by table name.
using LegacyCounts = std::map<std::string, std::size_t>;

// Fails with the text shown to the user. A table that fails is rolled back
// alone; the tables before it stay imported.
void importLegacyCloudData(ApiClient& api, ledger::LedgerDatabase& db, const std::string& token,
                           storage::Completion<LegacyCounts> done);

// Writes `rows` (the JSON answer for `table`) into the open ledger in one
// transaction; the number of rows written. Throws "Failed to import ..." and
// rolls back on any error.
std::size_t writeLegacyRows(ledger::LedgerDatabase& db, const std::string& table, const std::string& answerBody);

} // namespace quavel::account::setup
