import { describe, expect, it } from "vitest";
import { EDGE, placeMenu } from "./menuPlacement";

describe("placeMenu", () => {
  const menu = { width: 240, height: 200 };
  const wide = { width: 1280, height: 840 };
  const narrow = { width: 420, height: 800 };
  const button = (left: number, top: number) => ({ left, right: left + 36, top, bottom: top + 36 });

  it.each([
    ["under the button, right-aligned", button(1000, 100), wide, { top: 142, left: 796 }],
    ["kept 16 px from the right edge", button(1250, 100), wide, { top: 142, left: 1280 - EDGE - 240 }],
    ["narrow, at the right edge", button(380, 300), narrow, { top: 342, left: 420 - EDGE - 240 }],
    ["never past the left edge", button(0, 100), narrow, { top: 142, left: EDGE }],
    ["above when it does not fit below", button(1000, 700), wide, { top: 700 - 6 - 200, left: 796 }],
  ])("%s", (_what, anchor, viewport, expected) => {
    expect(placeMenu(anchor, menu, viewport)).toEqual(expected);
  });
});
