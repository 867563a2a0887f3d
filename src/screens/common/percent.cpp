/*
 * Rounds part over whole to a whole percent, halves upward, clamped to 0..100; a NaN result gives
 * 0.
 */
#include "screens/common/percent.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::screens {

int wholePercent(double part, double whole) {
    const double percent = std::floor(part * 100 / whole + 0.5);
    if (std::isnan(percent)) return 0;
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

} // namespace quavel::screens
