#pragma once
// Rules that turn a receipt's text lines into its store, date, time, totals
// and item lines. Pure functions over text, so every rule is testable without
// a photo; OCR slips in amounts and key words are forgiven here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server::offline {

struct ReceiptItem {
    std::string name;
    double quantity = 1;
    std::int64_t unitCents = 0;  // negative on a discount line
    std::int64_t totalCents = 0;
};

struct ReceiptReading {
    std::string store;    // "" when no line looks like a store name
    std::string date;     // "yyyy-MM-dd" or ""
    std::string time;     // "HH:mm" or ""
    std::optional<std::int64_t> totalCents;
    std::optional<std::int64_t> taxCents;
    std::optional<std::int64_t> shippingCents;
    std::optional<std::int64_t> discountCents; // a whole-receipt discount, positive
    std::string category; // a category name or ""
    std::vector<ReceiptItem> items;
};

ReceiptReading readReceipt(const std::vector<std::string>& lines);

} // namespace quavel::server::offline
