import { describe, expect, it } from "vitest";
import { indicatorFor, pullFor, PullTracker, RELEASE_PULL, releaseRefreshes } from "./pullToRefresh";

function pullOf(distance: number, scrollTop = 0): { pull: number; refreshes: boolean } {
  const tracker = new PullTracker();
  tracker.start({ y: 200, scrollTop, excluded: false, refreshing: false });
  const { pull } = tracker.move(200 + distance);
  return { pull, refreshes: tracker.release() };
}

describe("pull to refresh numbers", () => {
  it.each([
    [0, 0],
    [-30, 0],
    [10, 4.5],
    [100, 45],
    [160, 72],
    [1000, 72],
  ])("a finger %s px down pulls %s px", (distance, pull) => {
    expect(pullFor(distance)).toBeCloseTo(pull, 10);
  });

  it("releases into a refresh from 64.8 px on", () => {
    expect(RELEASE_PULL).toBeCloseTo(64.8, 10);
    expect(releaseRefreshes(64.7)).toBe(false);
    expect(releaseRefreshes(64.8)).toBe(true);
    expect(releaseRefreshes(72)).toBe(true);
  });

  it.each([
    [0, -48, false, 0],
    [6, -42, false, 22.5],
    [6.5, -41.5, true, 24.375],
    [36, -12, true, 135],
    [72, 24, true, 270],
  ])("a pull of %s px puts the indicator at %s px, visible %s, turned %s°", (pull, top, visible, rotation) => {
    expect(indicatorFor(pull)).toEqual({ top, visible, rotation });
  });
});

describe("PullTracker", () => {
  it("gives 45 px and no refresh for 100 px, 72 px and a refresh for 160 px", () => {
    expect(pullOf(100)).toEqual({ pull: 45, refreshes: false });
    expect(pullOf(160)).toEqual({ pull: 72, refreshes: true });
  });

  it("never pulls a touch that starts scrolled down by one pixel", () => {
    expect(pullOf(160, 1)).toEqual({ pull: 0, refreshes: false });
  });

  it("does not start inside an excluded element or during a refresh", () => {
    for (const start of [
      { excluded: true, refreshing: false },
      { excluded: false, refreshing: true },
    ]) {
      const tracker = new PullTracker();
      expect(tracker.start({ y: 0, scrollTop: 0, ...start })).toBe(false);
      expect(tracker.move(300).pull).toBe(0);
      expect(tracker.release()).toBe(false);
    }
  });

  it("lets the area scroll on upward moves and suppresses it on downward ones", () => {
    const tracker = new PullTracker();
    tracker.start({ y: 100, scrollTop: 0, excluded: false, refreshing: false });
    expect(tracker.move(140)).toEqual({ pull: 18, suppressScroll: true });
    expect(tracker.move(60)).toEqual({ pull: 0, suppressScroll: false });
    expect(tracker.release()).toBe(false);
  });
});
