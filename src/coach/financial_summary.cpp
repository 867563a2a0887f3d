/*
 * Builds the coach's financial summary from a store view in one pass over the transactions. The
 * walk collects overall income and expense, per-month sums keyed by the date's first seven
 * characters, expense per category name, and paid expenses for the budget tally. Afterwards
 * categories are sorted by amount, only the latest months are kept and labelled, and budgets and
 * goals are copied in list order. Each money figure is rounded to cents. Caches for the last
 * category key and the last month spare lookups when neighbouring transactions share them.
 */
#include "coach/financial_summary.hpp"

#include "ledger/store/budget_spending.hpp"
#include "ledger/store/store_view.hpp"
#include "screens/common/id_index.hpp"
#include "screens/common/month_names.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace quavel::coach {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

bool allDigits(std::string_view text) {
    // Empty text fails, so keys such as "2025-" or "-03" fall back to the raw key in monthLabel.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Spending of one category name while the transactions are walked.
struct NameSpending {
    std::string_view name;
    double spent = 0;
};

// The category of each expense as a slot of the spending list, by category
// name (two categories may share one); "Uncategorised" for a key that names
// no category. The last key's answer is kept: transactions come in runs.
class CategorySlots {
public:
    // One name per category position plus a trailing uncategorised one; every slot starts
    // unassigned.
    explicit CategorySlots(const ledger::SharedList<ledger::Category>& categories) : index_(categories) {
        for (const auto& c : categories) names_.push_back(c.name);
        names_.push_back(kUncategorised);
        slots_.assign(names_.size(), kNone);
    }
    // The slot of the expense's category name in `spending`, added when new.
    std::size_t slotOf(const ledger::SharedText& id, std::vector<NameSpending>& spending) {
        // A key that sharesWith the previous one reuses the cached slot without an index lookup.
        if (last_ && id.sharesWith(*last_)) return lastSlot_;
        std::size_t category = index_.find(id.view());
        // A key found in no category goes to the trailing uncategorised position.
        if (category == screens::IdIndex::npos) category = names_.size() - 1;
        if (slots_[category] == kNone) {
            // Slots are per name, so a second category with a name already seen reuses that entry
            // instead of adding one.
            const auto [it, added] = byName_.emplace(names_[category], spending.size());
            if (added) spending.push_back({names_[category], 0});
            slots_[category] = it->second;
        }
        last_ = &id;
        lastSlot_ = slots_[category];
        return lastSlot_;
    }

private:
    // Marks a category position whose slot is not yet known.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    screens::IdIndex index_;
    std::vector<std::string_view> names_; // by category position; the last is "Uncategorised"
    std::vector<std::size_t> slots_;      // by category position
    std::unordered_map<std::string_view, std::size_t> byName_;
    const ledger::SharedText* last_ = nullptr;
    std::size_t lastSlot_ = 0;
};

struct MonthSums {
    double income = 0;
    double expense = 0;
};

std::string periodLabelOf(const std::vector<MonthTrend>& months, int transactionCount) {
    if (months.size() >= 2) return months.front().month + " to " + months.back().month;
    if (months.size() == 1) return months.front().month;
    return transactionCount > 0 ? "all activity" : "no activity yet";
}

} // namespace

// floor(x + 0.5) rounds halves upward, so a negative half moves toward zero: −0.5 cents become 0.
double roundCents(double amount) { return std::floor(amount * 100 + 0.5) / 100; }

std::string monthLabel(std::string_view key) {
    const auto dash = key.find('-');
    // A key without a dash is shown unchanged.
    if (dash == std::string_view::npos) return std::string(key);
    const std::string_view year = key.substr(0, dash);
    const std::string_view month = key.substr(dash + 1);
    if (!allDigits(year) || !allDigits(month) || month.size() > 2) return std::string(key);
    // The month has one or two digits, so stoi cannot overflow; an empty name from shortMonthName
    // returns the raw key.
    const int m = std::stoi(std::string(month));
    const std::string_view name = screens::shortMonthName(m);
    if (name.empty()) return std::string(key);
    return std::string(name) + " " + std::string(year);
}

FinancialSummary financialSummary(const ledger::StoreView& view) {
    FinancialSummary s;
    const auto& wallets = view.wallets();
    if (!wallets.empty()) s.currency = wallets.front().currency;
    s.walletCount = std::max<int>(1, static_cast<int>(wallets.size()));

    CategorySlots categories(view.categories());
    std::vector<NameSpending> spending; // in the order the names first occur
    std::map<std::string, MonthSums, std::less<>> months;
    // Points into the map, whose nodes stay put when later months are inserted, so the pointer
    // remains usable.
    MonthSums* lastMonth = nullptr;
    std::string_view lastKey;
    double income = 0;
    double expense = 0;
    ledger::BudgetSpending budgetSpending;

    const auto& transactions = view.transactions();
    s.transactionCount = static_cast<int>(transactions.size());
    for (const auto& t : transactions) {
        // A non-finite amount adds 0, so one bad value cannot spoil the totals.
        const double amount = finiteOrZero(t.amount);
        // Any type other than income counts as expense.
        const bool isIncome = t.type == ledger::EntryType::Income;
        (isIncome ? income : expense) += amount;

        if (!t.date.empty()) {
            // The first seven characters: "2025-03" from "2025-03-14"; a shorter date contributes
            // all it has.
            const std::string_view key = t.date.view().substr(0, 7);
            if (!lastMonth || key != lastKey) {
                auto it = months.find(key);
                // The transparent comparator lets find take the view; a string is built only for a
                // new month.
                if (it == months.end()) it = months.emplace(std::string(key), MonthSums{}).first;
                lastMonth = &it->second;
                lastKey = key;
            }
            (isIncome ? lastMonth->income : lastMonth->expense) += amount;
        }

        // Income ends here: only expenses feed the budget tally and category spending.
        if (isIncome) continue;
        // Budgets take only paid expenses, while categories take every expense.
        if (t.paid) budgetSpending.add(t.walletId, t.categoryId, amount);
        spending[categories.slotOf(t.categoryId, spending)].spent += amount;
    }

    s.income = roundCents(income);
    s.expense = roundCents(expense);
    // Net uses unrounded totals: income 1.006 and expense 0.004 show as 1.01 and 0.00, yet net
    // shows 1.00.
    s.net = roundCents(income - expense);

    // Stable, so equal amounts keep the order in which their names first appeared.
    std::stable_sort(spending.begin(), spending.end(),
                     [](const NameSpending& a, const NameSpending& b) { return a.spent > b.spent; });
    s.categories.reserve(spending.size());
    for (const auto& c : spending)
        s.categories.push_back({std::string(c.name), roundCents(c.spent),
                                expense == 0 ? 0.0 : roundCents(c.spent / expense * 100)});

    auto firstKept = months.begin();
    // The map is ordered by key text, so with 14 months the first 2 are skipped and the latest 12
    // remain.
    if (months.size() > kTrendMonths) std::advance(firstKept, static_cast<std::ptrdiff_t>(months.size() - kTrendMonths));
    for (auto it = firstKept; it != months.end(); ++it)
        s.months.push_back({monthLabel(it->first), roundCents(it->second.income), roundCents(it->second.expense)});
    s.periodLabel = periodLabelOf(s.months, s.transactionCount);

    // getBudgetSpent of every budget, from the walk above.
    for (const auto& b : view.budgets())
        s.budgets.push_back({b.name, roundCents(finiteOrZero(b.amount)), roundCents(budgetSpending.spentBy(b))});
    // Goal amounts are taken as the view holds them, with non-finite values read as 0.
    for (const auto& g : view.goals())
        s.goals.push_back(
            {g.name, roundCents(finiteOrZero(g.targetAmount)), roundCents(finiteOrZero(g.currentAmount))});
    return s;
}

} // namespace quavel::coach
