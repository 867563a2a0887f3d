#pragma once
// Makes the documents the offline reader is measured on: receipts drawn with
// Pango and photographed (leaning, noisy, slightly blurred JPEGs), and bank
// statements as PDFs with a text layer and as scanned pages. Each document
// comes with the truth it was drawn from. The same seed makes the same corpus.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quavel::server::offline::corpus {

struct TruthItem {
    std::string name;
    std::int64_t totalCents = 0;
};

struct ReceiptTruth {
    std::string store;
    std::string date; // yyyy-MM-dd
    std::string time; // HH:mm
    std::int64_t totalCents = 0;
    std::optional<std::int64_t> taxCents;
    std::optional<std::int64_t> shippingCents;
    std::optional<std::int64_t> discountCents;
    std::vector<TruthItem> items;
};

struct ReceiptPhoto {
    std::string jpeg;
    ReceiptTruth truth;
    std::string layout; // for the report
};

struct TruthRow {
    std::string date;
    std::string description;
    std::int64_t amountCents = 0;
    bool income = false;
};

struct StatementFile {
    std::string bytes;
    std::string mimeType;
    std::vector<TruthRow> rows;
    std::string layout;
};

ReceiptPhoto makeReceiptPhoto(std::mt19937& rng, int index);
// `pages` 1 to 3.
StatementFile makeStatementPdf(std::mt19937& rng, int index, int pages);
// One page, rendered at about 200 dpi, leaning a little, as a JPEG.
StatementFile makeScannedStatement(std::mt19937& rng, int index);
// A one-page PDF with nothing on it (no text layer, nothing to read).
std::string makeBlankPdf();

} // namespace quavel::server::offline::corpus
