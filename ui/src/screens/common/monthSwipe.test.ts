import { describe, expect, it } from "vitest";
import { swipeMove, type SwipeMove, type SwipeRelease } from "./monthSwipe";

const WRAPS = { wrapsYears: true };
const STAYS_IN_YEAR = { wrapsYears: false };

const at = (offset: number, speed: number, activeIdx = 5, selectedYear: SwipeRelease["selectedYear"] = 2025, rules = WRAPS) =>
  swipeMove({ offset, speed, activeIdx, selectedYear }, rules);

const month = (index: number): SwipeMove => ({ to: "month", index });
const stay: SwipeMove = { to: "stay" };

describe("month swipe", () => {
  it.each([
    ["a short drag springs back", -70, 0, stay],
    ["a short rightward drag springs back", 70, 0, stay],
    ["past 70 px to the left goes on", -71, 0, month(6)],
    ["past 70 px to the right goes back", 71, 0, month(4)],
    ["a slow fling does not count", -20, -500, stay],
    ["a fast fling to the left goes on however short", -10, -501, month(6)],
    ["a fast fling to the right goes back", 10, 501, month(4)],
    ["a fling against the drag wins", -120, 800, month(4)],
  ])("%s", (_name, offset, speed, expected) => {
    expect(at(offset, speed)).toEqual(expected);
    // Inside the year both kinds of screen move alike.
    expect(at(offset, speed, 5, 2025, STAYS_IN_YEAR)).toEqual(expected);
  });

  it.each([
    ["December on to January of the next year", -100, 12, 2025, { to: "yearMonth", year: 2026, month: 1 }],
    ["All Months back to December of the previous year", 100, 0, 2025, { to: "yearMonth", year: 2024, month: 12 }],
    ["November on to December", -100, 11, 2025, month(12)],
    ["January back to All Months", 100, 1, 2025, month(0)],
    ["no wrap past December with all years", -100, 12, "all", stay],
    ["no wrap before All Months with all years", 100, 0, "all", stay],
    ["all years still moves inside the year", -100, 3, "all", month(4)],
  ] as const)("wrapping: %s", (_name, offset, activeIdx, year, expected) => {
    expect(at(offset, 0, activeIdx, year)).toEqual(expected);
  });

  it.each([
    ["December does not go on to the next year", -100, 0, 12, 2025, stay],
    ["a fling past December does not either", -5, -900, 12, 2025, stay],
    ["All Months does not go back to the previous year", 100, 0, 0, 2025, stay],
    ["a fling before All Months does not either", 5, 900, 0, 2025, stay],
    ["All Months on to January", -100, 0, 0, 2025, month(1)],
    ["December back to November", 100, 0, 12, 2025, month(11)],
    ["all years: December stays", -100, 0, 12, "all", stay],
    ["all years: a fling moves inside the year", 0, 600, 7, "all", month(6)],
  ] as const)("staying in the year: %s", (_name, offset, speed, activeIdx, year, expected) => {
    expect(at(offset, speed, activeIdx, year, STAYS_IN_YEAR)).toEqual(expected);
  });
});
