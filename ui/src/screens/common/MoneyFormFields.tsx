// What the money screens' editor dialogs share: the dialog's form with its
// title and Cancel/confirm buttons, the icon picker beside the name, a decimal
// amount and the colour swatches. They only draw the values they are given and hand every change
// back.
import type { ComponentChildren, Ref, VNode } from "preact";
import { Dialog } from "../../common/Dialog";
import { ColorSwatches } from "./ColorSwatches";
import { EmojiIconPicker } from "./EmojiIconPicker";
import "./moneyCards.css";

const readValue = (event: Event) => (event.currentTarget as HTMLInputElement).value;

interface DialogFormProps {
  titleId: string;
  title: ComponentChildren;
  // Sizes the dialog box like the screen's other dialogs.
  boxClass: string;
  describedBy?: string;
  cancelLabel: string;
  confirmLabel: string;
  // False greys the confirm button out and Enter does nothing.
  canConfirm?: boolean;
  onCancel(): void;
  onConfirm(): void;
  // Drawn between the title and the buttons.
  children: ComponentChildren;
}

export function MoneyDialogForm({
  titleId,
  title,
  boxClass,
  describedBy,
  cancelLabel,
  confirmLabel,
  canConfirm = true,
  onCancel,
  onConfirm,
  children,
}: DialogFormProps): VNode {
  return (
    <Dialog labelledBy={titleId} describedBy={describedBy} onClose={onCancel} class={boxClass}>
      <form
        class="money-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (canConfirm) onConfirm();
        }}
      >
        <h2 id={titleId} class="money-dialog-title">
          {title}
        </h2>
        {children}
        <div class="money-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="submit" class="btn btn-primary" disabled={!canConfirm}>
            {confirmLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

interface IconNameProps {
  nameId: string;
  icon: string;
  // False while the icon names a glyph rather than an emoji.
  iconIsEmoji?: boolean;
  color: string;
  glyph?: VNode;
  name: string;
  // From the dialog's useFocusOnOpen: the dialog must have drawn first, so that
  // it still sees its opener as the element to give the focus back to.
  nameRef: Ref<HTMLInputElement>;
  // The name's accessible name when no visible label points at it.
  label?: string;
  placeholder?: string;
  onIcon(icon: string): void;
  onName(name: string): void;
}

export function IconNameRow({ nameId, icon, iconIsEmoji, color, glyph, name, nameRef, label, placeholder, onIcon, onName }: IconNameProps): VNode {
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
