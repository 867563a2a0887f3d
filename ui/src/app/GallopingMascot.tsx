// The loading screen's mascot: a horse at full gallop. Every moving part turns
// about its own joint; the joint is the origin of the part's group, so the CSS
// rotations need no per-part origin.
import type { VNode } from "preact";

const BODY = "#2EE6A8";
const NEAR_LEG = "#1C8B72";
const SHADOW = "#0B3C35";
const HIGHLIGHT = "#5CF1C0";
const FAR_LEG = "#17584A";
const HAIR = "#166654";

interface LegProps {
  className: string;
  x: number;
  y: number;
  colour: string;
  hoof: string;
  thigh: number; // half width at the joint
}

// Upper part swings at the hip or shoulder; the lower part folds at the knee.
function Leg({ className, x, y, colour, hoof, thigh }: LegProps): VNode {
  return (
    <g transform={`translate(${x} ${y})`}>
      <g class={`mascot-hip ${className}`}>
        <path
          d={`M ${-thigh} -8 C ${-thigh} 6, -5 18, -3.2 26 L 3.6 26 C 5.5 16, ${thigh} 6, ${thigh} -8 Z`}
          fill={colour}
        />
        <g transform="translate(0 25)">
          <g class={`mascot-knee ${className}`}>
            <circle cx="0.2" cy="0" r="3.6" fill={colour} />
            <path d="M -3 0 L 3.4 0 L 2.6 21 L -2.4 21 Z" fill={colour} />
            <path d="M -3.4 20 L 3.2 20 L 4.6 25 L -3.8 25 Z" fill={hoof} />
          </g>
        </g>
      </g>
    </g>
  );
}

export function GallopingMascot(): VNode {
  return (
    <svg class="mascot" viewBox="0 0 240 160" role="img" aria-label="Galloping horse">
      <defs>
        {/* One light from above over body and neck; the head group has its own
            origin, so it gets the same gradient shifted by that origin. */}
        <linearGradient id="mascot-coat" gradientUnits="userSpaceOnUse" x1="0" y1="44" x2="0" y2="96">
          <stop offset="0" stop-color={HIGHLIGHT} />
          <stop offset="0.45" stop-color={BODY} />
          <stop offset="1" stop-color={NEAR_LEG} />
        </linearGradient>
        <linearGradient id="mascot-coat-head" href="#mascot-coat" x1="0" y1="-8" x2="0" y2="44" />
      </defs>

      <ellipse class="mascot-shadow" cx="118" cy="142" rx="56" ry="5" fill={SHADOW} />

      <g class="mascot-streaks" stroke={HIGHLIGHT} stroke-linecap="round" fill="none">
        <line class="mascot-streak" x1="22" y1="54" x2="50" y2="54" stroke-width="3" />
        <line class="mascot-streak" x1="8" y1="78" x2="42" y2="78" stroke-width="3.5" />
        <line class="mascot-streak" x1="20" y1="102" x2="46" y2="102" stroke-width="3" />
      </g>

      <g class="mascot-body">
        {/* Legs hang behind the body, which hides their joints; the far pair is darker. */}
        <Leg className="leg-front-far" x={146} y={80} colour={FAR_LEG} hoof={SHADOW} thigh={7} />
        <Leg className="leg-hind-far" x={92} y={78} colour={FAR_LEG} hoof={SHADOW} thigh={9} />
        <Leg className="leg-hind-near" x={82} y={80} colour={NEAR_LEG} hoof={SHADOW} thigh={10} />
        <Leg className="leg-front-near" x={154} y={82} colour={NEAR_LEG} hoof={SHADOW} thigh={7.5} />

        <g transform="translate(70 62)">
          <path
            class="mascot-tail"
            d="M 2 0 C -12 -6, -26 -2, -38 10 C -30 8, -24 9, -18 11 C -27 17, -33 26, -36 35 C -22 25, -10 15, 4 7 Z"
            fill={HAIR}
          />
        </g>

        <path
          d="M 66 70 C 64 54, 80 46, 98 50 C 116 54, 132 53, 146 47 C 160 50, 170 62, 168 76 C 166 88, 154 94, 140 93 C 120 95, 100 95, 86 92 C 74 90, 66 82, 66 70 Z"
          fill="url(#mascot-coat)"
        />

        <g transform="translate(152 52)">
          <g class="mascot-head">
            <path d="M -6 -2 C 0 -16, 10 -28, 22 -34 L 34 -26 C 28 -16, 20 0, 16 18 Z" fill="url(#mascot-coat-head)" />
            <path
              d="M 20 -38 C 28 -42, 36 -40, 40 -34 L 56 -16 C 59 -11, 54 -6, 48 -8 L 34 -16 C 28 -20, 22 -26, 20 -38 Z"
              fill="url(#mascot-coat-head)"
            />
            <path d="M 24 -38 L 26 -48 L 32 -39 Z" fill={NEAR_LEG} />
            <circle cx="35" cy="-30" r="2.2" fill={SHADOW} />
            <circle cx="51" cy="-12" r="1.3" fill={HAIR} />
            <path
              class="mascot-mane"
              d="M 24 -38 C 14 -36, 4 -26, -4 -8 L -12 -10 L -6 -15 L -16 -18 L -4 -22 L -10 -28 L 6 -29 L 2 -35 Z"
              fill={HAIR}
            />
          </g>
        </g>

      </g>
    </svg>
  );
}
