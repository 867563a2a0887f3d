/*
 * Turns the statement parser's JSON answer into review rows and carries those rows across the
 * bridge. statementRows walks the answer's transactions and keeps only usable entries. For each it
 * normalises the date or records a problem, then guesses a category. A single duplicate check
 * against the stored transactions follows, and then the initial ticks are set. from_json starts
 * from a default row, so a key the page omits resets that field rather than keeping an older
 * value.
 */
#include "screens/statements/statement_rows.hpp"

#include "ledger/store/dates.hpp"
#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/common/date_normaliser.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/receipts/likely_duplicates.hpp"
#include "screens/receipts/scan_errors.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::screens::statements {

namespace {

using nlohmann::json;

// An entry the review keeps: a date, a description and an amount above zero.
struct KeptEntry {
    std::string date;
    std::string description;
    double amount = 0;
    ledger::EntryType type = ledger::EntryType::Expense;
    std::string category;
};

// Entries that are not objects, or lack a date, a non-blank description or a numeric amount, are
// dropped. The amount must also be finite and above zero, so -12.5 or 0 drops the entry.
std::optional<KeptEntry> keptEntry(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    KeptEntry kept{textField(entry, "date"), textField(entry, "description")};
    const auto amount = entry.find("amount");
    if (kept.date.empty() || ledger::isBlank(kept.description) || amount == entry.end() || !amount->is_number())
        return std::nullopt;
    kept.amount = amount->get<double>();
    if (!std::isfinite(kept.amount) || kept.amount <= 0) return std::nullopt;
    // Only the exact text "income" gives Income; any other value, or none, gives Expense.
    kept.type = textField(entry, "type") == "income" ? ledger::EntryType::Income : ledger::EntryType::Expense;
    kept.category = textField(entry, "category");
    return kept;
}

} // namespace

void to_json(json& j, const StatementRow& r) {
    j = {{"key", r.key},
         {"date", r.date},
         {"description", r.description},
         {"amount", r.amount},
         {"type", ledger::entryTypeName(r.type)},
         {"category", r.category},
         {"categoryId", r.categoryId},
         {"duplicate", r.duplicate},
         {"selected", r.selected},
         {"dateProblem", r.dateProblem ? json(*r.dateProblem) : json(nullptr)}};
}

void from_json(const json& j, StatementRow& r) {
    r = StatementRow{};
    r.key = textField(j, "key");
    r.date = textField(j, "date");
    r.description = textField(j, "description");
    // A missing or non-numeric amount stays 0.
    if (const auto it = j.find("amount"); it != j.end() && it->is_number()) r.amount = it->get<double>();
    r.type = ledger::entryTypeFromName(entryTypeField(j));
    r.category = textField(j, "category");
    r.categoryId = textField(j, "categoryId");
    r.duplicate = flagField(j, "duplicate");
    r.selected = flagField(j, "selected");
    if (const auto it = j.find("dateProblem"); it != j.end() && it->is_string()) r.dateProblem = it->get<std::string>();
}

// For example, a normalised "2025-02-30" fails parseIsoDate and yields none, so the row gets a
// date problem.
std::optional<std::string> statementDate(std::string_view received) {
    auto date = normaliseReadableDate(received);
    // The numeric patterns copy month and day as written; the ledger wants a real day.
    if (!date || !ledger::parseIsoDate(*date)) return std::nullopt;
    return date;
}

std::string dateProblemOf(std::string_view received) { return "Date not recognised: " + std::string(received); }

std::string guessCategory(std::string_view description, std::string_view categoryText, ledger::EntryType type,
                          const ledger::SharedList<ledger::Category>& categories,
                          const std::vector<ledger::Category>& createdHere, const LearnedCategory& learned) {
    // A learned rule for the description wins outright, before the type or the category text is
    // looked at.
    if (learned)
        if (auto rule = learned(description)) return std::move(*rule);
    std::vector<const ledger::Category*> ofType;
    for (const auto& c : categories)
        if (c.type == type) ofType.push_back(&c);
    for (const auto& c : createdHere) {
        const bool listed = std::any_of(ofType.begin(), ofType.end(), [&](const auto* o) { return o->id == c.id; });
        if (c.type == type && !listed) ofType.push_back(&c);
    }
    const std::string text = ledger::toLowerCase(categoryText);
    std::vector<std::string> names;
    names.reserve(ofType.size());
    for (const auto* c : ofType) names.push_back(ledger::toLowerCase(c->name));
    // The exact-name pass runs over the whole list before the containment pass. So for the text
    // "food", a later "Food" wins over an earlier "Fast food".
    for (std::size_t i = 0; i < ofType.size(); ++i)
        if (names[i] == text) return ofType[i]->id;
    // Containment is checked both ways. An empty name is excluded from the second check, since ""
    // lies inside any text. An empty category text is found in every name, so the first category
    // of the type matches here.
    for (std::size_t i = 0; i < ofType.size(); ++i)
        if (names[i].find(text) != std::string::npos || (!names[i].empty() && text.find(names[i]) != std::string::npos))
            return ofType[i]->id;
    // With no category of the type, the row starts with no category.
    return ofType.empty() ? std::string() : ofType.front()->id;
}

std::vector<StatementRow> statementRows(const json& answer, const ledger::StoreView& view) {
    std::vector<StatementRow> rows;
    // A non-object answer, or one without a transactions array, gives no rows.
    const auto list = answer.is_object() ? answer.find("transactions") : answer.end();
    if (!answer.is_object() || list == answer.end() || !list->is_array()) return rows;

    std::vector<receipts::EntryFacts> facts;
    const auto learned = [&view](std::string_view title) { return view.getCategoryForTitle(title); };
    for (const auto& entry : *list) {
        auto kept = keptEntry(entry);
        if (!kept) continue;
        StatementRow row;
        // The index counts kept rows only, so two entries with the same date and amount still get
        // different keys.
        row.key = std::to_string(rows.size()) + "-" + kept->date + "-" + numberText(kept->amount);
        if (auto date = statementDate(kept->date))
            row.date = std::move(*date);
        else {
            row.date = kept->date;
            row.dateProblem = dateProblemOf(kept->date);
        }
        row.description = std::move(kept->description);
        row.amount = kept->amount;
        row.type = kept->type;
        row.category = std::move(kept->category);
        // No categories have been created in the dialog yet, so that list is empty here.
        row.categoryId = guessCategory(row.description, row.category, row.type, view.categories(), {}, learned);
        // The fact uses the stored date, or the raw text when the date could not be read; facts
        // stays parallel to rows.
        facts.push_back({row.date, row.amount, row.type});
        rows.push_back(std::move(row));
    }
    // One flag per fact, in order, so index i matches rows[i].
    const auto duplicates = receipts::findLikelyDuplicates(view.transactions(), facts);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].duplicate = duplicates[i];
        // A row starts ticked only when it is neither a likely duplicate nor has a date problem.
        rows[i].selected = !rows[i].duplicate && !rows[i].dateProblem;
    }
    return rows;
}

// An empty message gives the generic text; a message the receipts module recognises as a model
// fallback failure gives its own text; any other message is shown as it is.
std::string statementErrorText(std::string_view message) {
    if (message.empty()) return "Failed to parse statement. Please check the file and try again.";
    if (receipts::isModelFallbackFailure(message))
        return "We were unable to extract statement transactions after trying multiple AI fallback models.";
    return std::string(message);
}

} // namespace quavel::screens::statements
