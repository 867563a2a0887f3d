/*
 * Builds the text and the JSON model of the recurring manager dialog. Rules are split by isActive,
 * keeping store order. Active rows carry a signed amount, a schedule line, the next date, the
 * category name and a cancel confirmation. Cancelled rows carry only the title and an unsigned
 * amount.
 */
#include "screens/recurring/recurring_manager.hpp"

#include "ledger/store/dates.hpp"
#include "screens/common/money.hpp"

#include <algorithm>

namespace quavel::screens::recurring {

using namespace ledger;

// Frequencies not listed fall to a generic line. For example, weekly with interval 2 gives
// "Repeats every 2 weeks".
std::string manageScheduleText(const RecurringRule& r) {
    const std::string n = std::to_string(r.interval);
    if (r.frequency == "monthly")
        return r.dayOfMonth ? "Repeats monthly on day " + std::to_string(*r.dayOfMonth) : "Repeats monthly on the same day";
    if (r.frequency == "custom_days") return "Repeats every " + n + " days";
    if (r.frequency == "weekly") return r.interval == 1 ? "Repeats every week" : "Repeats every " + n + " weeks";
    if (r.frequency == "custom_months") return "Repeats every " + n + " months";
    return "Recurring schedule";
}

std::string signedAmountText(const RecurringRule& r) {
    // Only income gets the plus sign; every other type gets the hyphen.
    return moneyText(r.amount, MoneyForm::Plain, r.type == EntryType::Income ? MoneySign::Plus : MoneySign::Hyphen);
}

std::string cancelConfirmationMessage(std::string_view title) {
    return "Are you sure you want to cancel the recurring schedule for \"" + std::string(title) +
           "\"? Future automatic transactions will stop. Past completed transactions will remain untouched.";
}

Json manageDialogModel(const ledger::SharedList<RecurringRule>& rules, const ledger::SharedList<Category>& categories) {
    Json active = Json::array();
    Json cancelled = Json::array();
    for (const auto& r : rules) {
        if (r.isActive) {
            // A linear search for each rule; when no category matches, the name is sent as null.
            const auto cat = std::find_if(categories.begin(), categories.end(),
                                          [&](const Category& c) { return c.id == r.categoryId; });
            active.push_back({{"id", r.id},
                              {"title", r.title},
                              {"amountText", signedAmountText(r)},
                              {"scheduleText", manageScheduleText(r)},
                              {"nextText", "Next: " + formatDisplayDate(r.nextDate)},
                              {"categoryName", cat != categories.end() ? Json(cat->name) : Json(nullptr)},
                              {"confirmMessage", cancelConfirmationMessage(r.title)}});
        } else {
            cancelled.push_back({{"id", r.id}, {"title", r.title}, {"amountText", moneyText(r.amount, MoneyForm::Plain)}});
        }
    }
    // hasRules counts cancelled rules too, so a list with only cancelled rules shows noActiveText
    // rather than the empty state. The active heading is always present, for example "Active
    // Schedules (0)".
    Json model = {{"hasRules", !rules.empty()},
                  {"emptyText", "No recurring payments yet"},
                  {"emptyHint", "When adding an expense or income, toggle \"Recurring\" to schedule automatic repetition "
                                "and pending queues."},
                  {"noActiveText", "No active recurring rules right now."},
                  {"activeHeading", "Active Schedules (" + std::to_string(active.size()) + ")"},
                  {"active", active},
                  {"cancelled", cancelled}};
    // The cancelled heading is added only when at least one rule is cancelled.
    if (!cancelled.empty()) model["cancelledHeading"] = "Cancelled Schedules (" + std::to_string(cancelled.size()) + ")";
    return model;
}

} // namespace quavel::screens::recurring
