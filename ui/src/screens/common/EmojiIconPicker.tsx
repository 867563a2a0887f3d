// The emoji icon picker of every editor with an icon.
//
//   <EmojiIconPicker value={icon} iconIsEmoji={isEmoji} color={color} onChange={(icon) => …} />
//
// Props: `value` the current icon (may be empty), `onChange(icon)` called with
// the emoji chosen. Optional: `iconIsEmoji` (from the core; false draws the
// icon as the generic `glyph`, for icons that name a built-in glyph rather
// than an emoji), `color` (the tile's tint, #RRGGBB), `glyph` (defaults to a
// tag) and `id`. The holder must set `iconIsEmoji` back to true once the user
// picked an emoji.
//
// Closed it is a square button; open, a panel under it shows one group of
// emojis at a time. The group shown starts at the first group and is kept for
// as long as the picker stays mounted, i.e. while its editor is open.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { ChevronLeftIcon, ChevronRightIcon, TagIcon } from "../../common/icons";
import { useChoosers } from "./useChoosers";
import "./choosers.css";

export interface EmojiIconPickerProps {
  value: string;
  iconIsEmoji?: boolean;
  onChange(icon: string): void;
  color?: string;
  glyph?: VNode;
  id?: string;
}

const NO_ICON = "🏷️";
const FALLBACK_TINT = "#8FA3BF";

export function EmojiIconPicker({
  value,
  iconIsEmoji = true,
  onChange,
  color = FALLBACK_TINT,
  glyph,
  id,
}: EmojiIconPickerProps): VNode {
  const choosers = useChoosers();
  const [open, setOpen] = useState(false);
  const [group, setGroup] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const groups = choosers?.emojiGroups ?? [];
  const shown = groups[group];

  // A press anywhere outside closes the panel without a change.
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onDown, true);
    return () => document.removeEventListener("mousedown", onDown, true);
  }, [open]);

  const step = (by: number) => setGroup((g) => (g + by + groups.length) % groups.length);

  const face =
    value === "" ? (
      NO_ICON
    ) : iconIsEmoji ? (
      value
    ) : (
      <span class="emoji-picker-glyph" style={{ color }}>
        {glyph ?? <TagIcon size={22} />}
      </span>
    );

  return (
    <div class="emoji-picker" ref={root}>
      <button
        id={id}
        type="button"
        class="emoji-picker-button"
        title="Pick icon"
        aria-label="Pick icon"
        aria-expanded={open}
        aria-haspopup="true"
        style={{ background: `${color}20`, borderColor: `${color}40` }}
        onClick={() => setOpen((o) => !o)}
        onKeyDown={(event) => {
          // Escape closes the panel, not the dialog around it.
          if (event.key === "Escape" && open) {
            event.stopPropagation();
            setOpen(false);
          }
        }}
      >
        {face}
      </button>
      {open && shown && (
        <div
          class="emoji-picker-panel"
          role="group"
          aria-label={shown.label}
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              event.stopPropagation();
              setOpen(false);
            }
          }}
        >
          <div class="emoji-picker-head">
            <button type="button" class="emoji-picker-arrow" aria-label="Previous group" onClick={() => step(-1)}>
              <ChevronLeftIcon size={16} />
            </button>
            <div class="emoji-picker-title">
              <span class="emoji-picker-label">{shown.label}</span>
              <span class="emoji-picker-dots">
                {groups.map((g, index) => (
                  <button
                    key={g.label}
                    type="button"
                    class={`emoji-picker-dot${index === group ? " is-current" : ""}`}
                    aria-label={g.label}
                    aria-current={index === group ? "true" : undefined}
                    onClick={() => setGroup(index)}
                  />
                ))}
              </span>
            </div>
            <button type="button" class="emoji-picker-arrow" aria-label="Next group" onClick={() => step(1)}>
              <ChevronRightIcon size={16} />
            </button>
          </div>
          <div class="emoji-picker-grid">
            {shown.emojis.map((emoji) => (
              <button
                key={emoji}
                type="button"
                class={`emoji-picker-emoji${iconIsEmoji && emoji === value ? " is-current" : ""}`}
                aria-pressed={iconIsEmoji && emoji === value}
                onClick={() => {
                  onChange(emoji);
                  setOpen(false);
                }}
              >
                {emoji}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
