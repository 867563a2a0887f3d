/*
 * Entry points of the offline reader. The file's bytes become text lines through the PDF or
 * picture reader, go to the receipt or statement rules, and the result is rewritten as JSON with
 * amounts turned from whole cents into currency units. Unreadable types and files that yield no
 * lines raise ReadFailure before any rules run.
 */
#include "ai/offline/offline_parser.hpp"

#include "ai/offline/pdf_reader.hpp"
#include "ai/offline/picture_reader.hpp"
#include "ai/offline/receipt_rules.hpp"
#include "ai/offline/statement_rules.hpp"

#include <chrono>

namespace quavel::server::offline {
namespace {

bool isPdf(std::string_view bytes, std::string_view mimeType) {
    return mimeType == "application/pdf" || bytes.substr(0, 5) == "%PDF-";
}

std::vector<TextLine> readText(std::string_view bytes, std::string_view mimeType) {
    std::vector<TextLine> lines;
    // PDF is decided first, by type or by the "%PDF-" signature, so PDF bytes labelled "image/png"
    // still go to the PDF reader; an empty type is tried as a picture.
    if (isPdf(bytes, mimeType)) {
        lines = readPdfText(bytes);
    } else if (mimeType.substr(0, 6) == "image/" || mimeType.empty()) {
        lines = readPictureText(bytes);
    } else {
        throw ReadFailure("This file type cannot be read. Choose a PDF or a photo.");
    }
    // Either reader may return no lines. That case becomes a user-facing failure here, so the
    // rules never see empty input.
    if (lines.empty()) throw ReadFailure("No text could be read from this file.");
    return lines;
}

// Example: 1299 cents becomes 12.99.
double money(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

int thisYear() {
    // Today's calendar year, taken from the system clock in UTC, is handed to the statement rules
    // together with the lines.
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(days).year());
}

} // namespace

nlohmann::json parseReceipt(std::string_view fileBytes, std::string_view mimeType) {
    std::vector<std::string> texts;
    for (const auto& line : readText(fileBytes, mimeType)) texts.push_back(line.text());
    const ReceiptReading r = readReceipt(texts);

    nlohmann::json transaction{{"title", r.store}, {"date", r.date},  {"time", r.time},
                               {"type", "expense"}, {"notes", ""},    {"category", r.category}};
    // Figures the receipt does not show are left out, so the form stays empty
    // rather than showing a made-up zero.
    if (r.totalCents) transaction["amount"] = money(*r.totalCents);
    if (r.shippingCents) transaction["shipping"] = money(*r.shippingCents);
    if (r.taxCents) transaction["tax"] = money(*r.taxCents);
    if (r.discountCents) transaction["discount"] = money(*r.discountCents);

    // The array is always present, and it is empty when the rules found no items.
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : r.items) {
        items.push_back({{"name", item.name},
                         {"quantity", item.quantity},
                         {"unit_price", money(item.unitCents)},
                         {"total", money(item.totalCents)}});
    }
    return {{"transaction", std::move(transaction)}, {"items", std::move(items)}};
}

nlohmann::json parseStatement(std::string_view fileBytes, std::string_view mimeType) {
    const auto rows = readStatement(readText(fileBytes, mimeType), thisYear());
    nlohmann::json transactions = nlohmann::json::array();
    for (const auto& row : rows) {
        transactions.push_back({{"date", row.date},
                                {"description", row.description},
                                {"amount", money(row.amountCents)},
                                {"type", row.income ? "income" : "expense"},
                                {"category", row.category}});
    }
    return {{"transactions", std::move(transactions)}};
}

} // namespace quavel::server::offline
