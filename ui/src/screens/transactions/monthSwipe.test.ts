import { describe, expect, it } from "vitest";
import { swipeMove, type SwipeMove, type SwipeRelease } from "./monthSwipe";

const at = (offset: number, speed: number, activeIdx = 5, selectedYear: SwipeRelease["selectedYear"] = 2025) =>
  swipeMove({ offset, speed, activeIdx, selectedYear });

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
  });

  it.each([
    ["December on to January of the next year", -100, 12, 2025, { to: "yearMonth", year: 2026, month: 1 }],
    ["All Months back to December of the previous year", 100, 0, 2025, { to: "yearMonth", year: 2024, month: 12 }],
    ["November on to December", -100, 11, 2025, month(12)],
    ["January back to All Months", 100, 1, 2025, month(0)],
    ["no wrap past December with all years", -100, 12, "all", stay],
    ["no wrap before All Months with all years", 100, 0, "all", stay],
    ["all years still moves inside the year", -100, 3, "all", month(4)],
  ] as const)("%s", (_name, offset, activeIdx, year, expected) => {
    expect(at(offset, 0, activeIdx, year)).toEqual(expected);
  });
});
