// A price against the one before it: the core's text with an up mark (warning
// colour) or a down mark (accent colour), plain when flat or first.
import type { VNode } from "preact";
import type { ChangeBadge as Badge } from "../../bridge";
import { DownMark, UpMark } from "../common/trendMarks";

export function ChangeBadge({ badge }: { badge: Badge }): VNode {
  return (
    <span class={`change-badge is-${badge.direction}`} data-direction={badge.direction}>
      {badge.direction === "up" && <UpMark size={12} />}
      {badge.direction === "down" && <DownMark size={12} />}
      {badge.text}
    </span>
  );
}
