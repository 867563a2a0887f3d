// The New Budget and Edit Budget dialogs: one form, its title, buttons,
// placeholders, starting fields and categories from the core's answer. It
// keeps the fields while the user types and hands them back; whether a blank
// name or limit creates or changes anything is the core's to decide.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { BudgetDialog, BudgetFields } from "../../bridge";
import { AmountInput, ColorField, IconNameRow, MoneyDialogForm } from "../common/MoneyFormFields";
import { useFocusOnOpen } from "../common/useFocusOnOpen";
import "../common/moneyCards.css";

interface Props {
  dialog: BudgetDialog;
  // False while an edited budget's icon names a glyph rather than an emoji.
  iconIsEmoji?: boolean;
  onCancel(): void;
  onConfirm(fields: BudgetFields): void;
}

const readValue = (event: Event) => (event.currentTarget as HTMLSelectElement).value;

export function BudgetForm({ dialog, iconIsEmoji: startsAsEmoji = true, onCancel, onConfirm }: Props): VNode {
  const [fields, setFields] = useState<BudgetFields>(dialog.fields);
  const nameRef = useFocusOnOpen();
  const [iconIsEmoji, setIconIsEmoji] = useState(startsAsEmoji);
  const set = (change: Partial<BudgetFields>) => setFields((current) => ({ ...current, ...change }));
  return (
    <MoneyDialogForm
      titleId="budget-dialog-title"
      title={dialog.title}
      boxClass="budget-dialog"
      cancelLabel={dialog.cancelLabel}
      confirmLabel={dialog.confirmLabel}
      onCancel={onCancel}
      onConfirm={() => onConfirm(fields)}
    >
      <IconNameRow
        nameId="budget-name"
        icon={fields.icon}
        iconIsEmoji={iconIsEmoji}
        color={fields.color}
        name={fields.name}
        nameRef={nameRef}
        label="Name"
        placeholder={dialog.namePlaceholder}
        onIcon={(icon) => {
          setIconIsEmoji(true);
          set({ icon });
        }}
        onName={(name) => set({ name })}
      />
      <AmountInput
        id="budget-limit"
        label="Limit"
        placeholder={dialog.limitPlaceholder}
        value={fields.limit}
        onValue={(limit) => set({ limit })}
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
      <ColorField value={fields.color} onChange={(color) => set({ color })} />
    </MoneyDialogForm>
  );
}
