#pragma once
// The rules of recurring payments the store shares between the views' own
// changes (paying or skipping an occurrence) and the pass that runs with
// every load (one pending occurrence per active rule).
#include "ledger/store/keys.hpp"
#include "ledger/store/records.hpp"

#include <string>

namespace quavel::ledger {

inline constexpr const char* kDeactivateRule = "UPDATE recurring_rules SET is_active = 0 WHERE recurring_pk = ?";

// A rule has ended once `count` occurrences reached its "after_count" limit,
// or once `next` lies after its "until_date" end.
bool ruleHasEnded(const RecurringRule& rule, int count, const std::string& next);

// A pending occurrence of `rule` dated `date`, with a fresh key.
Transaction pendingOccurrence(const RecurringRule& rule, const std::string& date, KeyIssuer& keys);

} // namespace quavel::ledger
