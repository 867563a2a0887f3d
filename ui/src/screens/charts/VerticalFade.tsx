// A colour fading downwards: the fill under the dashboard's balance line and
// the price tracker's lines.
import type { VNode } from "preact";

export function VerticalFade({ id, color, from, to }: { id: string; color: string; from: number; to: number }): VNode {
  return (
    <linearGradient id={id} x1="0" y1="0" x2="0" y2="1">
      <stop offset="0%" stop-color={color} stop-opacity={from} />
      <stop offset="100%" stop-color={color} stop-opacity={to} />
    </linearGradient>
  );
}
