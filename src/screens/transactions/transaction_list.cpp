/*
 * Computes every figure of the transactions screen for one query: totals, pending count, category
 * rings, filter chips, search banner, empty state, and the shown list of rows grouped under day
 * headers. `transactionList` first marks each indexed date as readable and as inside the chosen
 * year and month. It then sums the period's figures over all transactions in that period, ignoring
 * the type, status, category, wallet and search filters. `shownList` walks the date ranks using
 * the period marks, or every readable date while searching, and keeps only what the `ShownFilter`
 * from `filterOf` accepts. The answer pairs the JSON-ready `TransactionList` with those positions,
 * which later line windows read.
 */
#include "screens/transactions/transaction_list.hpp"

#include "ledger/store/text.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/money.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace quavel::screens::transactions {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// Missing, non-string and unlisted values all collapse to "all", so later comparisons only ever
// meet the listed words or "all".
std::string knownOr(const nlohmann::json& j, const char* key, std::initializer_list<const char*> known) {
    if (!j.contains(key) || !j[key].is_string()) return "all";
    const auto value = j[key].get<std::string>();
    for (const char* k : known)
        if (value == k) return value;
    return "all";
}

// "100,000"
std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    // Inserts a comma every three digits, counting from the right; a signed counter lets short
    // numbers start below zero. Example: "1234567" gets a comma at 4 ("1234,567"), then at 1
    // ("1,234,567"), then stops.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string capitalised(std::string word) {
    // Only an ASCII lowercase first letter is raised; anything else is returned unchanged.
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::vector<int> yearChoices(const ListIndex& index, int currentYear) {
    std::set<int, std::greater<>> years;
    // Always offers the five years from three before the current year to one after it, plus each
    // readable indexed year between 2000 and 2100. The set removes duplicates and keeps the years
    // newest first.
    for (int y = currentYear - 3; y <= currentYear + 1; ++y) years.insert(y);
    for (const auto& d : index.dates())
        if (d.read && d.read->year >= 2000 && d.read->year <= 2100) years.insert(d.read->year);
    return {years.begin(), years.end()};
}

// Steps of a query the walk over the shown list needs, as the index's keys.
struct ShownFilter {
    int type = 0;      // 0 all, 1 expense, 2 income
    int status = 0;    // 0 all, 1 cleared, 2 pending
    bool none = false; // a category or wallet no transaction has
    std::optional<std::uint32_t> category;
    std::optional<std::uint32_t> wallet;
    std::vector<char> searchHits; // empty while the search is inactive

    bool shows(const IndexedTransaction& x) const {
        // Type 2 means income, so under type 1 an income transaction fails, and under type 2 an
        // expense fails.
        if (type != 0 && x.income != (type == 2)) return false;
        if (status != 0 && x.paid != (status == 1)) return false;
        if (category && x.category != *category) return false;
        if (wallet && x.wallet != *wallet) return false;
        // `searchHits` holds one flag per word key the index assigns to titles and notes, so a
        // match in either the title or the notes shows the transaction.
        return searchHits.empty() || searchHits[x.title] || searchHits[x.notes];
    }
};

ShownFilter filterOf(const ListIndex& index, const ListQuery& q, bool searching) {
    ShownFilter f;
    f.type = q.type == "expense" ? 1 : q.type == "income" ? 2 : 0;
    f.status = q.status == "cleared" ? 1 : q.status == "pending" ? 2 : 0;
    if (q.categoryId != "all") {
        // Text ids become the index's numeric keys. An id no indexed transaction uses sets `none`,
        // which empties the shown list instead of dropping the filter.
        f.category = index.categoryIds().find(q.categoryId);
        f.none = f.none || !f.category;
    }
    if (q.walletId) {
        f.wallet = index.walletIds().find(*q.walletId);
        f.none = f.none || !f.wallet;
    }
    // Only computed while searching; otherwise it stays empty, which `shows` treats as accepting
    // every transaction.
    if (searching) f.searchHits = index.wordsContaining(q.search);
    return f;
}

ShownList shownList(const ListIndex& index, const std::vector<char>& base, const ShownFilter& filter) {
    ShownList shown;
    if (filter.none) return shown;
    const auto& all = index.transactions();
    // `base` holds one flag per date rank. A day header opens at the first transaction that passes
    // the filter, so a date with no passing transaction gets no header.
    for (std::uint32_t rank = 0; rank < base.size(); ++rank) {
        if (!base[rank]) continue;
        bool dayOpen = false;
        for (const std::uint32_t* p = index.dateBegin(rank); p != index.dateEnd(rank); ++p) {
            const auto& x = all[*p];
            if (!filter.shows(x)) continue;
            if (!dayOpen) {
                shown.headerLines.push_back(static_cast<std::uint32_t>(shown.positions.size() + shown.days.size()));
                shown.days.push_back({rank, static_cast<std::uint32_t>(shown.positions.size()), 0});
                dayOpen = true;
            }
            // The day's net includes pending transactions: income adds and expense subtracts.
            shown.days.back().net += x.income ? x.amount : -x.amount;
            shown.positions.push_back(*p);
        }
    }
    return shown;
}

std::vector<FilterChip> chipsOf(const ListQuery& q, const CategoryLookup& categories) {
    std::vector<FilterChip> chips;
    // The year and month chips appear when "all" is chosen, marking a widened period. An unknown
    // category id falls back to the label "Category".
    if (!q.year) chips.push_back({"year", "All Years"});
    if (q.monthIndex == 0) chips.push_back({"month", "All Months"});
    if (q.categoryId != "all") {
        const auto* category = categories.find(q.categoryId);
        chips.push_back({"category", category ? category->name : "Category"});
    }
    if (q.status != "all") chips.push_back({"status", capitalised(q.status)});
    if (q.type != "all") chips.push_back({"type", capitalised(q.type)});
    return chips;
}

// The line is chosen in order: a search message first, then "Try a different filter" when the
// period has transactions, then a message naming the empty period.
ListEmptyState emptyStateOf(const ListQuery& q, bool searching, bool periodEmpty, std::size_t total) {
    ListEmptyState empty;
    const std::string year = q.year ? std::to_string(*q.year) : "";
    if (searching)
        empty.line = "No transactions match \"" + q.search + "\"";
    else if (!periodEmpty)
        empty.line = "Try a different filter";
    else if (q.monthIndex == 0)
        empty.line = "Nothing recorded in " + (q.year ? year : "any year");
    else
        empty.line =
            std::string("Nothing recorded in ") + kMonthNames[static_cast<std::size_t>(q.monthIndex - 1)] + " " + year;
    // The view-all offers appear only when the store has any transactions and no search is active.
    // Each one appears only when its year or month is narrowed.
    if (total > 0 && !searching) {
        if (q.year) empty.viewAllYears = "View All Years (" + countText(total) + " total)";
        if (q.monthIndex != 0) empty.viewAllMonths = "View All Months in " + (q.year ? year : "any year");
    }
    return empty;
}

std::optional<ListWallet> walletOf(const ledger::StoreView& view, const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    for (const auto& w : view.wallets())
        if (w.id == *id) return ListWallet{w.id, w.name, w.icon, isEmojiIcon(w.icon), withHash(w.color)};
    return std::nullopt;
}

} // namespace

void from_json(const nlohmann::json& j, ListQuery& q) {
    // Resetting first makes any key absent from the JSON keep its default instead of an earlier
    // value.
    q = ListQuery{};
    // A non-number year, such as "all", leaves `year` empty, which means all years.
    if (j.contains("year") && j["year"].is_number()) q.year = j["year"].get<int>();
    if (j.contains("monthIndex") && j["monthIndex"].is_number())
        q.monthIndex = std::clamp(j["monthIndex"].get<int>(), 0, 12);
    q.type = knownOr(j, "type", {"expense", "income"});
    q.status = knownOr(j, "status", {"cleared", "pending"});
    if (j.contains("categoryId") && j["categoryId"].is_string()) q.categoryId = j["categoryId"].get<std::string>();
    if (j.contains("walletId") && j["walletId"].is_string()) q.walletId = j["walletId"].get<std::string>();
    if (j.contains("search") && j["search"].is_string()) q.search = j["search"].get<std::string>();
}

void to_json(nlohmann::json& j, const TransactionList& l) {
    const auto orNull = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(nullptr); };
    nlohmann::json empty = nullptr;
    // The empty state is written by hand as an object with null optionals, or stays null when
    // absent.
    if (l.empty)
        empty = {{"title", l.empty->title},
                 {"line", l.empty->line},
                 {"viewAllYears", orNull(l.empty->viewAllYears)},
                 {"viewAllMonths", orNull(l.empty->viewAllMonths)}};
    j = {{"listId", l.listId},
         {"yearChoices", l.yearChoices},
         {"expenseText", l.expenseText},
         {"incomeText", l.incomeText},
         {"balanceText", l.balanceText},
         {"balanceBelowZero", l.balanceBelowZero},
         {"pendingCount", l.pendingCount},
         {"activeFilterCount", l.activeFilterCount},
         {"chips", l.chips},
         {"searchBanner", orNull(l.searchBanner)},
         {"wallet", orNull(l.wallet)},
         {"hasActiveRule", l.hasActiveRule},
         {"rings", orNull(l.rings)},
         {"empty", std::move(empty)},
         {"shownCount", l.shownCount},
         {"lineCount", l.lineCount},
         {"headerLines", l.headerLines},
         {"categories", l.categories}};
}

ListAnswer transactionList(const ledger::StoreView& view, const ListQuery& query, const ledger::CalendarDate& today) {
    return transactionList(view, ListIndex(view), query, today);
}

ListAnswer transactionList(const ledger::StoreView& view, const ListIndex& index, const ListQuery& q,
                           const ledger::CalendarDate& today) {
    const auto& dates = index.dates();
    std::vector<char> inPeriod(dates.size());
    std::vector<char> readable(dates.size());
    for (std::size_t r = 0; r < dates.size(); ++r) {
        const auto& read = dates[r].read;
        readable[r] = read.has_value();
        // A date that does not read is neither readable nor in the period, so its transactions
        // appear in no total and no list.
        inPeriod[r] = read && (!q.year || read->year == *q.year) && (q.monthIndex == 0 || read->month == q.monthIndex);
    }

    // The period's figures, in store order: totals, pending count, the chart's sums.
    double expense = 0, income = 0;
    int pending = 0;
    bool periodEmpty = true;
    CategorySums expenseSums, incomeSums;
    // One slot per category key, each starting at -1, kept separately for the expense and income
    // sums.
    std::vector<std::int32_t> expenseSlots(index.categoryIds().size(), -1), incomeSlots(index.categoryIds().size(), -1);
    for (const auto& x : index.transactions()) {
        if (!inPeriod[x.date]) continue;
        periodEmpty = false;
        // Pending transactions raise the pending count but stay out of the totals. They still feed
        // the category sums below.
        if (!x.paid)
            ++pending;
        else
            (x.income ? income : expense) += x.amount;
        if (x.income)
            incomeSums.add(x.category, x.amount, incomeSlots);
        else
            expenseSums.add(x.category, x.amount, expenseSlots);
    }

    // A search text that `isBlank` accepts counts as no search.
    const bool searching = !ledger::isBlank(q.search);
    ListAnswer answer;
    // While searching, every readable date is a candidate whatever the chosen year and month;
    // otherwise only the period's dates are.
    answer.shown = shownList(index, searching ? readable : inPeriod, filterOf(index, q, searching));
    const ShownList& shown = answer.shown;

    const CategoryLookup categories(view.categories());
    TransactionList& out = answer.list;
    out.yearChoices = yearChoices(index, today.year);
    out.expenseText = moneyText(expense, MoneyForm::Grouped);
    out.incomeText = moneyText(income, MoneyForm::Grouped);
    const double balance = income - expense;
    out.balanceBelowZero = showsBelowZero(balance, MoneyForm::Grouped);
    out.balanceText =
        moneyText(balance, MoneyForm::Grouped, out.balanceBelowZero ? MoneySign::Hyphen : MoneySign::None);
    out.pendingCount = pending;
    // "All months" and "all years" each count as an active filter, while a picked period does not.
    // Example: a year set, month 0 and type "expense" give 2.
    out.activeFilterCount = (q.type != "all") + (q.status != "all") + (q.categoryId != "all") + q.walletId.has_value() +
                            (q.monthIndex == 0) + !q.year.has_value();
    if (out.activeFilterCount > 0) out.chips = chipsOf(q, categories);
    if (searching)
        out.searchBanner = "Searching all transactions for \"" + q.search + "\" (" +
                           std::to_string(shown.positions.size()) + " found)";
    out.wallet = walletOf(view, q.walletId);
    out.hasActiveRule = std::any_of(view.recurringRules().begin(), view.recurringRules().end(),
                                    [](const ledger::RecurringRule& r) { return r.isActive; });
    // Rings are made only for a non-empty period. A type filter of "income" or "expense" leaves
    // out the other side.
    if (!periodEmpty)
        out.rings = categoryRings(expenseSums, incomeSums, index, categories, q.type != "income", q.type != "expense");
    // The empty state is built only when no day is shown. Its total counts every transaction in
    // the store.
    if (shown.days.empty()) out.empty = emptyStateOf(q, searching, periodEmpty, view.transactions().size());
    out.shownCount = shown.positions.size();
    out.lineCount = shown.lineCount();
    out.headerLines = shown.headerLines;
    out.categories.reserve(view.categories().size());
    for (const auto& c : view.categories()) out.categories.push_back({c.id, c.name});
    return answer;
}

} // namespace quavel::screens::transactions
