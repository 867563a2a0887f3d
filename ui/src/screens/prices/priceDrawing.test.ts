import { describe, expect, it } from "vitest";
import { curveArea, curvePath, plotPrices } from "./priceDrawing";

// The control points of the segment from point i to i+1, by the rule the
// charts follow: p[i] + (p[i+1] − p[i−1]) / 6 and p[i+1] − (p[i+2] − p[i]) / 6,
// the end points standing in for the missing neighbours.
function catmullRom(points: [number, number][]): string {
  const at = (i: number) => points[Math.max(0, Math.min(points.length - 1, i))];
  const parts = [`M${points[0].join(",")}`];
  for (let i = 0; i + 1 < points.length; i++) {
    const [a, b, c, d] = [at(i - 1), at(i), at(i + 1), at(i + 2)];
    const c1 = [b[0] + (c[0] - a[0]) / 6, b[1] + (c[1] - a[1]) / 6];
    const c2 = [c[0] - (d[0] - b[0]) / 6, c[1] - (d[1] - b[1]) / 6];
    parts.push(`C${[...c1, ...c2, ...c].map((n) => +n.toFixed(3)).join(",")}`);
  }
  return parts.join("");
}

describe("price curve", () => {
  it("joins two points by a straight line", () => {
    expect(curvePath([[0, 0], [6, 6]])).toBe("M0,0L6,6");
    expect(curveArea([[0, 0], [6, 6]], 10)).toBe("M0,0L6,6L6,10L0,10Z");
  });

  it.each([
    ["three points", [[0, 0], [6, 6], [12, 0]]],
    ["four points", [[0, 0], [6, 6], [12, 0], [18, 6]]],
    ["uneven prices", [[6, 31], [65, 5], [124, 18], [130, 2], [140, 31]]],
  ] as [string, [number, number][]][])("draws %s as Catmull-Rom cubic segments", (_name, points) => {
    expect(curvePath(points)).toBe(catmullRom(points));
  });

  it("pins the path d3 draws for three points", () => {
    expect(curvePath([[0, 0], [6, 6], [12, 0]])).toBe("M0,0C1,1,4,6,6,6C8,6,11,1,12,0");
    // The area closes along the base under the same curve.
    expect(curveArea([[0, 0], [6, 6], [12, 0]], 10)).toBe("M0,0C1,1,4,6,6,6C8,6,11,1,12,0L12,10C11,10,8,10,6,10C4,10,1,10,0,10Z");
  });
});

describe("price plot", () => {
  const box = { left: 48, right: 456, top: 18, bottom: 118 };

  it("spaces the points evenly, lowest at the bottom and highest at the top", () => {
    const plot = plotPrices([2, 3, 2.5], 2, 3, box);
    expect([0, 1, 2].map(plot.x)).toEqual([48, 252, 456]);
    expect([2, 3, 2.5].map(plot.y)).toEqual([118, 18, 68]);
  });

  it.each([
    ["one price", [4]],
    ["equal prices", [4, 4, 4]],
  ])("puts %s at mid height, never NaN", (_name, prices) => {
    const plot = plotPrices(prices, 4, 4, box);
    expect(prices.map(plot.y)).toEqual(prices.map(() => 68));
    expect(plot.line).not.toContain("NaN");
    if (prices.length === 1) expect(plot.x(0)).toBe(252);
  });
});
