#pragma once
// What the statement review draws from the rows as the page holds them (the
// user's ticks, retitles and type switches included), and the parent choice
// of its "New Category" dialog.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/statements/statement_rows.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::statements {

struct CategoryChoice {
    std::string id;
    std::string label; // "Groceries", or "  ↳ Coffee" for a subcategory
    bool operator==(const CategoryChoice&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CategoryChoice, id, label)

struct StatementRowFigures {
    std::string key;
    std::string dateText;  // "Mar 5, 25", the text as received, or "—"
    std::string typeLabel; // "− Expense" or "+ Income"
    std::string amountText; // "$12.50"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(StatementRowFigures, key, dateText, typeLabel, amountText)

struct StatementReview {
    std::string fileName;
    std::string foundText;
    std::optional<std::string> incomeText;
    std::optional<std::string> duplicatesText;
    bool allSelected = false;
    std::string selectedText;
    std::string footerText;
    std::string importLabel;
    bool canImport = false;
    std::vector<StatementRowFigures> rows;
    std::vector<CategoryChoice> expenseChoices;
    std::vector<CategoryChoice> incomeChoices;
};
void to_json(nlohmann::json& j, const StatementReview& review);

// A row counts as selected only when its date can be stored.
bool isImportable(const StatementRow& row);

// "Mar 5, 25" for a date that reads, the text itself when it does not, "—"
// for none.
std::string reviewDateText(std::string_view date);

// The categories of `type` in store order (subcategories as "  ↳ {name}"),
// then those created in the dialog that the list does not hold yet.
std::vector<CategoryChoice> categoryChoices(const ledger::SharedList<ledger::Category>& categories,
                                            const std::vector<ledger::Category>& createdHere, ledger::EntryType type);

StatementReview statementReview(const std::string& fileName, const std::vector<StatementRow>& rows,
                                const ledger::SharedList<ledger::Category>& categories,
                                const std::vector<ledger::Category>& createdHere);

struct ParentChoices {
    std::vector<CategoryChoice> parents;
    std::optional<std::string> note; // when there is no main category of the type
};
void to_json(nlohmann::json& j, const ParentChoices& choices);
ParentChoices parentChoices(const ledger::SharedList<ledger::Category>& categories, ledger::EntryType type);

} // namespace quavel::screens::statements
