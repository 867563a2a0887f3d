#pragma once
// What the parse tasks ask a model for, and what of its answer reaches the
// program: the JSON found in the model's text, cut down to the fields the
// program reads, with the types it expects. An answer that does not fit is
// refused (UnfitAnswer), which counts as a failed attempt.
#include "ai/ai_settings.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quavel::server::ai {

struct UnfitAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The prompt of a parse task (Receipt or Statement).
std::string parsePrompt(AiTask task);

// The JSON value in a model's text: code fences and words around the
// outermost object (or list) are dropped. Throws UnfitAnswer when there is no
// valid JSON.
nlohmann::json jsonInText(std::string_view text);

// {transaction: {title, amount, date, time, type, notes, shipping, tax,
// discount, category}, items: [{name, quantity, unit_price, total}]}: only
// the fields present and usable. Refused without a title or amount and
// without items.
nlohmann::json fittedReceipt(const nlohmann::json& answer);
// {transactions: [{date, description, amount > 0, type, category}]}: rows
// without a date, description or amount are dropped. Refused without a list.
nlohmann::json fittedStatement(const nlohmann::json& answer);

// The fitted answer of a task's JSON (Receipt or Statement).
nlohmann::json fittedAnswer(AiTask task, const nlohmann::json& answer);

} // namespace quavel::server::ai
