/*
 * Writes the statement dialog's results to the store view: a category made from a row, created
 * through the categories screen's dialog-and-save path, and the import of the selected rows as
 * transactions. Both report a refusal or a failure as text in their outcome instead of throwing,
 * and their JSON writes null for an absent optional field.
 */
#include "screens/statements/statement_import.hpp"

#include "ledger/store/dates.hpp"
#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/categories/category_dialogs.hpp"

namespace quavel::screens::statements {

namespace {

using nlohmann::json;

// Every category created here gets this icon and colour, whatever its type.
constexpr const char* kCategoryIcon = "Tag";
constexpr const char* kCategoryColor = "#94a3b8";

json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::string importedHeading(int count) { return std::to_string(count) + " transactions imported"; }

} // namespace

void to_json(json& j, const NewCategoryOutcome& o) {
    j = {{"categoryId", optionalText(o.categoryId)}, {"problem", optionalText(o.problem)}};
}

void to_json(json& j, const ImportOutcome& o) {
    j = {{"imported", o.imported}, {"heading", o.heading}, {"problem", optionalText(o.problem)}};
}

NewCategoryOutcome addStatementCategory(ledger::StoreView& view, std::string_view name, ledger::EntryType type,
                                        std::string_view parentId) {
    // Checked before any dialog is built, so a blank name never reaches the save.
    if (ledger::isBlank(name)) return {std::nullopt, "Name is required"};
    const categories::CategoryFields fields{std::string(name), std::string(ledger::entryTypeName(type)), kCategoryIcon,
                                            kCategoryColor};
    std::optional<categories::CategoryDialog> dialog = categories::newCategoryDialog(type);
    // A non-empty parentId replaces the top-level dialog with the subcategory dialog, built from
    // the view's current categories; it is none when no matching parent is found.
    if (!parentId.empty()) dialog = categories::newSubcategoryDialog(view.categories(), parentId);
    // The parent was deleted (or made a subcategory) since the choice was drawn.
    if (!dialog) return {std::nullopt, "This parent category no longer exists."};
    auto saved = categories::saveCategoryDialog(view, *dialog, fields);
    // An empty id from the save is taken as the parent having gone in the meantime.
    if (saved.categoryId.empty()) return {std::nullopt, "This parent category no longer exists."};
    return {std::move(saved.categoryId), std::nullopt};
}

ImportOutcome importStatementRows(ledger::StoreView& view, const std::vector<StatementRow>& rows) {
    // A validation pass before any write: the first selected row with a stored problem, or with a
    // date that does not parse, stops the whole import with zero imported. Its message is the
    // stored problem, or else one made from the date text.
    for (const auto& row : rows)
        if (row.selected && (row.dateProblem || !ledger::parseIsoDate(row.date)))
            return {0, importedHeading(0), row.dateProblem.value_or(dateProblemOf(row.date))};

    // Every row goes to the first wallet of the view, or to wallet id "0" when the view has none.
    const std::string walletId = view.wallets().empty() ? std::string("0") : view.wallets()[0].id;
    // Records a failed store write; it is checked after each add, so the count covers only the
    // rows actually written.
    ledger::StoreView::FailedWriteWatch failures(view);
    ImportOutcome outcome;
    for (const auto& row : rows) {
        if (!row.selected) continue;
        ledger::Transaction t;
        t.title = row.description;
        t.amount = row.amount;
        t.date = row.date;
        t.time = "00:00";
        t.type = row.type;
        t.categoryId = row.categoryId;
        t.walletId = walletId;
        t.paid = true;
        view.addTransaction(std::move(t));
        // The failing row is not counted and the later rows are not attempted; earlier rows stay
        // written.
        if (failures.failure()) {
            outcome.problem = *failures.failure();
            break;
        }
        ++outcome.imported;
    }
    outcome.heading = importedHeading(outcome.imported);
    return outcome;
}

} // namespace quavel::screens::statements
