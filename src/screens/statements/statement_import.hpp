#pragma once
// What the statement dialog writes: a category made from a row ("New
// Category", through the categories screen's own save) and the import of the
// selected rows.
#include "screens/statements/statement_rows.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::statements {

struct NewCategoryOutcome {
    std::optional<std::string> categoryId;
    std::optional<std::string> problem; // "Name is required"
};
void to_json(nlohmann::json& j, const NewCategoryOutcome& outcome);

// A blank name is refused; otherwise a category with the trimmed name, the
// tag icon and the grey colour, top-level for an empty `parentId`, else under
// that main category (and of its type).
NewCategoryOutcome addStatementCategory(ledger::StoreView& view, std::string_view name, ledger::EntryType type,
                                        std::string_view parentId);

struct ImportOutcome {
    int imported = 0;
    std::string heading; // "3 transactions imported"
    std::optional<std::string> problem; // nothing was imported past this point
};
void to_json(nlohmann::json& j, const ImportOutcome& outcome);

// The selected rows in order, one paid transaction each (time "00:00", the
// first wallet, no notes), titled with the description as edited. A selected
// row whose date cannot be stored stops the import before anything is
// written; a write that fails stops it where it failed.
ImportOutcome importStatementRows(ledger::StoreView& view, const std::vector<StatementRow>& rows);

} // namespace quavel::screens::statements
