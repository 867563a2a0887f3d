// The fields the money screens' editor dialogs share: the icon picker beside
// the name (which takes the cursor when the dialog opens), a decimal amount
// and the colour swatches. They only draw the values they are given and hand
// every change back.
import type { Ref, VNode } from "preact";
import { ColorSwatches } from "./ColorSwatches";
import { EmojiIconPicker } from "./EmojiIconPicker";
import { useFocusOnOpen } from "./useFocusOnOpen";
import "./moneyCards.css";

const readValue = (event: Event) => (event.currentTarget as HTMLInputElement).value;

interface IconNameProps {
  nameId: string;
  icon: string;
  // False while the icon names a glyph rather than an emoji.
  iconIsEmoji?: boolean;
  color: string;
  glyph?: VNode;
  name: string;
  // The name's accessible name when no visible label points at it.
  label?: string;
  placeholder?: string;
  onIcon(icon: string): void;
  onName(name: string): void;
}

export function IconNameRow({ nameId, icon, iconIsEmoji, color, glyph, name, label, placeholder, onIcon, onName }: IconNameProps): VNode {
  const nameRef = useFocusOnOpen();
  return (
    <div class="money-icon-name">
      <EmojiIconPicker value={icon} iconIsEmoji={iconIsEmoji} color={color} glyph={glyph} onChange={onIcon} />
      <input
        ref={nameRef}
        id={nameId}
        class="field-input"
        aria-label={label}
        placeholder={placeholder}
        value={name}
        spellcheck={false}
        autoComplete="off"
        onInput={(event) => onName(readValue(event))}
      />
    </div>
  );
}

interface AmountProps {
  id: string;
  label: string;
  placeholder?: string;
  value: string;
  inputRef?: Ref<HTMLInputElement>;
  onValue(value: string): void;
}

// Kept as typed: whether it is a number is the core's to decide.
export function AmountInput({ id, label, placeholder, value, inputRef, onValue }: AmountProps): VNode {
  return (
    <input
      ref={inputRef}
      id={id}
      class="field-input"
      type="number"
      inputMode="decimal"
      step="any"
      aria-label={label}
      placeholder={placeholder}
      value={value}
      onInput={(event) => onValue(readValue(event))}
    />
  );
}

interface ColorProps {
  value: string;
  // The core's swatches; the shared ones when absent.
  colors?: string[];
  labelId?: string;
  onChange(color: string): void;
}

export function ColorField({ value, colors, labelId, onChange }: ColorProps): VNode {
  return (
    <div class="money-field">
      <span class="field-label" id={labelId}>
        Color
      </span>
      <ColorSwatches value={value} colors={colors} onChange={onChange} />
    </div>
  );
}
