#pragma once
// Products: the price records grouped by their trimmed, lower-cased name,
// built once per load; the list's search and sorts run over the products.
#include "screens/prices/price_records.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quavel::screens::prices {

struct PriceProduct {
    std::string key;  // the trimmed, lower-cased name
    std::string name; // as the newest record writes it
    std::vector<std::size_t> records; // positions in the book's records, newest first
    std::vector<std::size_t> points;  // the same records oldest first
    std::vector<std::string> stores;  // distinct, in the order met
    std::vector<std::string> loweredStores;
    double min = 0;
    double max = 0;
    double latest = 0;
    std::optional<double> previous;
    double first = 0;
    // (latest − first) ÷ first × 100 with a first price above zero and two
    // points or more.
    std::optional<double> fluctuation;
};

// The records of one load and their products, in order of first appearance
// in the records (newest first).
struct PriceBook {
    std::vector<PriceRecord> records;
    std::vector<PriceProduct> products;
    std::unordered_map<std::string, std::size_t> byKey;
    std::size_t storeCount = 0; // distinct store names over all records

    const PriceProduct* find(std::string_view key) const;
};

// `records` newest first, as loadPriceRecords gives them.
PriceBook buildPriceBook(std::vector<PriceRecord> records);

enum class PriceSort { Scans, Change, Recent, Name };
// "scans", "change", "recent", "name"; std::invalid_argument for anything else.
PriceSort priceSortFromName(std::string_view name);
std::string_view priceSortName(PriceSort sort);

// The products whose name or a store contains `search` (trimmed, ignoring
// case; empty lists all), sorted by `sort`, equal keys in order of first
// appearance.
std::vector<const PriceProduct*> listProducts(const PriceBook& book, std::string_view search, PriceSort sort);

} // namespace quavel::screens::prices
