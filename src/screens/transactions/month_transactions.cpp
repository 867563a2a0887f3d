/*
 * Lists the rows of one month: the transactions whose date text starts with "YYYY-MM", sorted so
 * the greatest date text comes first.
 */
#include "screens/transactions/month_transactions.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quavel::screens::transactions {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

} // namespace

void to_json(nlohmann::json& j, const MonthTransactions& m) {
    j = {{"year", m.year}, {"month", m.month}, {"title", m.title}, {"rows", m.rows}};
}

MonthTransactions monthTransactions(const ledger::StoreView& view, int year, int month) {
    MonthTransactions out;
    out.year = year;
    // Out-of-range months are clamped, so 0 becomes January and 13 becomes December.
    out.month = std::clamp(month, 1, 12);
    out.title = std::string(kMonthNames[static_cast<std::size_t>(out.month - 1)]) + " " + std::to_string(year);
    char prefix[16];
    // Year 2025 and month 3 give "2025-03". Matching is by text prefix, so only dates stored in
    // that form are counted.
    std::snprintf(prefix, sizeof prefix, "%04d-%02d", year, out.month);

    std::vector<const ledger::Transaction*> shown;
    for (const auto& t : view.transactions())
        if (t.date.view().starts_with(prefix)) shown.push_back(&t);
    // The stable sort keeps store order among transactions with the same date text.
    std::stable_sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) { return a->date.view() > b->date.view(); });

    const CategoryLookup categories(view.categories());
    out.rows.reserve(shown.size());
    for (const auto* t : shown) out.rows.push_back(transactionRow(*t, categories));
    return out;
}

} // namespace quavel::screens::transactions
