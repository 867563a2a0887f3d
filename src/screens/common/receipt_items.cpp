/*
 * Recognises discount lines among receipt items and folds each one into the article before it. The
 * entry path reads ItemLine with optional numbers from JSON and tests each line with
 * isReceiptDiscount: a negative price or total, a leading discount word, a discount phrase, or a
 * coupon code with a hint. mergeReceiptDiscounts then lowers the last kept line. The stored path
 * turns rows into CleanReceiptItem with defaults filled in, uses the older word list, folds
 * through foldStoredDiscount and drops lines with no positive price or total. Both paths round
 * folded values with roundToCents and keep totals at or above zero.
 */
#include "screens/common/receipt_items.hpp"

#include "ledger/store/text.hpp"
#include "screens/common/money.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace quavel::screens {

namespace {

// The underscore counts as a word character, so "coupon_x" holds no whole-word "coupon".
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `word` at `at` of `text`, not glued to a letter or digit on either side.
bool wholeWordAt(std::string_view text, std::size_t at, std::string_view word) {
    if (text.compare(at, word.size(), word) != 0) return false;
    // A match needs a non-word character or a text end on both sides: "discounts" does not match
    // "discount", but "big store coupon!" matches "store coupon".
    const bool before = at == 0 || !isWordChar(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool after = end >= text.size() || !isWordChar(text[end]);
    return before && after;
}

bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && wholeWordAt(text, 0, word);
}

bool containsWord(std::string_view text, std::string_view word) {
    // Every occurrence is tried, not only the first, so in "couponx coupon" the second, whole
    // "coupon" is still found.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        if (wholeWordAt(text, at, word)) return true;
    return false;
}

template <std::size_t N>
bool anyOf(const std::array<std::string_view, N>& words, auto test) {
    return std::any_of(words.begin(), words.end(), test);
}

// At least `minDigits` digits, optional blanks, "/", optional blanks; the
// position after them, none when the text does not begin so.
std::optional<std::size_t> afterCodeSlash(std::string_view s, std::size_t minDigits) {
    std::size_t i = 0;
    while (i < s.size() && isDigit(s[i])) ++i;
    // Worked: "12345 / 2" passes with the position of '2'; with minDigits 5, "123 / 2" fails at
    // this test.
    if (i < minDigits) return std::nullopt;
    while (i < s.size() && isSpaceOrTab(s[i])) ++i;
    if (i >= s.size() || s[i] != '/') return std::nullopt;
    ++i;
    while (i < s.size() && isSpaceOrTab(s[i])) ++i;
    return i;
}

// "12345 / 2": a coupon code as receipts print it.
bool beginsWithCouponCode(std::string_view name) {
    const auto at = afterCodeSlash(name, 5);
    // A digit must follow the slash: "12345 / 2 coupon" is a code, but "12345 / coupon" and a bare
    // "12345 /" are not.
    return at && *at < name.size() && isDigit(name[*at]);
}

bool below0(const std::optional<double>& v) { return v && *v < 0; }

// The merge's discount words.
constexpr std::array<std::string_view, 10> kLeadingDiscountWords = {
    "discount",       "coupon",          "mfr coupon",    "store coupon", "instant saving",
    "instant savings", "member saving", "member savings", "rebate",       "markdown"};
constexpr std::array<std::string_view, 4> kDiscountPhrases = {"instant saving", "instant savings", "mfr coupon",
                                                              "store coupon"};
// The hints are matched as substrings, not whole words, so "disc" also matches "disc." and
// "discount".
constexpr std::array<std::string_view, 3> kCouponCodeHints = {"coupon", "saving", "disc"};

// The detail view's own, older list.
constexpr std::array<std::string_view, 7> kStoredLeadingWords = {"discount", "coupon",  "instant saving", "saving",
                                                                 "savings",  "rebate", "markdown"};
constexpr std::array<std::string_view, 4> kStoredWholeWords = {"discount", "coupon", "savings", "rebate"};

double orZero(const std::optional<double>& v) { return v.value_or(0); }

// The stored-row test's two name forms, on the lower-cased name: a leading
// digits "/" digits (or "/" digits), and a discount word.
bool beginsWithStoredCode(std::string_view name) {
    const auto afterDigits = afterCodeSlash(name, 1);
    // One digit before the slash is enough here, so "12/24 eggs" passes; a leading "/5" is handled
    // on the next line.
    if (afterDigits && *afterDigits < name.size() && isDigit(name[*afterDigits])) return true;
    return name.size() >= 2 && name[0] == '/' && isDigit(name[1]);
}

bool hasStoredDiscountWord(std::string_view name) {
    // The leading words use plain starts_with, looser than the entry path's whole-word test:
    // "discounted" matches "discount".
    if (anyOf(kStoredLeadingWords, [&](std::string_view w) { return name.starts_with(w); })) return true;
    return anyOf(kStoredWholeWords, [&](std::string_view w) { return containsWord(name, w); });
}

} // namespace

void to_json(nlohmann::json& j, const ItemLine& item) {
    // An absent number is written as JSON null, which from_json reads back as none.
    auto number = [](const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
    j = {{"name", item.name}, {"quantity", number(item.quantity)}, {"unit_price", number(item.unitPrice)},
         {"total", number(item.total)}};
}

void from_json(const nlohmann::json& j, ItemLine& item) {
    // A number, or none: null, a missing field, or text that is no finite number.
    auto number = [&](const char* key) -> std::optional<double> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        const double v = it->get<double>();
        // A non-finite number is read as none, the same as a missing field.
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    };
    // Resets the item first, so a missing or non-string name leaves an empty name rather than the
    // previous one.
    item = ItemLine{};
    if (const auto it = j.find("name"); it != j.end() && it->is_string()) item.name = it->get<std::string>();
    item.quantity = number("quantity");
    item.unitPrice = number("unit_price");
    item.total = number("total");
}

double lineTotal(const ItemLine& item) {
    if (item.total) return *item.total;
    // Worked: unit price 2.5 with no quantity gives 2.5; with no unit price, the total is 0.
    return orZero(item.unitPrice) * item.quantity.value_or(1);
}

bool isDiscountLine(const ItemLine& item) { return lineTotal(item) < 0; }

bool isReceiptDiscount(const ItemLine& item) {
    // The sign is checked before the name, so any line with a negative unit price or total is a
    // discount whatever it says.
    if (below0(item.unitPrice) || below0(item.total)) return true;
    // The name is trimmed and lower-cased before the word tests, so "  Store Coupon" matches
    // "store coupon".
    const std::string name = lowered(ledger::trimWhitespace(item.name));
    if (anyOf(kLeadingDiscountWords, [&](std::string_view w) { return startsWithWord(name, w); })) return true;
    if (anyOf(kDiscountPhrases, [&](std::string_view w) { return containsWord(name, w); })) return true;
    return beginsWithCouponCode(name) &&
           anyOf(kCouponCodeHints, [&](std::string_view w) { return name.find(w) != std::string::npos; });
}

std::vector<ItemLine> mergeReceiptDiscounts(const std::vector<ItemLine>& items) {
    std::vector<ItemLine> merged;
    merged.reserve(items.size());
    for (const ItemLine& item : items) {
        const double value = std::fabs(item.total ? *item.total : orZero(item.unitPrice));
        // The value is absolute, so -1.50 and 1.50 lower the article alike. A discount worth 0, or
        // one with nothing before it, stays as a line of its own.
        if (!isReceiptDiscount(item) || value <= 0 || merged.empty()) {
            merged.push_back(item);
            continue;
        }
        ItemLine& article = merged.back();
        // A quantity that is absent or 0 counts as 1, so the division for the unit price never
        // divides by zero.
        const double q = article.quantity && *article.quantity != 0 ? *article.quantity : 1;
        const double before = article.total ? *article.total : orZero(article.unitPrice) * q;
        // Worked: an article total of 3.00 with quantity 2 and a coupon of 1.50 becomes 1.50, with
        // unit price 0.75; a coupon of 5.00 leaves 0. The discount line itself is not kept, and
        // several discounts in a row all lower the same article.
        article.total = std::max(0.0, roundToCents(before - value));
        article.unitPrice = roundToCents(*article.total / q);
    }
    return merged;
}

bool isStoredDiscount(std::string_view rawName, double unitPrice, double total) {
    if (unitPrice < 0 || total < 0) return true;
    const std::string name = lowered(rawName);
    return beginsWithStoredCode(name) || hasStoredDiscountWord(name);
}

bool isStoredDiscountToDelete(std::string_view rawName, double unitPrice, double total) {
    if (unitPrice < 0 || total < 0) return true;
    // The code form alone is left out: a product name may begin that way.
    return hasStoredDiscountWord(lowered(rawName));
}

void foldStoredDiscount(CleanReceiptItem& article, const CleanReceiptItem& discount) {
    // A total of exactly 0 counts as absent here, and the unit price is used instead.
    const double value = std::fabs(discount.total != 0 ? discount.total : discount.unitPrice);
    const double before = article.total != 0 ? article.total : article.unitPrice;
    article.total = std::max(0.0, roundToCents(before - value));
    article.unitPrice = roundToCents(article.total / (article.quantity != 0 ? article.quantity : 1));
}

std::vector<CleanReceiptItem> cleanStoredReceiptItems(const std::vector<StoredReceiptItem>& rows) {
    std::vector<CleanReceiptItem> kept;
    for (const StoredReceiptItem& row : rows) {
        CleanReceiptItem item;
        item.name = std::string(ledger::trimWhitespace(row.name));
        item.unitPrice = orZero(row.unitPrice);
        item.quantity = row.quantity.value_or(1);
        // An absent unit price becomes 0 and an absent quantity 1; only a missing total is worked
        // out as unit price × quantity.
        item.total = row.totalPrice ? *row.totalPrice : item.unitPrice * item.quantity;
        if (isStoredDiscount(item.name, item.unitPrice, item.total)) {
            // A discount lowers the article above it; one that has none is dropped.
            if (!kept.empty() && kept.back().unitPrice > 0) foldStoredDiscount(kept.back(), item);
            continue;
        }
        // A non-discount row with neither a positive unit price nor a positive total is dropped.
        if (item.unitPrice <= 0 && item.total <= 0) continue;
        kept.push_back(std::move(item));
    }
    return kept;
}

} // namespace quavel::screens
