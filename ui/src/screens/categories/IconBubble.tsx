// The round icon of a category: its emoji, else a stand-in (the first letter
// of the name on the page, a tag in the picker) in the category's colour, on
// a faint ground of that colour.
import type { ComponentChildren, VNode } from "preact";

// The colour at low opacity, written as hex alpha digits after the colour.
export const tint = (color: string, alpha: string) => `${color}${alpha}`;

export function IconBubble({
  icon,
  iconIsEmoji,
  color,
  fallback,
  size = "normal",
}: {
  icon: string;
  iconIsEmoji: boolean;
  color: string;
  fallback: ComponentChildren;
  size?: "normal" | "small";
}): VNode {
  return (
    <span
      class={`category-bubble${size === "small" ? " is-small" : ""}`}
      style={{ background: tint(color, "20"), color }}
      aria-hidden="true"
    >
      {iconIsEmoji ? icon : fallback}
    </span>
  );
}
