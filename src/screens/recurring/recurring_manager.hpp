#pragma once
// The "Recurring Payments & Income" manager: what it lists for each rule and
// the confirmation before a cancel, ready to draw.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quavel::screens::recurring {

using ledger::Category;
using ledger::Json;
using ledger::RecurringRule;

// The schedule line of the manage dialog.
std::string manageScheduleText(const RecurringRule& rule);
// "-$12.50" / "+$12.50" in plain money text.
std::string signedAmountText(const RecurringRule& rule);

// Everything the manage dialog shows, ready to draw.
Json manageDialogModel(const ledger::SharedList<RecurringRule>& rules, const ledger::SharedList<Category>& categories);
std::string cancelConfirmationMessage(std::string_view title);

} // namespace quavel::screens::recurring
