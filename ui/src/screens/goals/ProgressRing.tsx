// A goal's progress as a ring: a faint full circle under an arc in the accent
// that starts at the top and runs clockwise over the percent of the
// circumference, with the core's percent text in the middle.
import type { VNode } from "preact";

const SIZE = 90;
const CENTRE = SIZE / 2;
const RADIUS = 36;
const STROKE = 7;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RADIUS;

// The arc's length for a percent; a percent outside 0..100 is drawn at the
// nearer end rather than past the ring.
export function ringArc(percent: number): number {
  const clamped = Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0;
  return (RING_CIRCUMFERENCE * clamped) / 100;
}

export function ProgressRing({ percent, text, accent }: { percent: number; text: string; accent: string }): VNode {
  const arc = ringArc(percent);
  return (
    <svg class="goal-ring" width={SIZE} height={SIZE} viewBox={`0 0 ${SIZE} ${SIZE}`} role="img" aria-label={text}>
      <circle cx={CENTRE} cy={CENTRE} r={RADIUS} fill="none" stroke="rgba(255,255,255,0.1)" stroke-width={STROKE} />
      {/* A round cap draws a dot even for a dash of length 0: no arc at 0. */}
      {arc > 0 && (
        <circle
          class="goal-ring-arc"
          cx={CENTRE}
          cy={CENTRE}
          r={RADIUS}
          fill="none"
          stroke={accent}
          stroke-width={STROKE}
          stroke-linecap="round"
          stroke-dasharray={`${arc.toFixed(2)} ${RING_CIRCUMFERENCE.toFixed(2)}`}
          transform={`rotate(-90 ${CENTRE} ${CENTRE})`}
        />
      )}
      <text class="goal-ring-text" x={CENTRE} y={CENTRE} text-anchor="middle" dominant-baseline="central">
        {text}
      </text>
    </svg>
  );
}
