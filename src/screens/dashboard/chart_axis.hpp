#pragma once
// The vertical scale of the six-month bar chart: about five evenly spaced
// "nice" ticks (a step of 1, 2 or 5 times a power of ten) from 0 up to at
// least the tallest bar. Values of 1000 and more are labelled in thousands
// with no decimals ("3k" for 2500), smaller ones as plain numbers ("500",
// "0.5"); above 1000 the step is at least 1000, so no two ticks share a
// label. A chart with no bar above 0 gets the ticks 0 and 1, so the page
// never divides by a zero span.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quavel::screens::dashboard {

struct AxisTick {
    double value = 0;
    std::string label;
    bool operator==(const AxisTick&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AxisTick, value, label)

struct ChartAxis {
    double max = 0; // the top tick
    std::vector<AxisTick> ticks;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChartAxis, max, ticks)

std::string axisLabel(double value);
// `tallest` is the largest bar; not finite or not above 0 gives the empty scale.
ChartAxis chartAxis(double tallest);

} // namespace quavel::screens::dashboard
