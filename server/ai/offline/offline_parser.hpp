#pragma once
// The built-in offline reader: no AI, no outside service. Tesseract reads
// photos (and PDF pages without a text layer), Poppler reads a PDF's text,
// and plain rules find a receipt's store, date, time, totals and item lines
// and a statement's rows. It answers in the same JSON as the AI providers:
//
//   receipt:   {"transaction": {title, amount, date, time, type, notes,
//               shipping, tax, discount, category}, "items": [{name,
//               quantity, unit_price, total}]}
//   statement: {"transactions": [{date, description, amount, type, category}]}
//
// Slow (hundreds of milliseconds to seconds): call it off the main loop.
// Thread-safe: every call has its own OCR engine.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace quavel::server::offline {

// Thrown with a text fit for the user ("The photo holds no readable text.").
struct ReadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `mimeType`: "image/jpeg", "image/png", … or "application/pdf".
nlohmann::json parseReceipt(std::string_view fileBytes, std::string_view mimeType);
nlohmann::json parseStatement(std::string_view fileBytes, std::string_view mimeType);

} // namespace quavel::server::offline
