/*
 * Reduces text to upper-case key words and tests whether a phrase stands among them, forgiving OCR
 * slips. keyWords splits and upper-cases the text. hasPhrase slides the phrase's own key words
 * over a line's words and compares each pair with wordMatches. guessCategory runs the same test
 * over a fixed rule table.
 */
#include "ai/offline/keywords.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quavel::server::offline {
namespace {

// Digits OCR puts in place of letters inside words.
char mendLetter(char c) {
    switch (c) {
    case '0': return 'O';
    case '1': return 'I';
    case '5': return 'S';
    case '8': return 'B';
    default: return c;
    }
}

std::string mendedWord(std::string_view w) {
    std::string out(w);
    // A word with no upper-case letter, such as a price or a code like "1234", is left as it is,
    // so a plain number never turns into letters.
    bool hasLetter = std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (hasLetter) {
        for (auto& c : out) c = mendLetter(c);
        for (auto& c : out) c = c == 'L' ? 'I' : c; // l and I are one shape to OCR
    }
    return out;
}

// The key gets the same L-to-I fold as the read word, so the key "TOTAL" (folded to "TOTAI") meets
// "T0TAL" (mended to "TOTAI").
std::string foldL(std::string_view w) {
    std::string out(w);
    for (auto& c : out) c = c == 'L' ? 'I' : c;
    return out;
}

// Accepts one substitution, insertion or deletion. After the common prefix, the rests must agree
// once one character is skipped in each word (same length) or in the longer one only. Example:
// "DISCOUMT" and "DISCOUNT" share "DISCOU", then "T" equals "T".
bool withinOneEdit(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (a.size() == b.size()) return a.substr(i + (i < a.size())) == b.substr(i + (i < b.size()));
    return a.substr(i) == b.substr(i + 1);
}

bool wordMatches(std::string_view word, std::string_view key) {
    if (word == key) return true;
    std::string w = mendedWord(word);
    std::string k = foldL(key);
    if (w == k) return true;
    // Short words are too alike ("TABLE", "CABLE") to forgive a slip in them.
    return key.size() >= 6 && withinOneEdit(w, k);
}

} // namespace

std::vector<std::string> keyWords(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    // Runs at each separator and at the end of the text; the empty check keeps doubled separators
    // from adding empty words.
    auto flush = [&] {
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            current += static_cast<char>(std::toupper(u));
        } else if (c == ' ' || c == '\t' || c == '-' || c == '/' || c == ':' || c == '#' || c == '*' || c == '(' ||
                   c == ')') {
            flush();
        }
        // Other marks ("'", ".", "&") join the letters around them.
    }
    flush();
    return out;
}

bool hasPhrase(const std::vector<std::string>& words, std::string_view phrase) {
    std::vector<std::string> parts = keyWords(phrase);
    if (parts.empty()) return false;
    // Tries every start where the whole phrase still fits; a line with fewer words than the phrase
    // never matches here.
    for (std::size_t start = 0; start + parts.size() <= words.size(); ++start) {
        bool all = true;
        for (std::size_t j = 0; j < parts.size() && all; ++j) all = wordMatches(words[start + j], parts[j]);
        if (all) return true;
    }
    // "SUBTOTAL" printed as one word for "SUB TOTAL", or the other way round.
    if (parts.size() > 1) {
        // Applies only to phrases of several words: their parts are joined ("SUB TOTAL" becomes
        // "SUBTOTAL") and compared with each single word, with the same forgiveness.
        std::string glued;
        for (const auto& p : parts) glued += p;
        for (const auto& w : words) {
            if (wordMatches(w, glued)) return true;
        }
    }
    return false;
}

bool hasAnyPhrase(const std::vector<std::string>& words, const std::vector<std::string_view>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(), [&](std::string_view p) { return hasPhrase(words, p); });
}

std::string guessCategory(std::string_view text) {
    static const std::vector<std::pair<const char*, std::vector<std::string_view>>> kRules{
        {"Groceries", {"GROCERY", "GROCERIES", "MARKET", "SUPERMARKET", "FOODS", "FRESH", "GROCER", "PRODUCE"}},
        {"Restaurants",
         {"RESTAURANT", "GRILL", "CAFE", "COFFEE", "PIZZA", "PIZZERIA", "BISTRO", "DINER", "BURGER", "KITCHEN",
          "TAVERN", "STEAKHOUSE", "SUSHI", "TAQUERIA", "BAKERY", "EATERY", "BBQ"}},
        {"Transport",
         {"FUEL", "GAS STATION", "PETROL", "GASOLINE", "UBER", "TAXI", "PARKING", "TRANSIT", "RAILWAY", "AIRLINES"}},
        {"Entertainment", {"CINEMA", "THEATER", "THEATRE", "NETFLIX", "SPOTIFY"}},
        {"Bills", {"ELECTRIC", "UTILITY", "UTILITIES", "WATER BILL", "INTERNET", "MOBILE", "INSURANCE", "RENT"}},
        {"Salary", {"SALARY", "PAYROLL"}},
    };
    const auto words = keyWords(text);
    // Rules are tried in table order and the first match wins, so a name holding both "MARKET" and
    // "GRILL" is Groceries.
    for (const auto& [category, phrases] : kRules) {
        if (hasAnyPhrase(words, phrases)) return category;
    }
    return "";
}

} // namespace quavel::server::offline
