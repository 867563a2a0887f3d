// The opened card's "Price Fluctuation by Date": the prices on dashed guides
// at the highest, middle and lowest price, the dates beneath, and a tooltip
// for the point under the pointer or the one clicked (a click again lets go).
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { ChartPoint, ProductDetail } from "../../bridge";
import { ChartTooltip } from "../charts/ChartTooltip";
import { useChartId } from "../charts/useChartId";
import { VerticalFade } from "../charts/VerticalFade";
import { plotPrices } from "./priceDrawing";

const WIDTH = 480;
const HEIGHT = 150;
const BOX = { left: 48, right: WIDTH - 24, top: 18, bottom: HEIGHT - 32 };
const MIDDLE = (BOX.top + BOX.bottom) / 2;
const GUIDE = "rgb(255 255 255 / 0.1)";
const LABEL = "#8FA3BF";

function Guide({ y, label }: { y: number; label: string }): VNode {
  return (
    <g class="fluctuation-guide">
      <line x1={BOX.left} x2={BOX.right} y1={y} y2={y} stroke={GUIDE} stroke-dasharray="4 4" />
      <text x={BOX.left - 6} y={y} text-anchor="end" dominant-baseline="middle" font-size={10} fill={LABEL}>
        {label}
      </text>
    </g>
  );
}

function pointName(point: ChartPoint): string {
  return [point.dateText, point.priceText, point.store, point.quantityText].filter(Boolean).join(", ");
}

export function FluctuationChart({ detail }: { detail: ProductDetail }): VNode {
  const fade = useChartId("fluctuation-fade");
  const shadow = useChartId("fluctuation-shadow");
  const [hovered, setHovered] = useState<number | null>(null);
  const [pinned, setPinned] = useState<number | null>(null);
  const { points, color } = detail;
  const plot = plotPrices(
    points.map((p) => p.price),
    detail.min,
    detail.max,
    BOX,
  );
  const shownIndex = hovered ?? pinned;
  const shown = shownIndex === null ? null : points[shownIndex] ?? null;
  const several = points.length >= 2;

  return (
    <div class="fluctuation">
      <div class="fluctuation-head">
        <h3 class="fluctuation-title">
          Price Fluctuation by Date <span class="fluctuation-count">{detail.countText}</span>
        </h3>
        <p class="fluctuation-range">
          Range: <span class="amount">{detail.minText}</span> to <span class="amount">{detail.maxText}</span>
        </p>
      </div>
      <div class="chart-frame">
        <svg viewBox={`0 0 ${WIDTH} ${HEIGHT}`} width="100%" data-testid="fluctuation-chart">
          <defs>
            <VerticalFade id={fade} color={color} from={0.32} to={0.01} />
            <filter id={shadow} x="-10%" y="-30%" width="120%" height="160%">
              <feDropShadow dx="0" dy="3" stdDeviation="3" flood-color={color} flood-opacity="0.45" />
            </filter>
          </defs>
          <Guide y={BOX.top} label={detail.maxText} />
          {detail.middleText !== null && <Guide y={MIDDLE} label={detail.middleText} />}
          <Guide y={BOX.bottom} label={detail.minText} />
          {several ? (
            <>
              <path class="fluctuation-area" d={plot.area} fill={`url(#${fade})`} />
              <path
                class="fluctuation-line"
                d={plot.line}
                fill="none"
                stroke={color}
                stroke-width={2.5}
                stroke-linecap="round"
                filter={`url(#${shadow})`}
              />
            </>
          ) : (
            <line
              class="fluctuation-single"
              x1={BOX.left}
              x2={BOX.right}
              y1={MIDDLE}
              y2={MIDDLE}
              stroke={color}
              stroke-width={1.5}
              stroke-dasharray="6 5"
            />
          )}
          {points.map(
            (point, i) =>
              point.dateLabel !== null && (
                <text
                  key={`date-${i}`}
                  class="fluctuation-date"
                  x={plot.x(i)}
                  y={BOX.bottom + 20}
                  text-anchor="middle"
                  font-size={10}
                  fill={LABEL}
                >
                  {point.dateLabel}
                </text>
              ),
          )}
          {points.map((point, i) => {
            const cx = plot.x(i);
            const cy = plot.y(point.price);
            const on = shownIndex === i;
            const toggle = () => setPinned((current) => (current === i ? null : i));
            return (
              <g
                key={`point-${i}`}
                class={`fluctuation-point chart-focus${on ? " is-shown" : ""}`}
                data-index={i}
                role="button"
                tabIndex={0}
                aria-label={pointName(point)}
                aria-pressed={pinned === i}
                onMouseEnter={() => setHovered(i)}
                onMouseLeave={() => setHovered(null)}
                onClick={toggle}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    toggle();
                  }
                }}
              >
                {point.extreme && <circle class="fluctuation-halo" cx={cx} cy={cy} r={9} fill={color} fill-opacity={0.18} />}
                <circle class="chart-hit" cx={cx} cy={cy} r={12} fill="transparent" />
                <circle
                  class="fluctuation-marker"
                  cx={cx}
                  cy={cy}
                  r={on ? 6 : 4}
                  fill={color}
                  stroke="#0D1B2E"
                  stroke-width={2}
                />
              </g>
            );
          })}
        </svg>
        {shown && shownIndex !== null && (
          <ChartTooltip
            place={{ left: (plot.x(shownIndex) / WIDTH) * 100, top: (plot.y(shown.price) / HEIGHT) * 100 }}
          >
            <div class="chart-tooltip-title">{shown.dateText}</div>
            <div class="chart-tooltip-price" style={{ color }}>
              {shown.priceText}
            </div>
            <div>{shown.store}</div>
            {shown.quantityText !== null && <div>{shown.quantityText}</div>}
          </ChartTooltip>
        )}
      </div>
    </div>
  );
}
