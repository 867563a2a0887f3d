// The category dialog in its four uses (new, new subcategory, edit, edit
// subcategory). Which fields show, the title and the first values come from
// the core with the dialog; the page only keeps what is typed until Save.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { CategoryDialog as DialogModel, CategoryFields, EntryType } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CheckIcon } from "../../common/icons";
import { ColorSwatches } from "../common/ColorSwatches";
import { EmojiIconPicker } from "../common/EmojiIconPicker";
import "./categories.css";

const TYPES: EntryType[] = ["expense", "income"];

export function TypeSwitch({ value, onChange }: { value: EntryType; onChange(type: EntryType): void }): VNode {
  return (
    <div class="category-type-switch" role="radiogroup" aria-label="Type">
      {TYPES.map((type) => (
        <button
          key={type}
          type="button"
          role="radio"
          aria-checked={value === type}
          class={`category-type-option${value === type ? " is-chosen" : ""}`}
          onClick={() => onChange(type)}
        >
          {type}
        </button>
      ))}
    </div>
  );
}

export function CategoryDialog({
  dialog,
  onSave,
  onClose,
}: {
  dialog: DialogModel;
  onSave(fields: CategoryFields): void;
  onClose(fields: CategoryFields): void;
}): VNode {
  const [fields, setFields] = useState<CategoryFields>(dialog.fields);
  const [iconIsEmoji, setIconIsEmoji] = useState(dialog.iconIsEmoji);
  const set = (change: Partial<CategoryFields>) => setFields((f) => ({ ...f, ...change }));
  const canSave = fields.name.trim() !== "";
  const save = () => {
    if (canSave) onSave({ ...fields });
  };

  return (
    <Dialog labelledBy="category-dialog-title" onClose={() => onClose(fields)} class="category-dialog">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <h2 id="category-dialog-title" class="category-dialog-title">
          {dialog.title}
        </h2>
        {dialog.subtitle && <p class="category-dialog-subtitle">{dialog.subtitle}</p>}
        {dialog.showTypeSwitch && <TypeSwitch value={fields.type} onChange={(type) => set({ type })} />}
        <div class="category-dialog-name-row">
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
            class="field-input category-dialog-name"
            type="text"
            placeholder="Name"
            value={fields.name}
            data-autofocus
            onInput={(event) => set({ name: event.currentTarget.value })}
          />
        </div>
        <div class="category-dialog-label">Color</div>
        <ColorSwatches value={fields.color} onChange={(color) => set({ color })} />
        <div class="category-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={() => onClose(fields)}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={!canSave}>
            <CheckIcon /> Save
          </button>
        </div>
      </form>
    </Dialog>
  );
}
