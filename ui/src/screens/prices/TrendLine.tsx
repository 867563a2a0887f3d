// The small trend line in a product card's head: the prices oldest first, a
// light dot where they start and a pulsing dot where they stand now.
import type { VNode } from "preact";
import { useChartId } from "../charts/useChartId";
import { VerticalFade } from "../charts/VerticalFade";
import { plotPrices } from "./priceDrawing";

const WIDTH = 130;
const HEIGHT = 36;
const BOX = { left: 6, right: WIDTH - 6, top: 5, bottom: HEIGHT - 5 };

export function TrendLine({ prices, min, max, color }: { prices: number[]; min: number; max: number; color: string }): VNode {
  const fade = useChartId("trend-fade");
  const plot = plotPrices(prices, min, max, BOX);
  const last = prices.length - 1;
  return (
    <svg
      class="trend-line"
      width={WIDTH}
      height={HEIGHT}
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      aria-hidden="true"
      data-testid="trend-line"
    >
      <defs>
        <VerticalFade id={fade} color={color} from={0.35} to={0} />
      </defs>
      <line
        class="trend-base"
        x1={BOX.left}
        x2={BOX.right}
        y1={BOX.bottom}
        y2={BOX.bottom}
        stroke="rgb(255 255 255 / 0.12)"
        stroke-dasharray="2 3"
      />
      <path d={plot.area} fill={`url(#${fade})`} />
      <path class="trend-path" d={plot.line} fill="none" stroke={color} stroke-width={2} stroke-linecap="round" />
      <circle cx={plot.x(0)} cy={plot.y(prices[0])} r={2} fill="rgb(234 242 252 / 0.7)" />
      <circle class="trend-halo" cx={plot.x(last)} cy={plot.y(prices[last])} r={3} fill={color} />
      <circle cx={plot.x(last)} cy={plot.y(prices[last])} r={2.75} fill={color} />
    </svg>
  );
}
