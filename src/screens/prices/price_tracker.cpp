/*
 * Holds the price page's last load and answers list and detail requests against it. load rebuilds
 * the book from the ledger, turns an incremented load count into a new tracker id, and makes one
 * card per product in book order. products and product first compare the caller's id with that id
 * and answer stale or null when they differ. The list hands out pointers into cards_, which the
 * next load clears.
 */
#include "screens/prices/price_tracker.hpp"

namespace quavel::screens::prices {

namespace {

EmptyState emptyState(const PriceBook& book) {
    // Separates a ledger with no kept records from a search that filtered every product out.
    if (book.records.empty())
        return {"No price history yet", "Scan receipts in Add Transaction or click below to log your first price point."};
    return {"No items match your search", "Try a different search keyword or clear the search input."};
}

} // namespace

std::vector<SortChoice> sortChoices() {
    return {{"scans", "Sort: Most Scans"},
            {"change", "Sort: Biggest Fluctuation"},
            {"recent", "Sort: Most Recent"},
            {"name", "Sort: Product Name"}};
}

void to_json(nlohmann::json& j, const TrackerSummary& s) {
    j = {{"trackerId", s.trackerId},
         {"figures", s.figures},
         {"sortChoices", s.sortChoices},
         {"productNames", s.productNames}};
}

void to_json(nlohmann::json& j, const ProductList& l) {
    nlohmann::json products = nlohmann::json::array();
    // Reserves room in the array before each card is converted and appended.
    products.get_ref<nlohmann::json::array_t&>().reserve(l.products.size());
    for (const ProductCard* card : l.products) products.push_back(*card);
    j = {{"stale", l.stale}, {"products", std::move(products)}, {"empty", l.empty}};
}

TrackerSummary PriceTracker::load(ledger::LedgerDatabase& db, ledger::SaveRequester& saver, platform::Logger& logger) {
    book_ = buildPriceBook(loadPriceRecords(db, saver, logger));
    // The counter starts at 0, so the first id is "prices-1". An empty trackerId_ therefore means
    // nothing has been loaded yet.
    trackerId_ = "prices-" + std::to_string(++loads_);
    cards_.clear();
    cards_.reserve(book_.products.size());
    // cards_ follows the order of book_.products, which products() relies on to map a product to
    // its card by index.
    for (const PriceProduct& p : book_.products) cards_.push_back(productCard(book_, p));

    TrackerSummary s;
    s.trackerId = trackerId_;
    // Figures are left out when no records survived the load.
    if (!book_.records.empty())
        s.figures = TrackerFigures{book_.products.size(), book_.storeCount, book_.records.size()};
    s.sortChoices = sortChoices();
    s.productNames.reserve(book_.products.size());
    for (const PriceProduct& p : book_.products) s.productNames.push_back(p.name);
    return s;
}

const PriceBook* PriceTracker::bookOf(std::string_view trackerId) const {
    // Before any load trackerId_ is empty, so no id matches, not even an empty one.
    return !trackerId_.empty() && trackerId == trackerId_ ? &book_ : nullptr;
}

ProductList PriceTracker::products(std::string_view trackerId, std::string_view search, PriceSort sort) const {
    ProductList list;
    const PriceBook* book = bookOf(trackerId);
    if (!book) {
        list.stale = true;
        return list;
    }
    const auto shown = listProducts(*book, search, sort);
    list.products.reserve(shown.size());
    // The product's offset within book->products is its card's index, because cards_ was built in
    // the same order.
    for (const PriceProduct* p : shown) list.products.push_back(&cards_[static_cast<std::size_t>(p - book->products.data())]);
    if (list.products.empty()) list.empty = emptyState(*book);
    return list;
}

std::optional<ProductDetail> PriceTracker::product(std::string_view trackerId, std::string_view key) const {
    const PriceBook* book = bookOf(trackerId);
    if (!book) return std::nullopt;
    const PriceProduct* p = book->find(key);
    // The lookup is exact on the lower-cased key, so a name typed in a different case finds
    // nothing.
    if (!p) return std::nullopt;
    return productDetail(*book, *p);
}

} // namespace quavel::screens::prices
