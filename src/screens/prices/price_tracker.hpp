#pragma once
// The price tracker as the page asks for it: a load reads (and folds) the
// records and keeps them, with their products, under a new tracker id; the
// list and a product's detail are answered from the last load. Only the last
// load is kept: an older id is stale.
#include "screens/prices/price_cards.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::platform {
class Logger;
}
namespace quavel::ledger {
class LedgerDatabase;
class SaveRequester;
} // namespace quavel::ledger

namespace quavel::screens::prices {

struct TrackerFigures {
    std::size_t products = 0;
    std::size_t stores = 0;
    std::size_t records = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TrackerFigures, products, stores, records)

struct SortChoice {
    std::string key;
    std::string label;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SortChoice, key, label)
// "Sort: Most Scans", "Sort: Biggest Fluctuation", "Sort: Most Recent", "Sort: Product Name".
std::vector<SortChoice> sortChoices();

struct TrackerSummary {
    std::string trackerId;
    std::optional<TrackerFigures> figures; // none without records
    std::vector<SortChoice> sortChoices;
    std::vector<std::string> productNames;
};
void to_json(nlohmann::json& j, const TrackerSummary& s);

struct EmptyState {
    std::string title;
    std::string line;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(EmptyState, title, line)

struct ProductList {
    bool stale = false;
    std::vector<const ProductCard*> products; // the load's cards, alive until the next load
    std::optional<EmptyState> empty;
};
void to_json(nlohmann::json& j, const ProductList& l);

class PriceTracker {
public:
    TrackerSummary load(ledger::LedgerDatabase& db, ledger::SaveRequester& saver, platform::Logger& logger);
    ProductList products(std::string_view trackerId, std::string_view search, PriceSort sort) const;
    std::optional<ProductDetail> product(std::string_view trackerId, std::string_view key) const;

private:
    const PriceBook* bookOf(std::string_view trackerId) const;

    std::uint64_t loads_ = 0;
    std::string trackerId_;
    PriceBook book_;
    // One card per product, made with the load: a list only picks and orders them.
    std::vector<ProductCard> cards_;
};

} // namespace quavel::screens::prices
