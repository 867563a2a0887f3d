/*
 * Builds the chart data for category rings. Callers first collect per-category totals with
 * CategorySums::add. categoryRings then gives each shown type to ringOf, which turns each key into
 * a category name and colour, sorts the parts largest first, folds the tail into "Others" and
 * formats every amount and percentage. A missing ring is written to JSON as null.
 */
#include "screens/transactions/category_rings.hpp"

#include "screens/common/choosers.hpp"
#include "screens/common/money.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quavel::screens::transactions {

namespace {

constexpr std::array<const char*, 10> kPalette = {"#2EE6A8", "#3B7DD8", "#F5A623", "#E05C5C", "#6C8EBF",
                                                  "#A78BFA", "#FB923C", "#34D399", "#60A5FA", "#F472B6"};
// Parts kept before folding: with seven parts, the sixth and seventh are summed into "Others",
// which gives six slices.
constexpr std::size_t kDrawnSlices = 5;

std::string percentOf(double value, double total) {
    // A zero total would divide by zero, so every slice then reads "0%".
    if (total == 0) return "0%";
    // Rounds to the nearest whole percent, so 123 of 400 gives 30.75, which reads "31%". The
    // rounded slices need not add up to 100.
    return std::to_string(static_cast<long long>(std::round(value / total * 100))) + "%";
}

std::optional<Ring> ringOf(const CategorySums& sums, const ListIndex& index, const CategoryLookup& categories,
                           const char* label, const char* accent) {
    if (sums.keys.empty()) return std::nullopt;
    struct Part {
        std::string name;
        std::string color;
        double value;
    };
    std::vector<Part> parts;
    parts.reserve(sums.keys.size());
    for (std::size_t position = 0; position < sums.keys.size(); ++position) {
        // The key is turned back into its category id text through the index, and that text is
        // then looked up among the categories.
        const auto* category = categories.find(index.categoryIds().text(sums.keys[position]));
        if (category)
            parts.push_back({category->name, withHash(category->color), sums.sums[position]});
        else
            parts.push_back({"Uncategorized", kPalette[position % kPalette.size()], sums.sums[position]});
    }
    // A stable sort keeps equal values in first-met order.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.value > b.value; });
    if (parts.size() > kDrawnSlices) {
        double others = 0;
        for (std::size_t i = kDrawnSlices; i < parts.size(); ++i) others += parts[i].value;
        parts.resize(kDrawnSlices);
        parts.push_back({"Others", "#5B6E8C", others});
    }
    // The total is taken after folding, but "Others" holds the rest, so it still covers every
    // part.
    double total = 0;
    for (const auto& p : parts) total += p.value;

    Ring ring{.label = label, .accent = accent, .totalText = moneyText(total, MoneyForm::Grouped), .slices = {}};
    for (auto& p : parts)
        ring.slices.push_back({.name = std::move(p.name),
                               .color = std::move(p.color),
                               .value = p.value,
                               .percentText = percentOf(p.value, total),
                               .valueText = moneyText(p.value, MoneyForm::Grouped)});
    return ring;
}

} // namespace

void to_json(nlohmann::json& j, const CategoryRings& r) {
    j = {{"expense", r.expense ? nlohmann::json(*r.expense) : nlohmann::json(nullptr)},
         {"income", r.income ? nlohmann::json(*r.income) : nlohmann::json(nullptr)}};
}

// slotOfKey is indexed by category key, and a negative entry means the key has not been met yet.
// The caller must size it to cover every key and fill it with negatives. Keys met in the order 7,
// 3, 7 get slots 0, 1, 0.
void CategorySums::add(std::uint32_t category, double amount, std::vector<std::int32_t>& slotOfKey) {
    std::int32_t& slot = slotOfKey[category];
    if (slot < 0) {
        slot = static_cast<std::int32_t>(keys.size());
        keys.push_back(category);
        sums.push_back(0);
    }
    sums[static_cast<std::size_t>(slot)] += amount;
}

std::optional<CategoryRings> categoryRings(const CategorySums& expenses, const CategorySums& incomes,
                                           const ListIndex& index, const CategoryLookup& categories, bool expenseShown,
                                           bool incomeShown) {
    // Returns none only when both types are empty. A shown type with no sums still leaves its ring
    // absent.
    if (expenses.keys.empty() && incomes.keys.empty()) return std::nullopt;
    CategoryRings rings;
    if (expenseShown) rings.expense = ringOf(expenses, index, categories, "Expenses", "#FF6B5E");
    if (incomeShown) rings.income = ringOf(incomes, index, categories, "Income", "#2EE6A8");
    return rings;
}

} // namespace quavel::screens::transactions
