// Where a sideways swipe over a month's list takes the active month. The
// offset and the speed at release decide. Past the year's ends a screen that
// wraps goes on into the neighbouring year (only while a single year is shown);
// one that does not stays.
import type { YearChoice } from "../../bridge";

export const SWIPE_DISTANCE = 70; // px
export const FLING_SPEED = 500; // px/s

export interface SwipeRelease {
  offset: number; // px, negative to the left
  speed: number; // px/s, negative to the left
  activeIdx: number; // 0 = "All Months", 1..12
  selectedYear: YearChoice;
}

export type SwipeMove =
  | { to: "stay" }
  | { to: "month"; index: number }
  | { to: "yearMonth"; year: number; month: number };

export interface SwipeRules {
  wrapsYears: boolean;
}

const STAY: SwipeMove = { to: "stay" };

// A fling decides its own direction; a slower release goes by how far it got.
function direction({ offset, speed }: SwipeRelease): -1 | 0 | 1 {
  if (speed < -FLING_SPEED) return 1;
  if (speed > FLING_SPEED) return -1;
  if (offset < -SWIPE_DISTANCE) return 1;
  if (offset > SWIPE_DISTANCE) return -1;
  return 0;
}

export function swipeMove(release: SwipeRelease, { wrapsYears }: SwipeRules): SwipeMove {
  const step = direction(release);
  const { activeIdx, selectedYear } = release;
  if (step === 0) return STAY;
  const index = activeIdx + step;
  if (index >= 0 && index <= 12) return { to: "month", index };
  if (!wrapsYears || selectedYear === "all") return STAY;
  return step > 0 ? { to: "yearMonth", year: selectedYear + 1, month: 1 } : { to: "yearMonth", year: selectedYear - 1, month: 12 };
}
