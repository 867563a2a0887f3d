// One ring of the category chart: its slices with a 2° gap, the number of
// slices in the centre, and the slice under the pointer (on the ring or its
// legend line) told in the centre instead.
import type { VNode } from "preact";
import { useMemo, useState } from "preact/hooks";
import { arc, pie, type PieArcDatum } from "d3-shape";
import type { Ring, RingSlice } from "../../bridge";

const INNER_RADIUS = 38;
const OUTER_RADIUS = 58;
const GAP = (2 * Math.PI) / 180;

const layout = pie<RingSlice>()
  .value((slice) => slice.value)
  .sort(null)
  .padAngle(GAP);
const slicePath = arc<PieArcDatum<RingSlice>>().innerRadius(INNER_RADIUS).outerRadius(OUTER_RADIUS);

function RingCentre({ ring, pointed }: { ring: Ring; pointed: RingSlice | null }): VNode {
  if (pointed === null) {
    return (
      <div class="ring-centre" data-testid="ring-centre">
        <span class="ring-centre-count">{ring.slices.length}</span>
        <span class="ring-centre-caption">Categories</span>
      </div>
    );
  }
  return (
    <div class="ring-centre is-pointed" data-testid="ring-centre">
      <span class="ring-centre-name">{pointed.name}</span>
      <span class="ring-centre-percent" style={{ color: ring.accent }}>
        {pointed.percentText}
      </span>
      <span class="ring-centre-value">{pointed.valueText}</span>
    </div>
  );
}

export function CategoryRing({ ring }: { ring: Ring }): VNode {
  const [pointedAt, setPointedAt] = useState<number | null>(null);
  const arcs = useMemo(() => layout(ring.slices), [ring.slices]);
  const pointed = pointedAt === null ? null : ring.slices[pointedAt] ?? null;
  const point = (index: number) => ({
    onMouseEnter: () => setPointedAt(index),
    onMouseLeave: () => setPointedAt(null),
  });

  return (
    <div class="category-ring" style={{ "--ring-accent": ring.accent }}>
      <h3 class="category-ring-heading">
        <span>{ring.label}</span>
        <span class="category-ring-total">{ring.totalText}</span>
      </h3>
      <div class="category-ring-body">
        <div class="category-ring-figure">
          <svg viewBox="-64 -64 128 128" class="category-ring-svg" aria-hidden="true">
            {arcs.map((piece, index) => (
              <path
                key={index}
                class={`category-ring-slice${pointedAt === index ? " is-pointed" : ""}`}
                d={slicePath(piece) ?? ""}
                fill={piece.data.color}
                {...point(index)}
              />
            ))}
          </svg>
          <RingCentre ring={ring} pointed={pointed} />
        </div>
        <ul class="category-ring-legend">
          {ring.slices.map((slice, index) => (
            <li key={index} class={`category-ring-entry${pointedAt === index ? " is-pointed" : ""}`} {...point(index)}>
              <span class="category-ring-dot" style={{ background: slice.color }} />
              <span class="category-ring-name">{slice.name}</span>
              <span class="category-ring-percent">{slice.percentText}</span>
              <span class="category-ring-value">{slice.valueText}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
