#include "screens/dashboard/chart_axis.hpp"

#include <charconv>
#include <cmath>

namespace quavel::screens::dashboard {

namespace {

constexpr int kIntervals = 4; // five ticks at most

std::string shortest(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// The tick i × mantissa × 10^exponent, as close to the decimal as a double
// gets: 3 × 0.1 would be 0.30000000000000004.
double tickValue(int i, int mantissa, int exponent) {
    const double steps = static_cast<double>(i) * mantissa;
    return exponent >= 0 ? steps * std::pow(10.0, exponent) : steps / std::pow(10.0, -exponent);
}

} // namespace

std::string axisLabel(double value) {
    if (value >= 1000) return shortest(std::round(value / 1000)) + "k";
    return shortest(value);
}

ChartAxis chartAxis(double tallest) {
    ChartAxis axis;
    if (!std::isfinite(tallest) || tallest <= 0) {
        axis.max = 1;
        axis.ticks = {{0, axisLabel(0)}, {1, axisLabel(1)}};
        return axis;
    }
    // The smallest nice step that reaches the tallest bar in four steps.
    const double rough = tallest / kIntervals;
    int exponent = static_cast<int>(std::floor(std::log10(rough)));
    int mantissa = 0;
    for (const int m : {1, 2, 5, 10}) {
        if (tickValue(1, m, exponent) >= rough) {
            mantissa = m;
            break;
        }
    }
    if (mantissa == 0 || mantissa == 10) { // log10 rounded down one too far, or up to the next power
        mantissa = 1;
        ++exponent;
    }
    // Ticks above 1000 are labelled in whole thousands: a smaller step would
    // give two ticks one label (1500 and 2000 are both "2k").
    if (tallest > 1000 && tickValue(1, mantissa, exponent) < 1000) {
        mantissa = 1;
        exponent = 3;
    }
    int count = 0;
    while (count < 10 * kIntervals && tickValue(count, mantissa, exponent) < tallest) ++count;
    for (int i = 0; i <= count; ++i) {
        const double value = tickValue(i, mantissa, exponent);
        axis.ticks.push_back({value, axisLabel(value)});
    }
    axis.max = axis.ticks.back().value;
    return axis;
}

} // namespace quavel::screens::dashboard
