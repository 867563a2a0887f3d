/*
 * Groups loaded price records into products keyed by lower-cased name and answers the list's
 * search and sorts. buildPriceBook walks the newest-first records once: it creates a product the
 * first time a name is seen, then appends record positions and new stores to it. completeFigures
 * then derives each product's oldest-first order, price range, first, latest and previous prices,
 * and percentage change. listProducts filters on the lowered key or lowered stores and
 * stable-sorts pointers into the book's products, which stay valid only while the book is
 * unchanged.
 */
#include "screens/prices/price_products.hpp"

#include "ledger/store/text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace quavel::screens::prices {

namespace {

// The records of one product oldest first: the newest-first order with its
// runs of equal dates taken from the back, each run kept in row order.
std::vector<std::size_t> oldestFirst(const std::vector<PriceRecord>& all, const std::vector<std::size_t>& newest) {
    // Example: newest-first days [9,7,7,5] for rows a,b,c,d give d, then the run b,c in its own
    // order, then a, so the result is d,b,c,a. A plain reverse would flip same-day rows. Undated
    // records sit last in newest-first order and form one run, because empty optionals compare
    // equal.
    std::vector<std::size_t> out;
    out.reserve(newest.size());
    std::size_t end = newest.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && all[newest[start - 1]].day == all[newest[end - 1]].day) --start;
        out.insert(out.end(), newest.begin() + static_cast<std::ptrdiff_t>(start),
                   newest.begin() + static_cast<std::ptrdiff_t>(end));
        end = start;
    }
    return out;
}

void completeFigures(PriceProduct& p, const std::vector<PriceRecord>& all) {
    p.points = oldestFirst(all, p.records);
    // Starting at plus and minus infinity lets the first price set both bounds. records is never
    // empty, because a product is only created together with its first record.
    p.min = std::numeric_limits<double>::infinity();
    p.max = -std::numeric_limits<double>::infinity();
    for (const std::size_t i : p.records) {
        p.min = std::min(p.min, all[i].unitPrice);
        p.max = std::max(p.max, all[i].unitPrice);
    }
    // records.front() is the newest record and points.front() the oldest. previous is the second
    // newest and stays empty when there is only one record.
    p.latest = all[p.records.front()].unitPrice;
    if (p.records.size() > 1) p.previous = all[p.records[1]].unitPrice;
    p.first = all[p.points.front()].unitPrice;
    // Example: a first price of 2.00 and a latest of 2.50 give 25. A first price of 0, or a single
    // point, leaves no fluctuation.
    if (p.first > 0 && p.points.size() > 1) p.fluctuation = (p.latest - p.first) / p.first * 100;
}

std::int64_t newestDay(const PriceBook& book, const PriceProduct& p) {
    // Products whose newest record is undated get the lowest value, so Recent sorts them last.
    return book.records[p.records.front()].day.value_or(std::numeric_limits<std::int64_t>::min());
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

const PriceProduct* PriceBook::find(std::string_view key) const {
    const auto it = byKey.find(std::string(key));
    return it == byKey.end() ? nullptr : &products[it->second];
}

PriceBook buildPriceBook(std::vector<PriceRecord> records) {
    PriceBook book;
    book.records = std::move(records);
    // The views point into strings in book.records, which are not modified while the set is in
    // use; the set is only counted before the return.
    std::unordered_set<std::string_view> allStores;
    for (std::size_t i = 0; i < book.records.size(); ++i) {
        const PriceRecord& r = book.records[i];
        std::string key = ledger::toLowerCase(r.name);
        // try_emplace stores the index the product will take, so a name seen again finds its
        // product without a second map entry. The first record seen, which is the newest, supplies
        // the displayed name.
        auto [it, added] = book.byKey.try_emplace(key, book.products.size());
        if (added) {
            PriceProduct p;
            p.key = std::move(key);
            p.name = r.name;
            book.products.push_back(std::move(p));
        }
        PriceProduct& p = book.products[it->second];
        p.records.push_back(i);
        // The linear search keeps stores in first-met order. The match is exact, so store names
        // that differ only in case are listed separately.
        if (std::find(p.stores.begin(), p.stores.end(), r.store) == p.stores.end()) {
            p.stores.push_back(r.store);
            p.loweredStores.push_back(ledger::toLowerCase(r.store));
        }
        allStores.insert(r.store);
    }
    // This runs only after every record is grouped, because the figures need each product's full
    // record list.
    for (PriceProduct& p : book.products) completeFigures(p, book.records);
    book.storeCount = allStores.size();
    return book;
}

PriceSort priceSortFromName(std::string_view name) {
    if (name == "scans") return PriceSort::Scans;
    if (name == "change") return PriceSort::Change;
    if (name == "recent") return PriceSort::Recent;
    if (name == "name") return PriceSort::Name;
    throw std::invalid_argument("unknown price sort: " + std::string(name));
}

std::string_view priceSortName(PriceSort sort) {
    switch (sort) {
    case PriceSort::Scans: return "scans";
    case PriceSort::Change: return "change";
    case PriceSort::Recent: return "recent";
    case PriceSort::Name: return "name";
    }
    // Reached only for a value outside the four enumerators.
    return "scans";
}

std::vector<const PriceProduct*> listProducts(const PriceBook& book, std::string_view search, PriceSort sort) {
    // Example: the search "  Milk " becomes "milk" and matches a product named "Oat Milk" or one
    // bought at a store called "Milk Bar".
    const std::string wanted = ledger::toLowerCase(ledger::trimWhitespace(search));
    std::vector<const PriceProduct*> shown;
    shown.reserve(book.products.size());
    for (const PriceProduct& p : book.products) {
        if (wanted.empty() || contains(p.key, wanted) ||
            std::any_of(p.loweredStores.begin(), p.loweredStores.end(),
                        [&](const std::string& s) { return contains(s, wanted); }))
            shown.push_back(&p);
    }
    // A product without a fluctuation counts as 0. The sign is dropped, so a 30% fall sorts above
    // a 20% rise.
    const auto change = [](const PriceProduct* p) { return std::fabs(p->fluctuation.value_or(0)); };
    switch (sort) {
    case PriceSort::Scans:
        // Stable sorts keep ties in book order, which is the order of first appearance in the
        // newest-first records.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const PriceProduct* a, const PriceProduct* b) { return a->records.size() > b->records.size(); });
        break;
    case PriceSort::Change:
        std::stable_sort(shown.begin(), shown.end(),
                         [&](const PriceProduct* a, const PriceProduct* b) { return change(a) > change(b); });
        break;
    case PriceSort::Recent:
        std::stable_sort(shown.begin(), shown.end(), [&](const PriceProduct* a, const PriceProduct* b) {
            return newestDay(book, *a) > newestDay(book, *b);
        });
        break;
    case PriceSort::Name:
        // Ignoring case: the lower-cased names in code point order.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const PriceProduct* a, const PriceProduct* b) { return a->key < b->key; });
        break;
    }
    return shown;
}

} // namespace quavel::screens::prices
