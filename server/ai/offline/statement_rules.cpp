/*
 * Reads bank or card statement lines into transaction rows in two passes. The first pass,
 * periodYears, looks for the statement period so rows printed without a year can be dated. The
 * second pass walks the lines in order. It remembers the latest line that reads as a column header
 * and treats every line that starts with a date as a candidate row. For each row it skips the date
 * words, gathers the amount words, builds the description from the words between, then picks the
 * transaction's amount and its direction. Horizontal word centres tie each amount to a header
 * column.
 */
#include "ai/offline/statement_rules.hpp"

#include "ai/offline/amounts.hpp"
#include "ai/offline/dates.hpp"
#include "ai/offline/keywords.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace quavel::server::offline {
namespace {

enum class Column { Debit, Credit, Amount, Balance };

struct ColumnAt {
    Column column;
    double centre;
};

struct Header {
    std::vector<ColumnAt> columns;
};

double centreOf(const Word& w) { return (w.left + w.right) / 2; }

// A line counts as a header only when one word names a date column and at least one names a money
// column. Each word takes the first kind it matches, in the order debit, credit, balance, amount,
// and keeps its centre for matching the amounts below it.
std::optional<Header> readHeader(const TextLine& line) {
    Header h;
    bool hasDate = false;
    for (const auto& w : line.words) {
        auto keys = keyWords(w.text);
        if (keys.empty()) continue;
        if (hasAnyPhrase(keys, {"DATE", "POSTED"})) hasDate = true;
        if (hasAnyPhrase(keys, {"DEBIT", "DEBITS", "WITHDRAWAL", "WITHDRAWALS", "CHARGES", "OUT"})) {
            h.columns.push_back({Column::Debit, centreOf(w)});
        } else if (hasAnyPhrase(keys, {"CREDIT", "CREDITS", "DEPOSIT", "DEPOSITS", "PAYMENTS", "IN"})) {
            h.columns.push_back({Column::Credit, centreOf(w)});
        } else if (hasAnyPhrase(keys, {"BALANCE"})) {
            h.columns.push_back({Column::Balance, centreOf(w)});
        } else if (hasAnyPhrase(keys, {"AMOUNT"})) {
            h.columns.push_back({Column::Amount, centreOf(w)});
        }
    }
    if (!hasDate || h.columns.empty()) return std::nullopt;
    return h;
}

// A zero year means none was found; endMonth is the month of the period's last date and bounds
// which months belong to endYear.
struct PeriodYears {
    int startYear = 0;
    int endYear = 0;
    int endMonth = 0;
};

// Every dated mention in a line, left to right.
std::vector<FoundDate> datesIn(const std::string& text) {
    std::vector<FoundDate> out;
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto d = findDate(std::string_view(text).substr(offset), YearRule::Required);
        if (!d) break;
        // findDate reports positions within the tail it was given, so they are shifted by offset
        // to count from the line's start. Scanning resumes at each match's end, so matches never
        // overlap, and the first miss ends the scan.
        d->begin += offset;
        d->end += offset;
        out.push_back(*d);
        offset = d->end;
    }
    return out;
}

// Rows printed without a year take it from the statement period ("… 2025");
// a period across the new year gives December rows the earlier year.
PeriodYears periodYears(const std::vector<TextLine>& lines) {
    PeriodYears p;
    std::vector<FoundDate> fallback;
    for (const auto& line : lines) {
        const std::string text = line.text();
        auto keys = keyWords(text);
        auto dates = datesIn(text);
        // The first line with a period word and a full date wins: its first date gives startYear,
        // its last gives endYear and endMonth. For example, period dates read as December 2024 and
        // January 2025 give 2024, 2025 and month 1.
        const bool periodLine =
            hasAnyPhrase(keys, {"PERIOD", "STATEMENT", "FROM", "THROUGH", "CLOSING DATE", "STATEMENT DATE"});
        if (periodLine && !dates.empty()) {
            p.startYear = dates.front().year;
            p.endYear = dates.back().year;
            p.endMonth = dates.back().month;
            return p;
        }
        if (periodLine) {
            // "Statement period 2025": a year alone.
            for (const auto& k : keys) {
                if (k.size() == 4 && (k.rfind("19", 0) == 0 || k.rfind("20", 0) == 0) &&
                    k.find_first_not_of("0123456789") == std::string::npos) {
                    p.startYear = p.endYear = std::stoi(k);
                    p.endMonth = 12;
                    return p;
                }
            }
        }
        if (dates.empty()) continue;
        // With no period line, the first dated line anywhere, even a transaction row, gives its
        // last date's year; with no dated line at all every field stays zero.
        if (fallback.empty()) fallback = dates;
    }
    if (!fallback.empty()) {
        p.startYear = p.endYear = fallback.back().year;
        p.endMonth = 12;
    }
    return p;
}

const std::vector<std::string_view> kNotRow{"OPENING BALANCE", "CLOSING BALANCE", "BALANCE FORWARD",
                                            "PREVIOUS BALANCE", "NEW BALANCE", "STARTING BALANCE",
                                            "ENDING BALANCE", "BEGINNING BALANCE", "BROUGHT FORWARD",
                                            "CARRIED FORWARD", "TOTAL", "TOTALS", "STATEMENT PERIOD"};
const std::vector<std::string_view> kIncomeWords{"PAYMENT", "DEPOSIT", "SALARY", "PAYROLL", "REFUND",
                                                 "TRANSFER IN", "TRANSFER FROM", "INTEREST PAID", "DIRECT DEP",
                                                 "REVERSAL", "CASHBACK", "DIVIDEND", "INCOMING"};
// With a minus sign, an amount counts as money in only when the description holds one of these
// phrases.
const std::vector<std::string_view> kCardPayment{"PAYMENT THANK YOU", "PAYMENT RECEIVED", "REFUND"};

struct AmountWord {
    Amount amount;
    double centre = 0;
};

// On a tie the earlier header column wins; the result is empty only when the header has no
// columns.
std::optional<Column> nearestColumn(const Header& header, double centre) {
    std::optional<Column> best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const auto& c : header.columns) {
        double d = std::abs(c.centre - centre);
        if (d < bestDistance) {
            bestDistance = d;
            best = c.column;
        }
    }
    return best;
}

} // namespace

std::vector<StatementRow> readStatement(const std::vector<TextLine>& lines, int fallbackYear) {
    const PeriodYears period = periodYears(lines);
    std::optional<Header> header;
    std::vector<StatementRow> rows;

    for (const auto& line : lines) {
        const std::string text = line.text();
        auto date = findDate(text, YearRule::Optional);
        if (!date || date->begin != 0) {
            // A line starting with a date is never tried as a header, and a later header replaces
            // the earlier one for the rows after it.
            if (auto h = readHeader(line)) header = h;
            continue;
        }

        // Word index just past the date (and a second, posting date right after it).
        std::size_t offset = 0;
        std::size_t first = 0;
        // Counts each word's length plus one space, exactly as TextLine::text joins words, until
        // offset reaches end. Example: in "03/14 COFFEE 4.50" a date ending at 5 stops after
        // "03/14" with offset 6 and first 1, so offset is where the next word starts in text.
        auto skipTo = [&](std::size_t end) {
            while (first < line.words.size() && offset < end) {
                offset += line.words[first].text.size() + 1;
                ++first;
            }
        };
        skipTo(date->end);
        if (first < line.words.size()) {
            std::string rest = text.substr(std::min(offset, text.size()));
            // A second date starting right at offset is a posting date; rest begins at offset, so
            // its end is added to offset.
            if (auto posted = findDate(rest, YearRule::Optional); posted && posted->begin == 0) skipTo(offset + posted->end);
        }

        std::vector<AmountWord> amounts;
        std::size_t firstAmount = line.words.size();
        for (std::size_t i = first; i < line.words.size(); ++i) {
            const std::string& w = line.words[i].text;
            if (auto a = parseAmount(w)) {
                // "12.00 CR": the mark as its own word.
                if (i + 1 < line.words.size()) {
                    auto next = keyWords(line.words[i + 1].text);
                    if (next.size() == 1 && next[0] == "CR") a->creditMark = true;
                    if (next.size() == 1 && next[0] == "DR") a->debitMark = true;
                }
                if (i > first && line.words[i - 1].text == "-") a->negative = true;
                if (i > first && line.words[i - 1].text == "+") a->creditMark = true;
                if (w.front() == '+') a->creditMark = true;
                amounts.push_back({*a, centreOf(line.words[i])});
                // The description stops at the first amount word, so a CR mark or a balance after
                // it never joins the description.
                firstAmount = std::min(firstAmount, i);
            }
        }
        if (amounts.empty()) continue;

        std::string description;
        for (std::size_t i = first; i < firstAmount; ++i) {
            if (isCurrencyMark(line.words[i].text) || line.words[i].text == "+") continue;
            if (!description.empty()) description += ' ';
            description += line.words[i].text;
        }
        auto keys = keyWords(description);
        if (keys.empty() || hasAnyPhrase(keys, kNotRow)) continue;

        // Which amount is the transaction's, and what its column says.
        const AmountWord* chosen = nullptr;
        std::optional<Column> column;
        if (header && !header->columns.empty()) {
            // With a header, the leftmost amount lying nearest a non-balance column is taken, and
            // that column later gives its direction.
            for (const auto& a : amounts) {
                auto c = nearestColumn(*header, a.centre);
                if (c && *c != Column::Balance) {
                    chosen = &a;
                    column = c;
                    break;
                }
            }
        }
        if (!chosen) {
            // A line that ends with two amounts: the amount, then the balance.
            chosen = amounts.size() >= 2 ? &amounts[amounts.size() - 2] : &amounts.front();
            column.reset();
        }
        const Amount& a = chosen->amount;
        // Dropping zero or non-positive cents keeps every row's amountCents above zero; the
        // direction is kept apart, in income.
        if (a.cents <= 0) continue;

        bool income;
        // Direction is decided in this order: a CR mark, a DR mark, a minus sign, the column, and
        // only then the description's words.
        if (a.creditMark) {
            income = true;
        } else if (a.debitMark) {
            income = false;
        } else if (a.negative) {
            income = hasAnyPhrase(keys, kCardPayment);
        } else if (column == Column::Credit) {
            income = true;
        } else if (column == Column::Debit) {
            income = false;
        } else {
            income = hasAnyPhrase(keys, kIncomeWords);
        }

        FoundDate d = *date;
        // Example: a period from December 2024 to January 2025 gives endYear 2025 and endMonth 1.
        // A yearless row in month 12 has 12 > 1 and takes 2024, while a January row keeps 2025.
        if (d.year == 0) {
            d.year = period.endYear;
            if (period.startYear != 0 && period.startYear != period.endYear && d.month > period.endMonth) {
                d.year = period.startYear;
            }
        }
        if (d.year == 0) d.year = fallbackYear;

        StatementRow row;
        row.date = d.iso();
        row.description = description;
        row.amountCents = a.cents;
        row.income = income;
        row.category = guessCategory(description);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace quavel::server::offline
