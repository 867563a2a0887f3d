#pragma once
// The whole percentage a bar or ring is filled to.
namespace quavel::screens {

// min(100, part × 100 ÷ whole) rounded to a whole number, halves upward, and
// not below 0. `whole` must be above 0. Multiplying first keeps exact halves
// exact: 0.5 of 100 is 0.5 %, which shows as 1 %.
int wholePercent(double part, double whole);

} // namespace quavel::screens
