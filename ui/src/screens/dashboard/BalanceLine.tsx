// The 14-day balance line under the total: a monotone area without axes,
// stretched to the card's width.
import type { VNode } from "preact";
import { scaleLinear } from "d3-scale";
import { area, curveMonotoneX, line } from "d3-shape";
import type { BalancePoint } from "../../bridge";
import { useChartId } from "../charts/useChartId";
import { VerticalFade } from "../charts/VerticalFade";

const WIDTH = 320;
const HEIGHT = 80;
// Room for half the stroke at the top and the bottom.
const EDGE = 2;
const COLOR = "#2EE6A8";

export function balanceLinePaths(points: BalancePoint[]): { line: string; area: string } {
  const values = points.map((p) => p.value);
  const x = scaleLinear()
    .domain([0, Math.max(points.length - 1, 1)])
    .range([0, WIDTH]);
  // All values equal: d3 puts them at mid height, a flat line.
  const y = scaleLinear()
    .domain([Math.min(...values), Math.max(...values)])
    .range([HEIGHT - EDGE, EDGE]);
  const px = (_: BalancePoint, i: number) => x(i);
  const py = (p: BalancePoint) => y(p.value);
  return {
    line: line<BalancePoint>().x(px).y(py).curve(curveMonotoneX)(points) ?? "",
    area: area<BalancePoint>().x(px).y0(HEIGHT).y1(py).curve(curveMonotoneX)(points) ?? "",
  };
}

export function BalanceLine({ points }: { points: BalancePoint[] }): VNode | null {
  const fade = useChartId("balance-fade");
  if (points.length === 0) return null;
  const paths = balanceLinePaths(points);
  return (
    <svg
      class="balance-line"
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      preserveAspectRatio="none"
      height={HEIGHT}
      aria-hidden="true"
      data-testid="balance-line"
    >
      <defs>
        <VerticalFade id={fade} color={COLOR} from={0.18} to={0} />
      </defs>
      <path d={paths.area} fill={`url(#${fade})`} stroke="none" />
      <path d={paths.line} fill="none" stroke={COLOR} stroke-width={1.5} vector-effect="non-scaling-stroke" />
    </svg>
  );
}
