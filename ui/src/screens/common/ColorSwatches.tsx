// The colour swatches of every editor with a colour.
//
//   <ColorSwatches value="#00D1A0" onChange={(color) => …} />
//
// Props: `value` the chosen colour (#RRGGBB), `onChange(color)` called with
// the swatch pressed; optional `count` shows only the first swatches (the goal
// editor offers six) and `label` names the group for screen readers. The
// colours come from the core, in its order; the chosen one is ringed and
// slightly enlarged. An editor whose own answer names its colours passes them
// as `colors` instead.
import type { VNode } from "preact";
import { useChoosers } from "./useChoosers";
import "./choosers.css";

export interface ColorSwatchesProps {
  value: string;
  onChange(color: string): void;
  count?: number;
  label?: string;
  colors?: string[];
}

export function ColorSwatches({ value, onChange, count, label = "Color", colors: given }: ColorSwatchesProps): VNode {
  const choosers = useChoosers();
  const colors = (given ?? choosers?.colorSwatches ?? []).slice(0, count);
  const chosen = value.toLowerCase();
  return (
    <div class="color-swatches" role="radiogroup" aria-label={label}>
      {colors.map((color) => {
        const selected = color.toLowerCase() === chosen;
        return (
          <button
            key={color}
            type="button"
            class={`color-swatch${selected ? " is-selected" : ""}`}
            role="radio"
            aria-checked={selected}
            aria-label={color}
            title={color}
            data-color={color}
            style={{ background: color, "--swatch": color }}
            onClick={() => onChange(color)}
          />
        );
      })}
    </div>
  );
}
