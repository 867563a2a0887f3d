#pragma once
// The price tracker's records: the kept rows of `receipt_items`. Reading them
// folds every discount line into the record before it and writes that back to
// the ledger for good (the discount's row deleted), so the next load finds
// the ledger clean and changes nothing.
#include "ledger/store/dates.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {
class Logger;
}
namespace quavel::ledger {
class LedgerDatabase;
class SaveRequester;
} // namespace quavel::ledger

namespace quavel::screens::prices {

struct PriceRecord {
    std::int64_t id = 0;
    std::string name;  // trimmed
    std::string store; // "Store" when empty
    double unitPrice = 0;
    double quantity = 1;
    double total = 0;
    std::string scanDate; // as stored
    // The scan date read as the transactions list reads a date (days since
    // 1970); none when it is no date, never today.
    std::optional<std::int64_t> day;
};

// Every kept record, newest first (see sortNewestFirst). Folds discounts and
// writes the folds back (a failing statement is logged and passed over), then
// asks for a save once when anything was folded. A failing read gives none.
std::vector<PriceRecord> loadPriceRecords(ledger::LedgerDatabase& db, ledger::SaveRequester& saver,
                                          platform::Logger& logger);

// Newest first by scan date; records of one date stay in the order given
// (row order), records without a date come last.
void sortNewestFirst(std::vector<PriceRecord>& records);

} // namespace quavel::screens::prices
