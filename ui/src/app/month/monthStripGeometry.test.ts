import { describe, expect, it } from "vitest";
import { centredScrollLeft, hasNext, hasPrevious, swipeShift, type TabBox } from "./monthStripGeometry";

// Tabs 100 px wide with their centres at 50, 150, 250, …
const tabs: TabBox[] = Array.from({ length: 13 }, (_, i) => ({ left: i * 100, width: 100 }));

describe("month strip geometry", () => {
  it.each([
    [{ left: 600, width: 100 }, 400, 450],
    [{ left: 50, width: 80 }, 400, 0],
    [{ left: 200, width: 120 }, 400, 60],
    [{ left: 0, width: 100 }, 100, 0],
  ])("centres %o in a strip %s px wide at %s", (tab, visible, expected) => {
    expect(centredScrollLeft(tab, visible)).toBe(expected);
  });

  it.each([
    ["no swipe", 3, 0, 0],
    ["a leftward swipe a quarter across moves towards the next tab", 3, -250, -25],
    ["a rightward swipe halfway moves towards the previous tab", 3, 500, 50],
    ["a swipe beyond the window's width stops at the neighbour", 3, -2000, -100],
    ["no previous tab at the start", 0, 300, 0],
    ["no next tab at the end", 12, -300, 0],
  ])("%s", (_name, activeIdx, dragX, shift) => {
    expect(swipeShift(tabs, activeIdx, dragX, 1000)).toBe(shift);
  });

  it("follows tabs of different widths", () => {
    const uneven: TabBox[] = [
      { left: 0, width: 120 },
      { left: 120, width: 80 },
      { left: 200, width: 60 },
    ];
    // Centres 60, 160, 230: half way back to the first tab is +50, all the
    // way on to the third −70.
    expect(swipeShift(uneven, 1, 500, 1000)).toBe(50);
    expect(swipeShift(uneven, 1, -1000, 1000)).toBe(-70);
  });

  it("offers the arrows only where there is a neighbour", () => {
    expect([hasPrevious(0), hasNext(0, 13)]).toEqual([false, true]);
    expect([hasPrevious(6), hasNext(6, 13)]).toEqual([true, true]);
    expect([hasPrevious(12), hasNext(12, 13)]).toEqual([true, false]);
  });
});
