/*
 * Holds the rules behind the budget dialogs. readFields trims the name and parses the typed limit,
 * and both budgetToCreate and saveBudgetEdit refuse the entry when that fails. The New and Edit
 * dialogs are built from the view's categories and budgets. findBudget confirms a key exists
 * before an edit or delete reaches the view.
 */
#include "screens/budgets/budget_dialogs.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/common/choosers.hpp"
#include "screens/common/typed_number.hpp"

#include <algorithm>
#include <charconv>

namespace quavel::screens::budgets {

namespace {

constexpr std::string_view kChartEmoji = "\U0001F4CA"; // 📊
// 720 × 60 × 60 × 1000 = 2,592,000,000 ms. This passes the int range, so the LL keeps the product
// in 64 bits.
constexpr std::int64_t kPeriodMs = 720LL * 60 * 60 * 1000;

// The order follows BudgetFields: icon, name, limit, categoryId, color. The empty categoryId
// selects the "All categories (total spend)" choice.
BudgetFields initialFields() { return {std::string(kChartEmoji), "", "", "", colorSwatches().front()}; }

// The limit as the number field shows it: "100", "12.5".
std::string limitText(double amount) {
    char buf[32];
    // to_chars with no format gives the shortest text that reads back to the same double, so 100.0
    // shows as "100" and 12.5 as "12.5".
    const auto res = std::to_chars(buf, buf + sizeof buf, amount);
    return std::string(buf, res.ptr);
}

struct ReadFields {
    std::string name;
    double limit = 0;
    std::vector<std::string> categoryIds;
};

// The entered fields as a budget holds them; none when Create and Save refuse them.
std::optional<ReadFields> readFields(const BudgetFields& entered) {
    const std::string_view name = ledger::trimWhitespace(entered.name);
    // The trimmed name is what gets stored. A name that trims to nothing refuses the whole entry.
    if (name.empty()) return std::nullopt;
    const auto limit = readTypedNumber(entered.limit);
    if (!limit) return std::nullopt;
    ReadFields read{std::string(name), *limit, {}};
    // At most one category is kept. An empty choice leaves the list empty, which the budgets
    // screen counts as every expense.
    if (!entered.categoryId.empty()) read.categoryIds.push_back(entered.categoryId);
    return read;
}

const ledger::Budget* findBudget(const ledger::StoreView& view, std::string_view budgetId) {
    const auto& budgets = view.budgets();
    const auto it =
        std::find_if(budgets.begin(), budgets.end(), [&](const ledger::Budget& b) { return b.id == budgetId; });
    return it == budgets.end() ? nullptr : &*it;
}

} // namespace

std::vector<CategoryChoice> budgetCategoryChoices(const ledger::SharedList<ledger::Category>& categories) {
    std::vector<CategoryChoice> choices = {{"", "All categories (total spend)"}};
    for (const ledger::Category& c : categories)
        if (c.type == ledger::EntryType::Expense) choices.push_back({c.id, c.name});
    return choices;
}

BudgetDialog newBudgetDialog(const ledger::SharedList<ledger::Category>& categories) {
    BudgetDialog dialog;
    dialog.title = "New Budget";
    dialog.confirmLabel = "Create";
    dialog.fields = initialFields();
    dialog.categories = budgetCategoryChoices(categories);
    return dialog;
}

std::optional<ledger::Budget> budgetToCreate(const BudgetFields& entered, std::int64_t nowMs) {
    auto read = readFields(entered);
    if (!read) return std::nullopt;
    ledger::Budget budget;
    budget.name = std::move(read->name);
    budget.amount = read->limit;
    budget.categoryIds = std::move(read->categoryIds);
    budget.walletFk = "0";
    budget.color = entered.color;
    budget.icon = entered.icon;
    budget.periodLength = 1;
    budget.startDate = nowMs;
    // With nowMs = 1,000 the period runs from 1,000 to 2,592,001,000.
    budget.endDate = nowMs + kPeriodMs;
    return budget;
}

CreateBudgetResult createBudget(ledger::StoreView& view, const BudgetFields& entered, std::int64_t nowMs) {
    auto budget = budgetToCreate(entered, nowMs);
    // Refusal is decided by budgetToCreate alone, so the view is only touched when the fields
    // read.
    if (!budget) return {"", entered};
    return {view.addBudget(std::move(*budget)), initialFields()};
}

std::optional<BudgetDialog> editBudgetDialog(const ledger::StoreView& view, std::string_view budgetId) {
    const ledger::Budget* budget = findBudget(view, budgetId);
    if (!budget) return std::nullopt;
    // Filled in place: a local copied into the optional trips GCC 12's
    // maybe-uninitialized warning on the optional key inside.
    std::optional<BudgetDialog> edit(std::in_place);
    BudgetDialog& dialog = *edit;
    dialog.budgetId = budget->id;
    dialog.title = "Edit Budget";
    dialog.confirmLabel = "Save";
    // A missing icon or colour falls back to the New dialog's defaults, and the limit is printed
    // by limitText. Only the first stored category is shown, even when the budget names several.
    dialog.fields = {budget->icon.empty() ? std::string(kChartEmoji) : budget->icon, budget->name,
                     limitText(budget->amount),
                     budget->categoryIds.empty() ? std::string() : budget->categoryIds.front(),
                     budget->color.empty() ? colorSwatches().front() : budget->color};
    dialog.categories = budgetCategoryChoices(view.categories());
    return edit;
}

bool saveBudgetEdit(ledger::StoreView& view, std::string_view budgetId, const BudgetFields& entered) {
    auto read = readFields(entered);
    if (!read || !findBudget(view, budgetId)) return false;
    view.updateBudget(budgetId, [&](ledger::Budget& b) {
        b.name = read->name;
        b.amount = read->limit;
        // The whole category list is replaced by the one choice, so a budget that held several
        // categories keeps only the chosen one, or none.
        b.categoryIds = read->categoryIds;
        b.color = entered.color;
        b.icon = entered.icon;
    });
    return true;
}

Confirmation deleteBudgetConfirmation() {
    return {.title = "Delete Budget",
            .message = "Are you sure you want to delete this budget?",
            .confirmLabel = "Delete",
            .destructive = true};
}

bool deleteBudget(ledger::StoreView& view, std::string_view budgetId) {
    if (!findBudget(view, budgetId)) return false;
    view.deleteBudget(budgetId);
    return true;
}

} // namespace quavel::screens::budgets
