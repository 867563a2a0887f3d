#pragma once
// The transactions list: every figure of the screen for a query (the active
// month, the filters and the search text as typed), and its lines — day
// headers, each followed by its rows — in windows. The list itself is kept as
// positions in the view's transactions, so a window costs only its own rows.
//
// Choices made here:
// - The search looks through every transaction whose date reads (one with an
//   unreadable date belongs to no period, searched or not).
// - "Nothing recorded in {month} {year}" keeps its blank when all years are
//   selected ("Nothing recorded in June "); the page collapses it anyway.
// - "View All Months in {year}" says "any year" when all years are selected,
//   as "Nothing recorded in any year" does.
// - A list id this program does not keep (an old one, or another view's) is
//   answered as stale, so the page asks for the list again.
#include "ledger/store/store_view.hpp"
#include "screens/transactions/category_rings.hpp"
#include "screens/transactions/edit_dialog.hpp"
#include "screens/transactions/list_index.hpp"
#include "screens/transactions/transaction_row.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::transactions {

struct ListQuery {
    std::optional<int> year; // none: all years
    int monthIndex = 0;      // 0: all months, 1..12
    std::string type = "all";
    std::string status = "all";
    std::string categoryId = "all";
    std::optional<std::string> walletId;
    std::string search; // as typed
};
// `year` is a number or "all"; a filter value it does not know is "all".
void from_json(const nlohmann::json& j, ListQuery& q);

struct FilterChip {
    std::string kind; // "year", "month", "category", "status", "type"
    std::string label;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FilterChip, kind, label)

struct ListEmptyState {
    std::string title = "No transactions";
    std::string line;
    std::optional<std::string> viewAllYears;
    std::optional<std::string> viewAllMonths;
};

struct ListWallet {
    std::string id;
    std::string name;
    std::string icon;
    bool iconIsEmoji = false;
    std::string color;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ListWallet, id, name, icon, iconIsEmoji, color)

struct TransactionList {
    std::string listId;
    std::vector<int> yearChoices;
    std::string expenseText;
    std::string incomeText;
    std::string balanceText;
    bool balanceBelowZero = false;
    int pendingCount = 0;
    int activeFilterCount = 0;
    std::vector<FilterChip> chips;
    std::optional<std::string> searchBanner;
    std::optional<ListWallet> wallet;
    bool hasActiveRule = false;
    std::optional<CategoryRings> rings;
    std::optional<ListEmptyState> empty;
    std::size_t shownCount = 0;
    std::size_t lineCount = 0;
    std::vector<std::uint32_t> headerLines;
    std::vector<ChoiceOption> categories;
};
void to_json(nlohmann::json& j, const TransactionList& list);

// The shown list, newest date first, as positions in the store's list.
struct ShownList {
    struct Day {
        std::uint32_t rank = 0;  // of the date in the index
        std::uint32_t first = 0; // its first row among `positions`
        double net = 0;          // incomes − expenses, pending ones included
    };
    std::vector<std::uint32_t> positions;
    std::vector<Day> days;
    std::vector<std::uint32_t> headerLines;
    std::size_t lineCount() const { return positions.size() + days.size(); }
};

struct ListAnswer {
    TransactionList list;
    ShownList shown;
};

// `index` must have been made from `view` as it is now.
ListAnswer transactionList(const ledger::StoreView& view, const ListIndex& index, const ListQuery& query,
                           const ledger::CalendarDate& today);
ListAnswer transactionList(const ledger::StoreView& view, const ListQuery& query, const ledger::CalendarDate& today);

struct DayHeaderLine {
    std::string date;
    std::string weekday; // "Monday"
    std::string dayText; // "Jan 5"
    bool today = false;
    std::string countText; // "· 3 txs"
    std::string netText;   // "+$12.00" / "−$4.50"
    bool netBelowZero = false;
};

// A day header or a row.
struct ListLine {
    std::optional<DayHeaderLine> day;
    std::optional<TransactionRow> row;
};
void to_json(nlohmann::json& j, const ListLine& line);

inline constexpr std::size_t kMaxLinesPerWindow = 500;

// Lines [offset, offset + limit) of the list (at most kMaxLinesPerWindow).
std::vector<ListLine> listLines(const ledger::StoreView& view, const ListIndex& index, const ShownList& shown,
                                std::size_t offset, std::size_t limit, const ledger::CalendarDate& today);

} // namespace quavel::screens::transactions
