#pragma once
// The "Spending by Category" chart: one ring per type over the period's
// transactions (pending ones included, the list's filters ignored). Sums go
// per category id in the order the ids are first met; a category that is not
// found is "Uncategorized", one slice per missing id, coloured from the
// palette by its first-met position. Largest first; past five slices the rest
// are summed into "Others".
#include "screens/transactions/list_index.hpp"
#include "screens/transactions/transaction_row.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::transactions {

struct RingSlice {
    std::string name;
    std::string color;
    double value = 0;
    std::string percentText; // "42%"
    std::string valueText;   // "$1,234.50"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RingSlice, name, color, value, percentText, valueText)

struct Ring {
    std::string label; // "Expenses" / "Income"
    std::string accent;
    std::string totalText;
    std::vector<RingSlice> slices;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Ring, label, accent, totalText, slices)

struct CategoryRings {
    std::optional<Ring> expense;
    std::optional<Ring> income;
};
void to_json(nlohmann::json& j, const CategoryRings& rings);

// The sums of one type: category keys of the index in first-met order.
struct CategorySums {
    std::vector<std::uint32_t> keys;
    std::vector<double> sums;
    void add(std::uint32_t category, double amount, std::vector<std::int32_t>& slotOfKey);
};

// `shown`: whether the type filter lets each ring show. None when neither
// type has a slice.
std::optional<CategoryRings> categoryRings(const CategorySums& expenses, const CategorySums& incomes,
                                           const ListIndex& index, const CategoryLookup& categories, bool expenseShown,
                                           bool incomeShown);

} // namespace quavel::screens::transactions
