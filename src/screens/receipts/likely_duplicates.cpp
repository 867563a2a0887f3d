/*
 * Groups the entries by their exact date text, then walks the transactions once, looking up each
 * transaction's date and flagging every entry in that group with the same type and an amount
 * within a cent.
 */
#include "screens/receipts/likely_duplicates.hpp"

#include "screens/common/record_walk.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace quavel::screens::receipts {

// The 1e-9 keeps a difference such as 10.01 - 10.00, which may come out just above 0.01 in binary,
// inside the cent.
bool isWithinACent(double a, double b) { return std::abs(a - b) <= 0.01 + 1e-9; }

std::vector<bool> findLikelyDuplicates(const ledger::SharedList<ledger::Transaction>& transactions,
                                       const std::vector<EntryFacts>& entries) {
    std::vector<bool> found(entries.size(), false);
    if (entries.empty()) return found;
    // The keys view the entries' own strings, which live for the whole call.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byDate;
    for (std::size_t i = 0; i < entries.size(); ++i) byDate[entries[i].date].push_back(i);
    walkAhead(
        transactions, [](const ledger::Transaction& t) { prefetch(t.date); },
        [&](const ledger::Transaction& t) {
            const auto it = byDate.find(t.date.view());
            if (it == byDate.end()) return;
            for (const std::size_t i : it->second)
                if (t.type == entries[i].type && isWithinACent(t.amount, entries[i].amount)) found[i] = true;
        });
    return found;
}

} // namespace quavel::screens::receipts
