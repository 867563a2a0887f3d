// How both price charts place a product's prices: evenly spaced oldest to
// newest, the lowest price at the bottom and the highest at the top (all equal:
// mid height), joined by a Catmull-Rom curve with the area beneath it.
import { scaleLinear, scalePoint } from "d3-scale";
import { area, curveCardinalOpen, curveLinear, line, type CurveFactory } from "d3-shape";

type Point = [number, number];

// The uniform Catmull-Rom: from point i to i+1 the control points are one
// sixth of the neighbours' difference either side, and the end points stand in
// for their missing neighbours. d3's closed cardinal curve would put the end
// control points on the end points instead, so the open one is fed the ends
// twice: it draws from the second point to the last but one.
const catmullRom = curveCardinalOpen.tension(0);

function withEndsTwice(points: Point[]): Point[] {
  return [points[0], ...points, points[points.length - 1]];
}

// Two points are joined by a straight line.
export function curvePath(points: Point[]): string {
  if (points.length < 3) return line().curve(curveLinear)(points) ?? "";
  return line().curve(catmullRom)(withEndsTwice(points)) ?? "";
}

export function curveArea(points: Point[], base: number): string {
  const curve: CurveFactory = points.length < 3 ? curveLinear : catmullRom;
  return area().y0(base).curve(curve)(points.length < 3 ? points : withEndsTwice(points)) ?? "";
}

export interface PlotBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface PricePlot {
  x(index: number): number;
  y(price: number): number;
  line: string;
  area: string;
}

export function plotPrices(prices: number[], min: number, max: number, box: PlotBox): PricePlot {
  // A single price sits in the middle: d3 centres a lone point in its range.
  const xs = scalePoint<number>()
    .domain(prices.map((_, i) => i))
    .range([box.left, box.right]);
  const ys = scaleLinear().domain([min, max]).range([box.bottom, box.top]);
  const x = (index: number) => xs(index) ?? (box.left + box.right) / 2;
  const y = (price: number) => ys(price);
  const points = prices.map((price, i): Point => [x(i), y(price)]);
  return { x, y, line: curvePath(points), area: curveArea(points, box.bottom) };
}
