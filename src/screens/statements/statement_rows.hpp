#pragma once
// The rows of a statement the server read, as the review starts them. The
// server answers { transactions: [ {date, description, amount, type,
// category} ], error }; an entry is kept only with a date, a description and
// a numeric amount above zero, in the order received.
//
// Dates: the ledger keeps "yyyy-MM-dd" only. A date the date normaliser can
// read (ISO, the two numeric patterns, a written date) is stored normalised;
// one it cannot read, or a day that does not exist, is not stored under the
// import's day (the money would land on a wrong date without a word): the row
// carries a problem, starts unselected and cannot be imported.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::statements {

struct StatementRow {
    std::string key; // "{index}-{date as received}-{amount}"
    std::string date; // "yyyy-MM-dd", or the text as received when it cannot be read
    std::string description;
    double amount = 0;
    ledger::EntryType type = ledger::EntryType::Expense;
    std::string category; // the answer's category text
    std::string categoryId; // "" = none
    bool duplicate = false;
    bool selected = false;
    std::optional<std::string> dateProblem; // "Date not recognised: {text}"
    bool operator==(const StatementRow&) const = default;
};
void to_json(nlohmann::json& j, const StatementRow& row);
void from_json(const nlohmann::json& j, StatementRow& row);

// The date a statement row is stored under; none when it cannot be read.
std::optional<std::string> statementDate(std::string_view received);
std::string dateProblemOf(std::string_view received);

// The learned title rules (the store's getCategoryForTitle).
using LearnedCategory = std::function<std::optional<std::string>(std::string_view title)>;

// The category a row starts with, first match wins: the learned rule for the
// description; then among the categories of the row's type (the store's, then
// those created in the dialog) the first named as the category text, the
// first whose name contains it or lies inside it, the first of the type; else
// none (""). All ignoring case; a missing category text reads as empty.
std::string guessCategory(std::string_view description, std::string_view categoryText, ledger::EntryType type,
                          const ledger::SharedList<ledger::Category>& categories,
                          const std::vector<ledger::Category>& createdHere, const LearnedCategory& learned);

// The review rows of an answer: kept entries in order, each with its key,
// date, duplicate flag (against the stored date the row would get), category
// guess, and selected unless a duplicate or its date cannot be read.
std::vector<StatementRow> statementRows(const nlohmann::json& answer, const ledger::StoreView& view);

// The error shown under the drop area for a failed reading's message.
std::string statementErrorText(std::string_view message);

} // namespace quavel::screens::statements
