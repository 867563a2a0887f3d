// Parts the money screens' cards share: the tinted icon tile and the Edit and
// Delete buttons.
import type { VNode } from "preact";
import { PencilIcon, TrashIcon } from "./actionIcons";
import "./moneyCards.css";

interface TileProps {
  color: string;
  icon: string;
  iconIsEmoji: boolean;
  // The screen's own class for the emoji, e.g. "goal-card-emoji".
  emojiClass: string;
  // Drawn instead of the icon when it names a glyph rather than an emoji.
  glyph: VNode;
}

export function MoneyTile({ color, icon, iconIsEmoji, emojiClass, glyph }: TileProps): VNode {
  return (
    <span class="money-tile" style={{ background: `${color}20` }}>
      {iconIsEmoji ? <span class={emojiClass}>{icon}</span> : glyph}
    </span>
  );
}

interface ActionsProps {
  // The card's name, for the buttons' accessible names.
  name: string;
  // A button is drawn only for the actions given.
  onEdit?(): void;
  onDelete?(): void;
  // For a card that opens on a click: a click on the buttons must not open it.
  keepsClicks?: boolean;
  class?: string;
}

export function MoneyCardActions({ name, onEdit, onDelete, keepsClicks = false, class: extra }: ActionsProps): VNode {
  return (
    <div
      class={`money-card-actions${extra ? ` ${extra}` : ""}`}
      onClick={keepsClicks ? (event) => event.stopPropagation() : undefined}
    >
      {onEdit && (
        <button type="button" class="money-card-action" aria-label={`Edit ${name}`} title="Edit" onClick={onEdit}>
          <PencilIcon />
        </button>
      )}
      {onDelete && (
        <button type="button" class="money-card-action is-danger" aria-label={`Delete ${name}`} title="Delete" onClick={onDelete}>
          <TrashIcon />
        </button>
      )}
    </div>
  );
}
