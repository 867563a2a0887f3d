/*
 * Turns a parser's JSON answer into a ReceiptAnswer, chooses a category for it and fills an entry
 * form from it. readReceiptAnswer takes the fields from a nested "transaction" object, with
 * "items" beside it, or else from the answer itself. matchReceiptCategory tries, in order, a name
 * match, keyword guesses, the learned rule for the title and the first category of the entry's
 * type. fillEntryForm uses both, merges item discounts and flags a likely duplicate in the ledger.
 */
#include "screens/receipts/receipt_answer.hpp"

#include "ledger/store/store_view.hpp"
#include "ledger/store/text.hpp"
#include "screens/common/date_normaliser.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/receipts/likely_duplicates.hpp"

#include <array>
#include <cmath>
#include <span>

namespace quavel::screens::receipts {

namespace {

using nlohmann::json;

// Missing keys, non-numbers (a string "12.50" too) and NaN or infinite values all give none.
std::optional<double> numberField(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The object the transaction's fields are read from, and whether items come with it.
const json* transactionOf(const json& answer, bool& withItems) {
    // Items are read only when the answer nests its fields under "transaction".
    withItems = true;
    if (const auto it = answer.find("transaction"); it != answer.end() && it->is_object()) return &*it;
    withItems = false;
    // A flat answer counts only if it has a title or an amount; otherwise every field stays empty.
    if (answer.contains("title") || answer.contains("amount")) return &answer;
    return nullptr;
}

// Plain substring search: "bar" is found in "barbecue" as well.
bool containsAny(std::string_view text, std::span<const std::string_view> words) {
    for (const auto word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// The first category whose lower-cased name holds one of `words`.
std::optional<std::string> firstNamed(const ledger::SharedList<ledger::Category>& categories,
                                      std::span<const std::string_view> words) {
    // Categories are tried in list order and the first match wins.
    for (const auto& c : categories)
        if (containsAny(ledger::toLowerCase(c.name), words)) return c.id;
    return std::nullopt;
}

constexpr std::array<std::string_view, 13> kRestaurantWords = {"restaurant", "steak", "churras", "meat",   "food",
                                                               "dining",     "bar",   "cafe",    "grill",  "bbq",
                                                               "buffet",     "burger", "pizza"};
constexpr std::array<std::string_view, 3> kRestaurantNames = {"restaurant", "food", "dining"};
constexpr std::array<std::string_view, 5> kShopWords = {"grocery", "market", "supermarket", "mart", "store"};
constexpr std::array<std::string_view, 1> kGroceryNames = {"grocer"};

// An absent number gives empty text, which clears that form field.
std::string formNumber(const std::optional<double>& v) { return v ? numberText(*v) : std::string(); }

} // namespace

ReceiptAnswer readReceiptAnswer(const json& answer) {
    ReceiptAnswer read;
    if (!answer.is_object()) return read;
    bool withItems = false;
    const json* tx = transactionOf(answer, withItems);
    if (tx) {
        read.title = textField(*tx, "title");
        read.amount = numberField(*tx, "amount");
        read.date = textField(*tx, "date");
        read.time = textField(*tx, "time");
        const std::string type = textField(*tx, "type");
        // Any other type text leaves the type unset.
        if (type == "expense" || type == "income") read.type = ledger::entryTypeFromName(type);
        read.notes = textField(*tx, "notes");
        read.shipping = numberField(*tx, "shipping");
        read.tax = numberField(*tx, "tax");
        read.discount = numberField(*tx, "discount");
        read.category = textField(*tx, "category");
    }
    if (withItems)
        if (const auto it = answer.find("items"); it != answer.end() && it->is_array())
            for (const auto& item : *it)
                if (item.is_object()) read.items.push_back(item.get<ItemLine>());
    return read;
}

std::optional<std::string> matchReceiptCategory(const ReceiptAnswer& answer,
                                                const ledger::SharedList<ledger::Category>& categories,
                                                const LearnedCategory& learned) {
    const std::string text = ledger::toLowerCase(answer.category);
    if (!text.empty())
        for (const auto& c : categories) {
            const std::string name = ledger::toLowerCase(c.name);
            // Either text may hold the other: answer "food" matches category "Fast Food", answer
            // "groceries & home" matches "Groceries". The empty-name check keeps an unnamed
            // category from matching every answer.
            if (name.find(text) != std::string::npos || (!name.empty() && text.find(name) != std::string::npos))
                return c.id;
        }
    std::optional<std::string> found;
    // A title holding "chim" also counts as a restaurant; keyword guesses only look at categories
    // named for food or groceries.
    if (containsAny(text, kRestaurantWords) || ledger::toLowerCase(answer.title).find("chim") != std::string::npos)
        found = firstNamed(categories, kRestaurantNames);
    else if (containsAny(text, kShopWords))
        found = firstNamed(categories, kGroceryNames);
    if (found) return found;
    // The learned rule is asked only with a title and a rule function given.
    if (!answer.title.empty() && learned)
        if (auto rule = learned(answer.title)) return rule;
    // An answer without a type is treated as an expense for the last fallback.
    const auto type = answer.type.value_or(ledger::EntryType::Expense);
    for (const auto& c : categories)
        if (c.type == type) return c.id;
    return std::nullopt;
}

void fillEntryForm(entry::EntryForm& form, const ReceiptAnswer& answer, const ledger::StoreView& view,
                   const ledger::CalendarDate& today) {
    // Text fields are replaced only when the answer has them, but shipping, tax and discount are
    // always replaced, blank when absent.
    if (!answer.title.empty()) form.title = answer.title;
    if (answer.amount) form.amount = numberText(*answer.amount);
    if (!answer.date.empty()) form.date = normaliseDate(answer.date, today);
    if (!answer.time.empty()) form.time = answer.time;
    if (answer.type) form.type = std::string(ledger::entryTypeName(*answer.type));
    if (!answer.notes.empty()) form.notes = answer.notes;
    form.shipping = formNumber(answer.shipping);
    form.tax = formNumber(answer.tax);
    form.discount = formNumber(answer.discount);

    const auto learned = [&view](std::string_view title) { return view.getCategoryForTitle(title); };
    // With no match the form keeps its category.
    if (auto category = matchReceiptCategory(answer, view.categories(), learned)) form.categoryId = std::move(*category);

    auto items = mergeReceiptDiscounts(answer.items);
    // An empty merged list leaves the form's items as they were.
    if (!items.empty()) form.items = std::move(items);

    // Needs a date, amount and type; the raw answer date is compared, not the normalised form
    // date, and the single entry's flag is `front()`.
    form.possibleDuplicate =
        !answer.date.empty() && answer.amount && answer.type &&
        findLikelyDuplicates(view.transactions(), {{answer.date, *answer.amount, *answer.type}}).front();
}

} // namespace quavel::screens::receipts
