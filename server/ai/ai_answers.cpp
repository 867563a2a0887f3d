/*
 * Turns a model's free text into the JSON the program reads for receipt and statement parses.
 * jsonInText cuts the outermost object or list out of the text. fittedAnswer then hands it to
 * fittedReceipt or fittedStatement, which copy only usable fields and coerce them: numbers through
 * numberOf, times through timeOf and kinds through typeOf. A field that cannot be used is dropped
 * without error; UnfitAnswer is thrown only when nothing usable is left. parsePrompt supplies the
 * instructions that describe the shape these fitters expect.
 */
#include "ai/ai_answers.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace quavel::server::ai {

namespace {
using nlohmann::json;

// The shape asked for here matches the fields fittedReceipt keeps. Negative item totals for
// savings pass through fittedItem unchanged, because only the quantity is forced positive there.
constexpr const char* kReceiptPrompt =
    R"(Read this shop receipt and answer with JSON only, no other text, in exactly this shape:
{"transaction": {"title": "store or merchant name", "amount": 0.00, "date": "yyyy-MM-dd", "time": "HH:mm", "type": "expense", "notes": "", "shipping": 0.00, "tax": 0.00, "discount": 0.00, "category": "a short spending category such as Groceries or Restaurants"}, "items": [{"name": "item as printed", "quantity": 1, "unit_price": 0.00, "total": 0.00}]}
Rules: "amount" is the total paid. "type" is "expense", or "income" for a refund. Numbers are plain JSON numbers without currency signs. Every line item is one entry of "items" in the order printed; a discount or saving printed under an item (such as INSTANT SAVINGS) is its own entry with a negative "total" and "unit_price". "shipping", "tax" and "discount" are 0 when the receipt shows none. Use "" for text you cannot read and leave out no field.)";

// The prompt asks for positive amounts, but fittedStatementRow drops the sign anyway, so the type
// alone carries the direction of the money.
constexpr const char* kStatementPrompt =
    R"(Read this bank or credit card statement and answer with JSON only, no other text, in exactly this shape:
{"transactions": [{"date": "yyyy-MM-dd", "description": "merchant or description as printed", "amount": 0.00, "type": "expense", "category": "a short spending category such as Groceries or Transport"}]}
Rules: one entry per transaction row, in the order printed, from every page. "amount" is a positive plain JSON number without currency signs. "type" is "expense" for debits (purchases, fees, withdrawals) and "income" for credits (deposits, refunds, payments received). Leave out opening and closing balances, totals and summary lines. When the year is not printed on a row, take it from the statement period.)";

// Yields an empty string for empty or all-whitespace text. Otherwise a non-space exists, so end is
// at least begin and the length cannot underflow.
std::string trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string lowerCased(std::string text) {
    // The cast to unsigned char comes first because passing a negative char to tolower is
    // undefined.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A number as models write it: a JSON number, or a text such as "12.50",
// "$1,234.50", "-3,20" or "(4.00)". Infinite and NaN values are no numbers.
std::optional<double> numberOf(const json& value) {
    // JSON numbers are kept as they are, except infinities and NaN, which are refused.
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string text = trimmed(value.get<std::string>());
    bool negative = false;
    // A size above 2 keeps "()" from being read as a negative empty number. Accounting parentheses
    // flip the sign, so "(4.00)" gives -4.
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        negative = true;
        text = trimmed(std::string_view(text).substr(1, text.size() - 2));
    }
    // digits gathers the digits and at most one dot. Commas are dropped, and the position of the
    // last comma is kept as an index into digits so it can become a decimal point later.
    std::string digits;
    std::size_t commas = 0;
    std::size_t lastComma = 0;
    bool dot = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A second dot, a minus after any digit and any other ASCII letter all return nullopt.
        // Bytes at or above 0x80 are skipped one by one, so a multibyte currency sign disappears
        // whole.
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        else if (c == '.' && !dot) dot = true, digits += c;
        else if (c == ',') ++commas, lastComma = digits.size();
        else if (c == '-' && digits.empty()) negative = !negative;
        else if (c == '$' || c == ' ' || c == '+') continue;
        else if (static_cast<unsigned char>(c) >= 0x80) continue; // € £ ¥ and other signs
        else return std::nullopt;
    }
    // Texts such as "$", "-" or "." carry no digits and are refused.
    if (digits.empty() || digits == ".") return std::nullopt;
    // "3,20": one comma before exactly two digits and no dot is a decimal comma.
    if (!dot && commas == 1 && digits.size() - lastComma == 2) digits.insert(lastComma, ".");
    // "-3,20" gives digits "320" with lastComma 1, so a dot is inserted to make "3.20", and the
    // result is -3.2. "1,234" keeps three digits after its comma and stays 1234. "1,234.50" has a
    // dot, so its comma is simply ignored.
    char* end = nullptr;
    const double number = std::strtod(digits.c_str(), &end);
    // strtod must consume all of digits. A trailing dot, as in "12.", still parses as 12.
    if (end != digits.c_str() + digits.size() || !std::isfinite(number)) return std::nullopt;
    return negative ? -number : number;
}

// Only JSON strings count as text, so a model that writes a number as a title has that title
// dropped.
std::optional<std::string> textOf(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return trimmed(value.get<std::string>());
}

// A null field is treated the same as a missing one, so later code never sees a null value.
const json* field(const json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// "9:05", "09:05:33", "7:30 PM" → "HH:mm"; nullopt for anything else.
std::optional<std::string> timeOf(const std::string& text) {
    std::size_t at = 0;
    // Reads up to maxDigits digits starting at `at` and moves `at` past them. It returns nullopt
    // when no digit is there.
    const auto number = [&](std::size_t maxDigits) -> std::optional<int> {
        const std::size_t begin = at;
        while (at < text.size() && at - begin < maxDigits && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        if (at == begin) return std::nullopt;
        return std::stoi(text.substr(begin, at - begin));
    };
    auto hours = number(2);
    // Hours take one or two digits and must be followed by ':'. "123:00" reads 12, then finds '3'
    // where the colon belongs, and fails.
    if (!hours || at >= text.size() || text[at++] != ':') return std::nullopt;
    const std::size_t minutesStart = at;
    const auto minutes = number(2);
    // Minutes must be exactly two digits, so "9:5" is refused.
    if (!minutes || at - minutesStart != 2) return std::nullopt;
    if (at < text.size() && text[at] == ':') {
        ++at;
        // Seconds are skipped and not range-checked. They never reach the result.
        if (!number(2)) return std::nullopt;
    }
    std::string meridiem;
    // Spaces and dots are ignored and the rest is lowercased, so "P.M." and " pm" both become
    // "pm". Any other leftover text refuses the time.
    for (; at < text.size(); ++at)
        if (text[at] != ' ' && text[at] != '.') meridiem += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    if (meridiem == "pm" || meridiem == "am") {
        // 12-hour clocks allow only hours 1 to 12. The % 12 sends 12 to 0, so "12:15 am" becomes
        // "00:15" and "7:30 PM" becomes "19:30".
        if (*hours < 1 || *hours > 12) return std::nullopt;
        *hours = *hours % 12 + (meridiem == "pm" ? 12 : 0);
    } else if (!meridiem.empty()) {
        return std::nullopt;
    }
    // The 24-hour range is checked only after conversion, so "24:00" and "9:60" are refused.
    if (*hours > 23 || *minutes > 59) return std::nullopt;
    const auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    // Pads both parts to two digits, so "9:05" becomes "09:05".
    return twoDigits(*hours) + ":" + twoDigits(*minutes);
}

std::optional<std::string> typeOf(const json& value) {
    const auto text = textOf(value);
    if (!text) return std::nullopt;
    // The comparison ignores case, so "Expense" or "INCOME" is accepted.
    const std::string type = lowerCased(*text);
    if (type == "expense" || type == "income") return type;
    // Bank words some models use despite the prompt.
    if (type == "debit") return "expense";
    if (type == "credit") return "income";
    return std::nullopt;
}

void keepText(json& out, const json& in, const char* name) {
    // Writes the field only when it is present, not null and a string. A string that trims to
    // empty is still kept.
    if (const json* value = field(in, name))
        if (auto text = textOf(*value)) out[name] = std::move(*text);
}

void keepNumber(json& out, const json& in, const char* name) {
    // The number is written only when numberOf accepts it. Otherwise the field is left out rather
    // than set to zero.
    if (const json* value = field(in, name))
        if (auto number = numberOf(*value)) out[name] = *number;
}

// An item needs a non-empty name and at least one of unit_price and total. Otherwise it is
// dropped.
std::optional<json> fittedItem(const json& in) {
    if (!in.is_object()) return std::nullopt;
    const json* nameField = field(in, "name");
    const auto name = nameField ? textOf(*nameField) : std::nullopt;
    if (!name || name->empty()) return std::nullopt;
    const json* quantityField = field(in, "quantity");
    auto quantity = quantityField ? numberOf(*quantityField) : std::nullopt;
    // A missing, zero or negative quantity becomes 1. This also keeps the division below away from
    // zero.
    if (!quantity || *quantity <= 0) quantity = 1.0;
    const json* unitField = field(in, "unit_price");
    const json* totalField = field(in, "total");
    // Not a number stands for "not given" (GCC's -O2 flow analysis takes
    // optionals read here for uninitialised).
    const double unitGiven = (unitField ? numberOf(*unitField) : std::nullopt).value_or(std::nan(""));
    const double totalGiven = (totalField ? numberOf(*totalField) : std::nullopt).value_or(std::nan(""));
    if (std::isnan(unitGiven) && std::isnan(totalGiven)) return std::nullopt;
    // One of the two prices makes the other.
    const double count = *quantity;
    // With quantity 3 and only a total of 7.50, the unit price becomes 2.50. With only a unit
    // price of 1.20 and quantity 2, the total becomes 2.40. When both prices are given, both are
    // kept as written, even if they disagree.
    const double unit = std::isnan(unitGiven) ? totalGiven / count : unitGiven;
    const double sum = std::isnan(totalGiven) ? unitGiven * count : totalGiven;
    json item = {{"name", *name}, {"quantity", count}, {"unit_price", unit}, {"total", sum}};
    return item;
}

std::optional<json> fittedStatementRow(const json& in) {
    if (!in.is_object()) return std::nullopt;
    json row = json::object();
    keepText(row, in, "date");
    keepText(row, in, "description");
    const json* amountField = field(in, "amount");
    // An amount that is missing or cannot be read counts as 0, and a zero amount drops the row.
    const double amount = (amountField ? numberOf(*amountField) : std::nullopt).value_or(0.0);
    if (row.value("date", "").empty() || row.value("description", "").empty() || amount == 0) return std::nullopt;
    const json* typeField = field(in, "type");
    auto type = typeField ? typeOf(*typeField) : std::nullopt;
    // A signed amount without a type: money out is the usual reading.
    if (!type) type = "expense";
    // The sign is dropped, so a row of -12 with type "income" stays income for 12.
    row["amount"] = std::fabs(amount);
    row["type"] = *type;
    const json* categoryField = field(in, "category");
    // The category is always present, and is empty when the model gave none or gave a non-string.
    row["category"] = categoryField ? textOf(*categoryField).value_or("") : "";
    return row;
}
} // namespace

std::string parsePrompt(AiTask task) {
    switch (task) {
    case AiTask::Receipt: return kReceiptPrompt;
    case AiTask::Statement: return kStatementPrompt;
    case AiTask::Chat: break;
    }
    // Only the two parse tasks have a prompt. Calling this for Chat throws instead.
    throw std::logic_error("chat has no parse prompt");
}

json jsonInText(std::string_view text) {
    // Fences (```json … ```) and words around the JSON: take the outermost
    // object, or a list when the text holds no object around it.
    const auto objectStart = text.find('{');
    const auto listStart = text.find('[');
    // A list is chosen only when its '[' comes before the first '{'. So an object that contains
    // lists is still taken whole.
    const bool list = listStart != std::string_view::npos && (objectStart == std::string_view::npos || listStart < objectStart);
    const auto start = list ? listStart : objectStart;
    // The slice runs from the first opening character to the last matching closing one. A stray
    // '}' in trailing words widens the slice, and the parse below then fails.
    const auto end = text.rfind(list ? ']' : '}');
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        throw UnfitAnswer("the answer holds no JSON");
    // Parsing without exceptions returns a discarded value on bad input. That value is turned into
    // UnfitAnswer here.
    json value = json::parse(text.substr(start, end - start + 1), nullptr, false);
    if (value.is_discarded()) throw UnfitAnswer("the answer's JSON is not valid");
    return value;
}

json fittedReceipt(const json& answer) {
    if (!answer.is_object()) throw UnfitAnswer("the answer is not a receipt");
    const json* given = field(answer, "transaction");
    // Some models answer with the transaction's fields at the top level.
    const json& source = given && given->is_object() ? *given : answer;
    json transaction = json::object();
    keepText(transaction, source, "title");
    keepNumber(transaction, source, "amount");
    keepText(transaction, source, "date");
    // The time is kept only when timeOf can bring it to HH:mm. Otherwise it is left out.
    if (const json* time = field(source, "time"))
        if (const auto text = textOf(*time))
            if (auto normal = timeOf(*text)) transaction["time"] = std::move(*normal);
    if (const json* type = field(source, "type"))
        if (auto normal = typeOf(*type)) transaction["type"] = std::move(*normal);
    keepText(transaction, source, "notes");
    keepNumber(transaction, source, "shipping");
    keepNumber(transaction, source, "tax");
    keepNumber(transaction, source, "discount");
    // A discount is an amount taken off, whichever sign the model wrote.
    if (transaction.contains("discount")) transaction["discount"] = std::fabs(transaction["discount"].get<double>());
    keepText(transaction, source, "category");

    json items = json::array();
    // Items are always read from the top level of the answer, even when the transaction's fields
    // were nested.
    if (const json* list = field(answer, "items"); list && list->is_array())
        for (const auto& entry : *list)
            if (auto item = fittedItem(entry)) items.push_back(std::move(*item));

    const bool hasTitle = !transaction.value("title", "").empty();
    // The answer is refused only when all three are lacking. A receipt with just items, or just an
    // amount, still passes.
    if (!hasTitle && !transaction.contains("amount") && items.empty())
        throw UnfitAnswer("the answer holds no receipt (no title, amount or items)");
    return {{"transaction", std::move(transaction)}, {"items", std::move(items)}};
}

json fittedStatement(const json& answer) {
    // Accepts either a bare list or an object holding "transactions". A number or string answer
    // has no list and is refused.
    const json* list = answer.is_array() ? &answer : answer.is_object() ? field(answer, "transactions") : nullptr;
    if (!list || !list->is_array()) throw UnfitAnswer("the answer holds no transactions list");
    json rows = json::array();
    for (const auto& entry : *list)
        if (auto row = fittedStatementRow(entry)) rows.push_back(std::move(*row));
    // An empty list, or one whose rows were all dropped, yields an empty transactions list rather
    // than a refusal.
    return {{"transactions", std::move(rows)}};
}

json fittedAnswer(AiTask task, const json& answer) {
    // Every task other than Statement, Chat included, is fitted as a receipt.
    return task == AiTask::Statement ? fittedStatement(answer) : fittedReceipt(answer);
}

} // namespace quavel::server::ai
