// The goals screen's dialogs: New Goal and Add Progress. They hold the fields
// while the user types and hand them back; their texts, starting fields and
// swatches come from the core's answers, and whether a blank field creates or
// adds anything is the core's to decide.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { GoalFields, NewGoalDialog, ProgressDialog } from "../../bridge";
import { TargetIcon } from "../../common/icons";
import { AmountInput, ColorField, IconNameRow, MoneyDialogForm } from "../common/MoneyFormFields";
import { useFocusOnOpen } from "../common/useFocusOnOpen";

export function NewGoalForm({
  dialog,
  onCancel,
  onCreate,
}: {
  dialog: NewGoalDialog;
  onCancel(): void;
  onCreate(fields: GoalFields): void;
}): VNode {
  const [fields, setFields] = useState<GoalFields>(dialog.fields);
  const nameRef = useFocusOnOpen();
  const set = (change: Partial<GoalFields>) => setFields((current) => ({ ...current, ...change }));
  return (
    <MoneyDialogForm
      titleId="goal-dialog-title"
      title={dialog.title}
      boxClass="goal-dialog"
      cancelLabel={dialog.cancelLabel}
      confirmLabel={dialog.confirmLabel}
      onCancel={onCancel}
      onConfirm={() => onCreate(fields)}
    >
      <IconNameRow
        nameId="goal-name"
        icon={fields.icon}
        color={fields.color}
        glyph={<TargetIcon size={22} />}
        name={fields.name}
        nameRef={nameRef}
        label="Name"
        placeholder={dialog.namePlaceholder}
        onIcon={(icon) => set({ icon })}
        onName={(name) => set({ name })}
      />
      <AmountInput
        id="goal-target"
        label="Target"
        placeholder={dialog.targetPlaceholder}
        value={fields.target}
        onValue={(target) => set({ target })}
      />
      <ColorField value={fields.color} colors={dialog.colorSwatches} onChange={(color) => set({ color })} />
    </MoneyDialogForm>
  );
}

// The amount lives only while the dialog is open: closing, cancelling and
// adding all start the next one empty.
export function ProgressForm({
  dialog,
  onCancel,
  onAdd,
}: {
  dialog: ProgressDialog;
  onCancel(): void;
  onAdd(amount: string): void;
}): VNode {
  const [amount, setAmount] = useState("");
  const amountRef = useFocusOnOpen();
  return (
    <MoneyDialogForm
      titleId="progress-dialog-title"
      title={dialog.title}
      boxClass="goal-dialog"
      describedBy="progress-dialog-message"
      cancelLabel={dialog.cancelLabel}
      confirmLabel={dialog.confirmLabel}
      onCancel={onCancel}
      onConfirm={() => onAdd(amount)}
    >
      <p id="progress-dialog-message" class="money-dialog-message">
        {dialog.message}
      </p>
      <AmountInput
        id="progress-amount"
        label="Amount"
        placeholder={dialog.placeholder}
        value={amount}
        inputRef={amountRef}
        onValue={setAmount}
      />
    </MoneyDialogForm>
  );
}
