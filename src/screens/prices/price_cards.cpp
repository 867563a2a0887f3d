/*
 * Formats one product's price history into a summary card and a detail view. A PriceProduct holds
 * indices into book.records in two orders: points, which the code treats as oldest first for the
 * chart, and records, treated as newest first for the history list and counts. productCard and
 * productDetail combine these with the helpers for direction, change badges, date text and net
 * fluctuation. The to_json functions give each result its JSON field names.
 */
#include "screens/prices/price_cards.hpp"

#include "screens/common/date_reading.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/common/money.hpp"

#include <cmath>
#include <cstdio>

namespace quavel::screens::prices {

namespace {

// A change counts from a tenth of a cent on.
constexpr double kChangeThreshold = 0.001;

// Dates under every point up to this many points; beyond, first, middle and last.
constexpr std::size_t kAllDateLabels = 5;

// "$2.50"; a price below zero (a line folded nowhere) keeps its minus.
std::string priceText(double price) { return signedMoneyText(price, MoneyForm::Plain); }

// One decimal, never "-0.0".
std::string oneDecimal(double v) {
    // Rounds to tenths first; -0.04 becomes -0.0, which the next line turns into 0 so that it
    // prints "0.0".
    double rounded = std::round(v * 10) / 10;
    if (rounded == 0) rounded = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", rounded);
    return buf;
}

std::string scansText(std::size_t count) { return std::to_string(count) + (count == 1 ? " scan" : " scans"); }

std::string direction(double change) {
    // A change within ±0.001 of zero counts as flat.
    if (change > kChangeThreshold) return "up";
    if (change < -kChangeThreshold) return "down";
    return "flat";
}

std::string joinedStores(const std::vector<std::string>& stores) {
    std::string out;
    for (const auto& s : stores) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

bool labelled(std::size_t i, std::size_t count) {
    // With 5 or fewer entries all are labelled; with 9, only indices 0, 4 and 8.
    return count <= kAllDateLabels || i == 0 || i == count / 2 || i + 1 == count;
}

} // namespace

std::string trendColour(double first, double latest) {
    const std::string d = direction(latest - first);
    return d == "up" ? kRisenColour : d == "down" ? kFallenColour : kSteadyColour;
}

ChangeBadge changeBadge(double current, std::optional<double> previous) {
    // Without a previous price above 0 there is no base for a percentage.
    if (!previous || *previous <= 0) return {"—", "none"};
    const double d = current - *previous;
    // From 2.50 to 2.75, d is 0.25 and 0.25 ÷ 2.50 × 100 = 10, giving " +10.0%" with "up".
    const std::string p = oneDecimal(std::fabs(d / *previous * 100));
    if (d > kChangeThreshold) return {" +" + p + "%", "up"};
    if (d < -kChangeThreshold) return {" -" + p + "%", "down"};
    return {" 0%", "flat"};
}

std::string longDateText(std::string_view scanDate) {
    const auto date = readTransactionDate(scanDate);
    // A date that does not read is shown as stored.
    if (!date) return std::string(scanDate);
    return shortDayText(*date) + ", " + std::to_string(date->year);
}

std::string shortDateText(std::string_view scanDate) {
    const auto date = readTransactionDate(scanDate);
    if (!date) return std::string(scanDate);
    return shortDayText(*date);
}

NetFluctuation netFluctuation(double first, double latest) {
    const double change = latest - first;
    NetFluctuation net;
    const double cents = roundToCents(change);
    // The sign is written apart from the rounded amount; a change of 0.004 rounds to 0 and shows
    // "0.00".
    net.text = cents > 0 ? "+" + priceText(cents) : cents < 0 ? "-" + priceText(-cents) : "0.00";
    // Uses the unrounded change; a first price of 0 or less gives "0%".
    net.percentText = first > 0 ? oneDecimal(change / first * 100) + "%" : "0%";
    net.direction = direction(change);
    return net;
}

void to_json(nlohmann::json& j, const ChangeBadge& b) { j = {{"text", b.text}, {"direction", b.direction}}; }

void to_json(nlohmann::json& j, const ProductCard& c) {
    j = {{"key", c.key},         {"name", c.name},     {"scansText", c.scansText}, {"countText", c.countText},
         {"storesText", c.storesText}, {"color", c.color}, {"trend", c.trend},     {"min", c.min},
         {"max", c.max},         {"latestText", c.latestText}, {"badge", c.badge}};
}

ProductCard productCard(const PriceBook& book, const PriceProduct& p) {
    ProductCard c;
    c.key = p.key;
    c.name = p.name;
    const std::size_t count = p.records.size();
    // scansText stays empty for a single point, while countText is always set.
    if (p.points.size() > 1) c.scansText = scansText(count);
    c.countText = scansText(count);
    c.storesText = joinedStores(p.stores);
    c.color = trendColour(p.first, p.latest);
    if (count > 1) {
        std::vector<double> trend;
        trend.reserve(count);
        // Trend values follow the order of points.
        for (const std::size_t i : p.points) trend.push_back(book.records[i].unitPrice);
        c.trend = std::move(trend);
    }
    c.min = p.min;
    c.max = p.max;
    c.latestText = priceText(p.latest);
    c.badge = changeBadge(p.latest, p.previous);
    return c;
}

void to_json(nlohmann::json& j, const ChartPoint& p) {
    j = {{"price", p.price}, {"priceText", p.priceText}, {"dateLabel", p.dateLabel}, {"dateText", p.dateText},
         {"store", p.store}, {"quantityText", p.quantityText}, {"extreme", p.extreme}};
}

void to_json(nlohmann::json& j, const HistoryLine& h) {
    j = {{"store", h.store}, {"dateText", h.dateText}, {"priceText", h.priceText}, {"badge", h.badge}};
}

void to_json(nlohmann::json& j, const ProductDetail& d) {
    j = {{"key", d.key},       {"name", d.name},       {"color", d.color},     {"countText", d.countText},
         {"minText", d.minText}, {"maxText", d.maxText}, {"middleText", d.middleText}, {"min", d.min},
         {"max", d.max},       {"points", d.points},   {"first", d.first},     {"latest", d.latest},
         {"lowText", d.lowText}, {"net", d.net},       {"history", d.history}};
}

ProductDetail productDetail(const PriceBook& book, const PriceProduct& p) {
    ProductDetail d;
    d.key = p.key;
    d.name = p.name;
    d.color = trendColour(p.first, p.latest);
    const std::size_t count = p.records.size();
    d.countText = "(" + std::to_string(count) + (count == 1 ? " record)" : " records)");
    d.minText = priceText(p.min);
    d.maxText = priceText(p.max);
    // A middle label is set only when min and max differ.
    if (p.min != p.max) d.middleText = priceText((p.min + p.max) / 2);
    d.min = p.min;
    d.max = p.max;
    d.points.reserve(count);
    for (std::size_t n = 0; n < p.points.size(); ++n) {
        const PriceRecord& r = book.records[p.points[n]];
        ChartPoint point;
        point.price = r.unitPrice;
        point.priceText = priceText(r.unitPrice);
        if (labelled(n, count)) point.dateLabel = shortDateText(r.scanDate);
        point.dateText = longDateText(r.scanDate);
        point.store = r.store;
        // A quantity of 1 or less shows no text.
        if (r.quantity > 1) point.quantityText = "Qty: " + numberText(r.quantity);
        // Every point equal to either bound is marked, so ties with min or max are all marked.
        point.extreme = r.unitPrice == p.min || r.unitPrice == p.max;
        d.points.push_back(std::move(point));
    }
    // The code reads points.front() as the oldest scan and records.front() as the newest, so both
    // index lists must be non-empty.
    const PriceRecord& oldest = book.records[p.points.front()];
    const PriceRecord& newest = book.records[p.records.front()];
    d.first = {priceText(p.first), shortDateText(oldest.scanDate)};
    d.latest = {priceText(p.latest), shortDateText(newest.scanDate)};
    d.lowText = priceText(p.min);
    d.net = netFluctuation(p.first, p.latest);
    d.history.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        // Each history line is compared with the entry after it; the last entry has none, so its
        // badge shows "—".
        const PriceRecord& r = book.records[p.records[n]];
        const auto older =
            n + 1 < count ? std::optional<double>(book.records[p.records[n + 1]].unitPrice) : std::nullopt;
        d.history.push_back({r.store, longDateText(r.scanDate), priceText(r.unitPrice), changeBadge(r.unitPrice, older)});
    }
    return d;
}

} // namespace quavel::screens::prices
