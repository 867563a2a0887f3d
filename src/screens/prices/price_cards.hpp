#pragma once
// What the page draws of a product: its card in the list and, opened, its
// fluctuation chart, figures and price history. Field names are the page's.
#include "bridge/json_types.hpp"
#include "screens/prices/price_products.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::screens::prices {

// The colours of a product by its change from the first to the latest price.
inline constexpr const char* kFallenColour = "#2EE6A8";
inline constexpr const char* kRisenColour = "#FF6B6B";
inline constexpr const char* kSteadyColour = "#38BDF8";
std::string trendColour(double first, double latest);

// A price against the one before it.
struct ChangeBadge {
    std::string text;      // "—", " +25.0%", " -16.7%", " 0%"
    std::string direction; // "up", "down", "flat", "none"
    bool operator==(const ChangeBadge&) const = default;
};
void to_json(nlohmann::json& j, const ChangeBadge& b);
// Without a previous price above zero there is no share to show: "—".
ChangeBadge changeBadge(double current, std::optional<double> previous);

// "Jan 5, 2026" and "Jan 5"; the text as stored when it is no date.
std::string longDateText(std::string_view scanDate);
std::string shortDateText(std::string_view scanDate);

struct ProductCard {
    std::string key;
    std::string name;
    std::optional<std::string> scansText; // "3 scans" with two points or more
    std::string countText;                // "1 scan" / "3 scans"
    std::string storesText;               // "Costco, Walmart"
    std::string color;
    std::optional<std::vector<double>> trend; // prices oldest first; none with one record
    double min = 0;
    double max = 0;
    std::string latestText; // "$3.50"
    ChangeBadge badge;
};
void to_json(nlohmann::json& j, const ProductCard& c);
ProductCard productCard(const PriceBook& book, const PriceProduct& p);

struct ChartPoint {
    double price = 0;
    std::string priceText;
    std::optional<std::string> dateLabel; // "Jan 5" where a label is drawn
    std::string dateText;                 // "Jan 5, 2026"
    std::string store;
    std::optional<std::string> quantityText; // "Qty: 2" above 1
    bool extreme = false;                    // at the minimum or the maximum
};
void to_json(nlohmann::json& j, const ChartPoint& p);

struct PriceFigure {
    std::string priceText; // "$2.00"
    std::string dateText;  // "Jan 5"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PriceFigure, priceText, dateText)

struct NetFluctuation {
    std::string text;        // "+$0.50", "-$0.50", "0.00"
    std::string percentText; // "25.0%", "0%" when the first price is not above zero
    std::string direction;   // "up", "down", "flat"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(NetFluctuation, text, percentText, direction)
NetFluctuation netFluctuation(double first, double latest);

struct HistoryLine {
    std::string store;
    std::string dateText;
    std::string priceText;
    ChangeBadge badge; // against the next older record; "—" for the oldest
};
void to_json(nlohmann::json& j, const HistoryLine& h);

struct ProductDetail {
    std::string key;
    std::string name;
    std::string color;
    std::string countText; // "(3 records)" / "(1 record)"
    std::string minText;
    std::string maxText;
    std::optional<std::string> middleText; // when min and max differ
    double min = 0;
    double max = 0;
    std::vector<ChartPoint> points; // oldest first
    PriceFigure first;
    PriceFigure latest;
    std::string lowText;
    NetFluctuation net;
    std::vector<HistoryLine> history; // newest first
};
void to_json(nlohmann::json& j, const ProductDetail& d);
ProductDetail productDetail(const PriceBook& book, const PriceProduct& p);

} // namespace quavel::screens::prices
