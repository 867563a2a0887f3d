// The New Budget and Edit Budget dialogs: one form, its title, buttons,
// placeholders, starting fields and categories from the core's answer. It
// keeps the fields while the user types and hands them back; whether a blank
// name or limit creates or changes anything is the core's to decide.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { BudgetDialog, BudgetFields } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { ColorSwatches } from "../common/ColorSwatches";
import { EmojiIconPicker } from "../common/EmojiIconPicker";
import { useFocusOnOpen } from "../common/useFocusOnOpen";
import "../common/moneyCards.css";

interface Props {
  dialog: BudgetDialog;
  // False while an edited budget's icon names a glyph rather than an emoji.
  iconIsEmoji?: boolean;
  onCancel(): void;
  onConfirm(fields: BudgetFields): void;
}

const readValue = (event: Event) => (event.currentTarget as HTMLInputElement | HTMLSelectElement).value;

export function BudgetForm({ dialog, iconIsEmoji: startsAsEmoji = true, onCancel, onConfirm }: Props): VNode {
  const [fields, setFields] = useState<BudgetFields>(dialog.fields);
  const [iconIsEmoji, setIconIsEmoji] = useState(startsAsEmoji);
  const nameRef = useFocusOnOpen();
  const set = (change: Partial<BudgetFields>) => setFields((current) => ({ ...current, ...change }));
  return (
    <Dialog labelledBy="budget-dialog-title" onClose={onCancel} class="budget-dialog">
      <form
        class="money-form"
        onSubmit={(event) => {
          event.preventDefault();
          onConfirm(fields);
        }}
      >
        <h2 id="budget-dialog-title" class="money-dialog-title">
          {dialog.title}
        </h2>
        <div class="money-icon-name">
          <EmojiIconPicker
            value={fields.icon}
            iconIsEmoji={iconIsEmoji}
            color={fields.color}
            onChange={(icon) => {
              setIconIsEmoji(true);
              set({ icon });
            }}
          />
          <input
            ref={nameRef}
            id="budget-name"
            class="field-input"
            aria-label="Name"
            placeholder={dialog.namePlaceholder}
            value={fields.name}
            spellcheck={false}
            autoComplete="off"
            onInput={(event) => set({ name: readValue(event) })}
          />
        </div>
        <input
          id="budget-limit"
          class="field-input"
          type="number"
          inputMode="decimal"
          step="any"
          aria-label="Limit"
          placeholder={dialog.limitPlaceholder}
          value={fields.limit}
          onInput={(event) => set({ limit: readValue(event) })}
        />
        <select
          id="budget-category"
          class="field-input money-select"
          aria-label="Category"
          value={fields.categoryId}
          onChange={(event) => set({ categoryId: readValue(event) })}
        >
          {dialog.categories.map((category) => (
            <option key={category.id} value={category.id}>
              {category.name}
            </option>
          ))}
        </select>
        <div class="money-field">
          <span class="field-label">Color</span>
          <ColorSwatches value={fields.color} onChange={(color) => set({ color })} />
        </div>
        <div class="money-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            {dialog.cancelLabel}
          </button>
          <button type="submit" class="btn btn-primary">
            {dialog.confirmLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
