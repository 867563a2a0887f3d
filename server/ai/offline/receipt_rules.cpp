/*
 * Reads a receipt from its text lines in fixed stages. Each line is split into words, classified
 * by its key words and given the amount at its end. Unclassified lines with an amount then become
 * item or quantity-only lines. The first item and the start of the totals block are located, and
 * one top-to-bottom pass fills ReceiptReading, carrying a pending quantity forward to the next
 * item. Missing totals are derived afterwards, and the store, date, time and category come from
 * the same lines.
 */
#include "ai/offline/receipt_rules.hpp"

#include "ai/offline/amounts.hpp"
#include "ai/offline/dates.hpp"
#include "ai/offline/keywords.hpp"
#include "ai/offline/text_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

namespace quavel::server::offline {
namespace {

enum class Kind { Other, Item, QuantityOnly, Subtotal, Tax, Shipping, Discount, Total, Payment, Ignored };

struct Line {
    std::string text;
    std::vector<std::string> words;    // amounts rejoined
    std::vector<std::string> keys;     // key words
    std::optional<Amount> amount;      // the amount at the line's end
    std::size_t amountWord = 0;        // its index in `words`
    Kind kind = Kind::Other;
};

// Checked before every other list, so "TOTAL SAVINGS 3.00" is neither a total nor a discount.
const std::vector<std::string_view> kSavingsSummary{"YOU SAVED", "TOTAL SAVINGS", "YOUR SAVINGS", "SAVINGS TODAY",
                                                    "TOTAL DISCOUNTS", "TOTAL DISCOUNT"};
const std::vector<std::string_view> kSubtotal{"SUBTOTAL", "SUB TOTAL", "NET TOTAL", "BEFORE TAX"};
const std::vector<std::string_view> kTax{"TAX", "VAT", "GST", "HST", "PST", "SALES TAX", "TAXES"};
const std::vector<std::string_view> kShipping{"SHIPPING", "DELIVERY", "FREIGHT", "POSTAGE"};
const std::vector<std::string_view> kDiscount{"DISCOUNT", "SAVINGS", "COUPON", "PROMO", "MARKDOWN", "REWARD"};
const std::vector<std::string_view> kTotal{"TOTAL", "AMOUNT DUE", "BALANCE DUE", "TOTAL DUE", "GRAND TOTAL"};
const std::vector<std::string_view> kNotTotal{"ITEMS", "ITEM COUNT", "QTY", "ITEMS SOLD", "NUMBER OF"};
const std::vector<std::string_view> kPayment{"CASH", "CHANGE", "VISA", "MASTERCARD", "AMEX", "DEBIT", "CREDIT",
                                             "CARD", "TENDER", "TENDERED", "PAID", "PAYMENT", "AUTH", "APPROVAL",
                                             "APPROVED", "TIP", "GRATUITY", "BALANCE", "POINTS"};
const std::vector<std::string_view> kNotStore{"RECEIPT", "WELCOME", "THANK", "INVOICE", "TEL", "PHONE", "FAX",
                                              "WWW", "COM", "CASHIER", "REGISTER", "ORDER", "TABLE", "SERVER",
                                              "STORE NO", "DATE", "TIME", "COPY", "CUSTOMER", "MERCHANT"};
const std::vector<std::string_view> kStreet{"ST", "STREET", "AVE", "AVENUE", "RD", "ROAD", "BLVD", "DR", "DRIVE",
                                            "LN", "LANE", "WAY", "HWY", "HIGHWAY", "SUITE", "STE", "PLAZA", "PKWY"};

int countLetters(std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
}
int countDigits(std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

// Kinds whose line is expected to carry an amount; only for these may findLineAmount mend a lost
// decimal point.
bool hasKeywordAmount(Kind k) {
    return k == Kind::Subtotal || k == Kind::Tax || k == Kind::Shipping || k == Kind::Discount || k == Kind::Total;
}

// Order settles overlaps. "TOTAL TAX" is Tax and "NET TOTAL" is Subtotal because those lists come
// before kTotal, and "BALANCE DUE" is Total before "BALANCE" can make it Payment. A total with a
// count word, as in "TOTAL ITEMS 5", is Ignored.
Kind keywordKind(const std::vector<std::string>& keys) {
    if (hasAnyPhrase(keys, kSavingsSummary)) return Kind::Ignored;
    if (hasAnyPhrase(keys, kSubtotal)) return Kind::Subtotal;
    if (hasAnyPhrase(keys, kTax)) return Kind::Tax;
    if (hasAnyPhrase(keys, kShipping)) return Kind::Shipping;
    if (hasAnyPhrase(keys, kDiscount)) return Kind::Discount;
    if (hasAnyPhrase(keys, kTotal)) return hasAnyPhrase(keys, kNotTotal) ? Kind::Ignored : Kind::Total;
    if (hasAnyPhrase(keys, kPayment)) return Kind::Payment;
    return Kind::Other;
}

// The amount that ends the line: the last amount word, followed by at most
// one short flag ("A", "T", "*", "N").
void findLineAmount(Line& line, bool keywordLine) {
    const auto& w = line.words;
    // Example: "MILK 3.49 A" fails on "A", then reads "3.49" one word back. The second look
    // happens only when the last word has at most two characters.
    for (std::size_t back = 0; back < std::min<std::size_t>(2, w.size()); ++back) {
        std::size_t i = w.size() - 1 - back;
        if (back == 1 && w.back().size() > 2) break;
        if (auto a = parseAmount(w[i])) {
            line.amount = a;
            line.amountWord = i;
            return;
        }
        // A lost decimal point ("TOTAL 1234") is mended where an amount must stand.
        if (keywordLine && back == 0 && w.size() > 1) {
            if (auto a = parseAmountWithoutPoint(w[i])) {
                line.amount = a;
                line.amountWord = i;
                return;
            }
        }
    }
}

std::string cleanName(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        std::string_view w = words[i];
        // Leading item codes (5+ digits) are not part of the name, nor is a
        // lone mark or lower-case letter read from a speck at the paper's edge.
        if (out.empty() && w.size() >= 5 && countDigits(w) == static_cast<int>(w.size())) continue;
        if (out.empty() && i + 1 < to && w.size() == 1 && !std::isupper(static_cast<unsigned char>(w[0]))) continue;
        if (isCurrencyMark(w)) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    // "1in", "1GAL", "12oz" in a name: a 1 read as l or I before a unit.
    static const std::regex unitWithOne("(^| )[lI](in|oz|lb|pk|ct|kg|gal|GAL|OZ|LB|PK|CT|KG|L)( |$)");
    // In "$011$2$3", "$01" is group 1 in its two-digit form, followed by a literal "1"; written as
    // "$11" it would name group 11. Example: "MILK lGAL" becomes "MILK 1GAL".
    out = std::regex_replace(out, unitWithOne, "$011$2$3");
    // Trailing marks are dropped except ")", "%" and "&", so "SIZE (L)" and "50%" keep their ends;
    // leading non-alphanumerics are dropped too.
    auto junk = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != ')' && c != '%' && c != '&'; };
    while (!out.empty() && junk(out.back())) out.pop_back();
    std::size_t start = 0;
    while (start < out.size() && !std::isalnum(static_cast<unsigned char>(out[start]))) ++start;
    return out.substr(start);
}

struct Quantity {
    double count = 1;
    std::int64_t unitCents = 0;
    std::size_t firstWord = 0; // where the quantity starts in the line's words
};

// "2 x 3.49", "2 @ 3.49", "2x 3.49", "2x3.49", "1.25 lb @ 2.99" up to the
// line's price word (`end`), which may itself be the unit price.
std::optional<Quantity> findQuantity(const std::vector<std::string>& words, std::size_t end) {
    static const std::regex glued("^(\\d{1,3}(?:\\.\\d{1,3})?)[xX@*](.+)$");
    static const std::regex count("^(\\d{1,3}(?:\\.\\d{1,3})?)([xX]?)$");
    auto isMark = [](const std::string& w) { return w == "x" || w == "X" || w == "@" || w == "*"; };
    auto isWeight = [](const std::string& w) { return w == "lb" || w == "LB" || w == "kg" || w == "KG"; };
    // The search never goes past the price word. Callers pass only lines that have words, so
    // size() - 1 cannot wrap.
    const std::size_t last = std::min(end, words.size() - 1);
    for (std::size_t i = 0; i <= last; ++i) {
        std::smatch m;
        // Example: "2x3.49" gives count 2 and a unit of 349 from a single word; if the rest after
        // the mark does not parse, the word is skipped.
        if (std::regex_match(words[i], m, glued)) {
            if (auto unit = parseAmount(m[2].str())) return Quantity{std::stod(m[1]), unit->cents, i};
            continue;
        }
        // A count needs an "x" of its own or a following mark word: "2 @ 3.49" and "2x 3.49" fit
        // the pattern, "2 3.49" does not. A weight unit may stand between, as in "1.25 lb @ 2.99".
        // The first match from the left wins.
        if (!std::regex_match(words[i], m, count)) continue;
        std::size_t next = i + 1;
        if (next <= last && isWeight(words[next])) ++next;
        if (m[2].length() == 0) {
            if (next > last || !isMark(words[next])) continue;
            ++next;
        }
        if (next > last) continue;
        if (auto unit = parseAmount(words[next])) return Quantity{std::stod(m[1]), unit->cents, i};
    }
    return std::nullopt;
}

bool fitsQuantity(const ReceiptItem& item, const Quantity& q) {
    // One cent of slack for rounding: 2 × 3.49 = 698 fits totals from 6.97 to 6.99.
    return std::llabs(item.totalCents - std::llround(q.count * static_cast<double>(q.unitCents))) <= 1;
}

bool looksLikeAddressOrPhone(const Line& line) {
    int digits = countDigits(line.text);
    // Seven digits anywhere in the line, as in most phone numbers, are enough.
    if (digits >= 7) return true;
    bool startsWithNumber = !line.words.empty() && std::isdigit(static_cast<unsigned char>(line.words[0][0]));
    if (startsWithNumber && hasAnyPhrase(line.keys, kStreet)) return true;
    // "SPRINGFIELD, IL 62704"
    static const std::regex cityLine(",?\\s[A-Z]{2}\\s+\\d{5}(-\\d{4})?\\s*$");
    return std::regex_search(line.text, cityLine);
}

std::string storeName(const std::vector<Line>& lines, std::size_t firstItem) {
    // Candidates are only the first six lines, and only those above the first item.
    std::size_t limit = std::min<std::size_t>({lines.size(), firstItem, 6});
    for (std::size_t i = 0; i < limit; ++i) {
        const Line& line = lines[i];
        int letters = countLetters(line.text);
        int visible = static_cast<int>(std::count_if(line.text.begin(), line.text.end(), [](char c) { return c != ' '; }));
        // Letters must make up at least 60% of the non-blank characters. "7-ELEVEN" has 6 of 8 and
        // passes; "#0042 MAIN" has 4 of 9 and is skipped.
        if (letters < 3 || letters * 10 < visible * 6) continue;
        if (line.amount || looksLikeAddressOrPhone(line)) continue;
        if (hasAnyPhrase(line.keys, kNotStore)) continue;
        if (findDate(line.text, YearRule::Required) || !findTime(line.text).empty()) continue;
        return cleanName(line.words, 0, line.words.size());
    }
    return "";
}

std::string categoryFor(const std::string& store, const std::vector<Line>& lines) {
    std::string category = guessCategory(store);
    if (!category.empty()) return category;
    for (const auto& line : lines) {
        // Used only when the store name gives no category. The first line with a dining or fuel
        // cue decides, and dining is tested first on each line.
        if (hasAnyPhrase(line.keys, {"TABLE", "SERVER", "GUESTS", "GRATUITY", "TIP"})) return "Restaurants";
        if (hasAnyPhrase(line.keys, {"PUMP", "GALLONS", "UNLEADED", "DIESEL", "LITRES", "LITERS"})) return "Transport";
    }
    return "";
}

} // namespace

ReceiptReading readReceipt(const std::vector<std::string>& rawLines) {
    std::vector<Line> lines;
    for (const auto& raw : rawLines) {
        Line line;
        line.words = joinSplitAmounts(splitWords(raw));
        // Lines without words are dropped entirely, so every index below counts only the kept
        // lines.
        if (line.words.empty()) continue;
        line.text = raw;
        line.keys = keyWords(raw);
        line.kind = keywordKind(line.keys);
        findLineAmount(line, hasKeywordAmount(line.kind));
        lines.push_back(std::move(line));
    }

    // Item lines: an amount at the end and a name before it; or a quantity alone.
    for (auto& line : lines) {
        // Keyword lines keep their kind; only unclassified lines with an amount can become items.
        if (line.kind != Kind::Other || !line.amount) continue;
        std::string name = cleanName(line.words, 0, line.amountWord);
        auto q = findQuantity(line.words, line.amountWord);
        // Example: in "COKE 2 @ 1.00 2.00" the name is only "COKE", cut before the quantity.
        if (q && q->firstWord < line.amountWord) name = cleanName(line.words, 0, q->firstWord);
        // A name needs two letters. Without them, a quantity alone makes the line QuantityOnly,
        // and any other line stays Other and is never counted.
        if (countLetters(name) >= 2) {
            line.kind = Kind::Item;
        } else if (q) {
            line.kind = Kind::QuantityOnly;
        }
    }

    // The totals block starts at the first subtotal, tax or total after the items.
    std::size_t firstItem = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A discount line with an amount also counts as the start of the items.
        if (lines[i].kind == Kind::Item || (lines[i].kind == Kind::Discount && lines[i].amount)) {
            firstItem = i;
            break;
        }
    }
    std::size_t totalsStart = lines.size();
    // With no item found, the search starts at the top. Shipping and discount lines never open the
    // totals block.
    for (std::size_t i = firstItem == lines.size() ? 0 : firstItem; i < lines.size(); ++i) {
        Kind k = lines[i].kind;
        if ((k == Kind::Subtotal || k == Kind::Tax || k == Kind::Total) && lines[i].amount) {
            totalsStart = i;
            break;
        }
    }

    ReceiptReading r;
    std::optional<std::int64_t> subtotal;
    std::optional<Quantity> pendingQuantity;
    // Sums repeated lines: tax lines of 0.40 and 0.25 give 65 cents.
    auto add = [](std::optional<std::int64_t>& field, std::int64_t cents) { field = field.value_or(0) + cents; };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (!line.amount) continue;
        const std::int64_t cents = line.amount->cents;
        const bool inTotals = i >= totalsStart;
        switch (line.kind) {
        case Kind::Item: {
            // Lines that look like items are dropped once the totals block has begun.
            if (inTotals) break;
            ReceiptItem item;
            item.totalCents = line.amount->signedCents();
            item.unitCents = item.totalCents;
            item.name = cleanName(line.words, 0, line.amountWord);
            if (auto q = findQuantity(line.words, line.amountWord)) {
                item.quantity = q->count;
                item.name = cleanName(line.words, 0, q->firstWord);
                // "2 @ 3.49" with no total after it: the amount read is the unit price.
                if (line.amount->cents == q->unitCents && q->count != 1 &&
                    line.amountWord == q->firstWord + 2) {
                    // Example: in "BANANA 3 @ 0.25" the count is word 1 and the price word 3, so
                    // the total becomes llround(3 × 25) = 75 cents.
                    item.totalCents = static_cast<std::int64_t>(std::llround(q->count * static_cast<double>(q->unitCents)));
                }
                item.unitCents = q->unitCents;
            } else if (pendingQuantity && fitsQuantity(item, *pendingQuantity)) {
                item.quantity = pendingQuantity->count;
                item.unitCents = pendingQuantity->unitCents;
            }
            // A pending quantity is dropped after the next item, whether or not it fitted.
            pendingQuantity.reset();
            r.items.push_back(std::move(item));
            break;
        }
        case Kind::QuantityOnly: {
            if (inTotals) break;
            // "2 @ 3.49" under its item line, or above the one it belongs to.
            auto q = findQuantity(line.words, line.amountWord);
            if (!q) break;
            // Example: "MILK 6.98" followed by "2 @ 3.49" sets that item to quantity 2 and a unit
            // of 349. If it does not fit, or the item already has a quantity, the quantity waits
            // for the next item instead.
            if (!r.items.empty() && r.items.back().quantity == 1 && fitsQuantity(r.items.back(), *q)) {
                r.items.back().quantity = q->count;
                r.items.back().unitCents = q->unitCents;
            } else {
                pendingQuantity = q;
            }
            break;
        }
        case Kind::Discount:
            // Discounts inside the totals block are summed and later subtracted from a subtotal.
            // Above the block, each becomes a negative item of quantity 1, named from its line.
            if (inTotals) {
                add(r.discountCents, cents);
            } else {
                std::size_t end = line.amountWord;
                r.items.push_back(ReceiptItem{cleanName(line.words, 0, end), 1, -cents, -cents});
            }
            break;
        case Kind::Subtotal:
            // Only the first subtotal counts.
            if (!subtotal) subtotal = cents;
            break;
        case Kind::Tax:
            // Tax and shipping are summed wherever they stand, including lines above the totals
            // block.
            add(r.taxCents, cents);
            break;
        case Kind::Shipping:
            add(r.shippingCents, cents);
            break;
        case Kind::Total:
            // The first positive total wins; later totals and zero totals are ignored.
            if (!r.totalCents && cents > 0) r.totalCents = cents;
            break;
        default:
            break;
        }
    }

    if (!r.totalCents && subtotal) {
        // Example: subtotal 10.00, tax 0.80, no shipping and discounts of 1.00 give 980 cents.
        r.totalCents = *subtotal + r.taxCents.value_or(0) + r.shippingCents.value_or(0) - r.discountCents.value_or(0);
    }
    if (!r.totalCents) {
        // No total printed (or none read): the largest amount in the last third.
        std::int64_t best = 0;
        // The search starts at two thirds of the line count, e.g. index 6 of 9 lines. Payment and
        // Ignored lines are skipped, so a tendered "CASH 20.00" or a savings summary is never
        // taken for the total.
        for (std::size_t i = lines.size() * 2 / 3; i < lines.size(); ++i) {
            if (lines[i].amount && lines[i].kind != Kind::Payment && lines[i].kind != Kind::Ignored) {
                best = std::max(best, lines[i].amount->cents);
            }
        }
        if (best > 0) r.totalCents = best;
    }

    // The store is searched only before firstItem, found above.
    r.store = storeName(lines, firstItem);
    for (const auto& line : lines) {
        // The first line holding a date with a year gives the date, and the first clock time gives
        // the time; each is found on its own.
        if (r.date.empty()) {
            if (auto d = findDate(line.text, YearRule::Required)) r.date = d->iso();
        }
        if (r.time.empty()) r.time = findTime(line.text);
    }
    r.category = categoryFor(r.store, lines);
    return r;
}

} // namespace quavel::server::offline
