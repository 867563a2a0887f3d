// The box a chart shows over what the pointer (or the keyboard) is on. It is
// placed in percent of the chart's drawing, so it follows the drawing's scale.
import type { ComponentChildren, VNode } from "preact";
import "./charts.css";

export interface TooltipPlace {
  // The anchor in percent of the drawing's width and height.
  left: number;
  top: number;
}

export function ChartTooltip({ place, children }: { place: TooltipPlace; children: ComponentChildren }): VNode {
  // Near the right edge the box opens to the left of its anchor.
  const side = place.left > 60 ? "is-left" : "is-right";
  return (
    <div
      class={`chart-tooltip ${side}`}
      role="tooltip"
      data-testid="chart-tooltip"
      style={{ left: `${place.left}%`, top: `${place.top}%` }}
    >
      {children}
    </div>
  );
}

// One line of the box: a name and its value, with an optional colour mark.
export function TooltipRow({ name, value, color }: { name: string; value: string; color?: string }): VNode {
  return (
    <div class="chart-tooltip-row">
      {color && <span class="chart-tooltip-mark" style={{ background: color }} />}
      <span class="chart-tooltip-name">{name}</span>
      <span class="chart-tooltip-value">{value}</span>
    </div>
  );
}
