// "6-month overview": income and expense bars per month, on the core's scale
// and tick labels. A month under the pointer or the keyboard focus gets a
// light band and a tooltip with both figures.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { scaleBand, scaleLinear } from "d3-scale";
import type { AxisTick, MonthBars } from "../../bridge";
import { ChartTooltip, TooltipRow } from "../charts/ChartTooltip";
import { useWidth } from "../charts/useWidth";

export const INCOME_COLOR = "#2EE6A8";
export const EXPENSE_COLOR = "#3B7DD8";
const LABEL_COLOR = "#8FA3BF";
const BAR_WIDTH = 10;
const BAR_GAP = 2;
const HEIGHT = 220;
const MARGIN = { top: 10, right: 8, bottom: 28, left: 40 };

interface Props {
  months: MonthBars[];
  axis: { max: number; ticks: AxisTick[] };
  wide: boolean;
}

export function MonthsOverview({ months, axis, wide }: Props): VNode {
  const { ref, width } = useWidth<HTMLDivElement>(560);
  const [pointed, setPointed] = useState<string | null>(null);
  const bottom = HEIGHT - MARGIN.bottom;
  const x = scaleBand<string>()
    .domain(months.map((m) => m.key))
    .range([MARGIN.left, width - MARGIN.right])
    .paddingInner(0.35);
  // An empty ledger's scale still has room: every bar stays on the base line.
  const y = scaleLinear()
    .domain([0, axis.max > 0 ? axis.max : 1])
    .range([bottom, MARGIN.top]);
  const barHeight = (value: number) => Math.max(0, bottom - y(value));
  const shown = months.find((m) => m.key === pointed) ?? null;

  return (
    <section class="dashboard-card dashboard-months" aria-labelledby="dashboard-months-title">
      <div class="dashboard-section-head">
        <h2 id="dashboard-months-title" class="dashboard-heading">
          6-month overview
        </h2>
        {wide && (
          <div class="dashboard-legend" data-testid="months-legend">
            <span class="dashboard-legend-entry">
              <span class="dashboard-legend-mark" style={{ background: INCOME_COLOR }} />
              Income
            </span>
            <span class="dashboard-legend-entry">
              <span class="dashboard-legend-mark" style={{ background: EXPENSE_COLOR }} />
              Expense
            </span>
          </div>
        )}
      </div>
      <div class="chart-frame" ref={ref}>
        <svg viewBox={`0 0 ${width} ${HEIGHT}`} width="100%" data-testid="months-chart" role="list">
          {axis.ticks.map((tick) => (
            <text
              key={tick.value}
              class="months-tick"
              x={MARGIN.left - 8}
              y={y(tick.value)}
              text-anchor="end"
              dominant-baseline="middle"
              font-size={11}
              fill={LABEL_COLOR}
            >
              {tick.label}
            </text>
          ))}
          {months.map((month) => {
            const left = x(month.key) ?? 0;
            const centre = left + x.bandwidth() / 2;
            const on = pointed === month.key;
            return (
              <g
                key={month.key}
                class="chart-focus months-group"
                data-month={month.key}
                role="listitem"
                tabIndex={0}
                aria-label={`${month.label}: Income ${month.incomeText}, Expense ${month.expenseText}`}
                onMouseEnter={() => setPointed(month.key)}
                onMouseLeave={() => setPointed(null)}
                onFocusIn={() => setPointed(month.key)}
                onFocusOut={() => setPointed(null)}
              >
                <rect
                  class="chart-hit"
                  x={left}
                  y={MARGIN.top}
                  width={x.bandwidth()}
                  height={bottom - MARGIN.top}
                  fill={on ? "rgb(255 255 255 / 0.04)" : "transparent"}
                  data-testid={on ? "months-band" : undefined}
                />
                <rect
                  class="months-bar is-income"
                  x={centre - BAR_GAP / 2 - BAR_WIDTH}
                  y={bottom - barHeight(month.income)}
                  width={BAR_WIDTH}
                  height={barHeight(month.income)}
                  fill={INCOME_COLOR}
                />
                <rect
                  class="months-bar is-expense"
                  x={centre + BAR_GAP / 2}
                  y={bottom - barHeight(month.expense)}
                  width={BAR_WIDTH}
                  height={barHeight(month.expense)}
                  fill={EXPENSE_COLOR}
                />
                <text
                  class="months-label"
                  x={centre}
                  y={bottom + 18}
                  text-anchor="middle"
                  font-size={12}
                  fill={LABEL_COLOR}
                >
                  {month.label}
                </text>
              </g>
            );
          })}
        </svg>
        {shown && (
          <ChartTooltip
            place={{
              left: (((x(shown.key) ?? 0) + x.bandwidth() / 2) / width) * 100,
              top: ((MARGIN.top + bottom) / 2 / HEIGHT) * 100,
            }}
          >
            <div class="chart-tooltip-title">{shown.label}</div>
            <TooltipRow name="Income" value={shown.incomeText} color={INCOME_COLOR} />
            <TooltipRow name="Expense" value={shown.expenseText} color={EXPENSE_COLOR} />
          </ChartTooltip>
        )}
      </div>
    </section>
  );
}
