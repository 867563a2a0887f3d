/*
 * Derives what the statement review shows from the page's current rows, and the category lists for
 * its pickers and for the "New Category" parent choice. statementReview counts income, duplicate,
 * selected and selectable rows in one pass, builds one display row per statement row in the same
 * order, and then fills its texts from those counts. categoryChoices and parentChoices turn
 * categories into id and label pairs. Nothing here writes to the store.
 */
#include "screens/statements/statement_review.hpp"

#include "ledger/store/dates.hpp"
#include "screens/common/money.hpp"
#include "screens/common/month_names.hpp"

#include <algorithm>

namespace quavel::screens::statements {

namespace {

using nlohmann::json;

// An empty parentId counts as top-level, the same as a missing one.
bool isSubcategory(const ledger::Category& c) { return c.parentId && !c.parentId->empty(); }

CategoryChoice choiceOf(const ledger::Category& c) {
    return {c.id, isSubcategory(c) ? "  \xE2\x86\xB3 " + c.name : c.name}; // "  ↳ "
}

json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Keeps the last two digits, zero-padded: 2025 gives "25", and 2007 gives "07".
std::string twoDigits(int n) {
    n %= 100;
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

} // namespace

void to_json(json& j, const StatementReview& r) {
    j = {{"fileName", r.fileName},
         {"foundText", r.foundText},
         {"incomeText", optionalText(r.incomeText)},
         {"duplicatesText", optionalText(r.duplicatesText)},
         {"allSelected", r.allSelected},
         {"selectedText", r.selectedText},
         {"footerText", r.footerText},
         {"importLabel", r.importLabel},
         {"canImport", r.canImport},
         {"rows", r.rows},
         {"choices", {{"expense", r.expenseChoices}, {"income", r.incomeChoices}}}};
}

void to_json(json& j, const ParentChoices& c) { j = {{"parents", c.parents}, {"note", optionalText(c.note)}}; }

// A row that is ticked but carries a date problem does not count as selected.
bool isImportable(const StatementRow& row) { return row.selected && !row.dateProblem; }

// For example, "2025-03-05" gives "Mar 5, 25": the day is not padded and the year is cut to two
// digits.
std::string reviewDateText(std::string_view date) {
    if (date.empty()) return "\xE2\x80\x94"; // "—"
    const auto read = ledger::parseIsoDate(date);
    if (!read) return std::string(date);
    return std::string(shortMonthName(read->month)) + " " + std::to_string(read->day) + ", " + twoDigits(read->year);
}

std::vector<CategoryChoice> categoryChoices(const ledger::SharedList<ledger::Category>& categories,
                                            const std::vector<ledger::Category>& createdHere, ledger::EntryType type) {
    std::vector<CategoryChoice> choices;
    for (const auto& c : categories)
        if (c.type == type) choices.push_back(choiceOf(c));
    // Categories created in the dialog come after the store's. One whose id the list already holds
    // is skipped, so a category that has since reached the store is not shown twice.
    for (const auto& c : createdHere) {
        const bool listed =
            std::any_of(choices.begin(), choices.end(), [&](const CategoryChoice& o) { return o.id == c.id; });
        if (c.type == type && !listed) choices.push_back(choiceOf(c));
    }
    return choices;
}

StatementReview statementReview(const std::string& fileName, const std::vector<StatementRow>& rows,
                                const ledger::SharedList<ledger::Category>& categories,
                                const std::vector<ledger::Category>& createdHere) {
    StatementReview review;
    review.fileName = fileName;
    // selectable counts the rows without a date problem, which are the only ones the user can
    // tick.
    std::size_t income = 0, duplicates = 0, selected = 0, selectable = 0;
    for (const auto& row : rows) {
        // Each bool adds 0 or 1.
        income += row.type == ledger::EntryType::Income;
        duplicates += row.duplicate;
        selected += isImportable(row);
        selectable += !row.dateProblem;
        review.rows.push_back({row.key, reviewDateText(row.date),
                               row.type == ledger::EntryType::Income ? "+ Income" : "\xE2\x88\x92 Expense", // "− "
                               moneyText(row.amount, MoneyForm::Plain)});
    }
    review.foundText = std::to_string(rows.size()) + " found";
    if (income > 0) review.incomeText = std::to_string(income) + " income";
    if (duplicates > 0) review.duplicatesText = std::to_string(duplicates) + " duplicates";
    // A row whose date cannot be stored cannot be ticked, so "all" means all the others.
    review.allSelected = selectable > 0 && selected == selectable;
    review.selectedText = std::to_string(selected) + " of " + std::to_string(rows.size()) + " selected";
    review.footerText = selected == 0 ? "Select transactions" : std::to_string(selected) + " will be imported";
    // For example, 3 selected gives "Import 3"; none gives the bare label.
    review.importLabel = selected == 0 ? "Import " : "Import " + std::to_string(selected);
    review.canImport = selected > 0;
    review.expenseChoices = categoryChoices(categories, createdHere, ledger::EntryType::Expense);
    review.incomeChoices = categoryChoices(categories, createdHere, ledger::EntryType::Income);
    return review;
}

// Only top-level categories of the type, in store order, since a subcategory cannot be a parent.
// An empty list adds a note telling the user to save the category as top-level first.
ParentChoices parentChoices(const ledger::SharedList<ledger::Category>& categories, ledger::EntryType type) {
    ParentChoices choices;
    for (const auto& c : categories)
        if (c.type == type && !isSubcategory(c)) choices.parents.push_back(choiceOf(c));
    if (choices.parents.empty())
        choices.note = "No " + std::string(ledger::entryTypeName(type)) +
                       " parent categories yet \xE2\x80\x94 save this as top-level first."; // "—"
    return choices;
}

} // namespace quavel::screens::statements
