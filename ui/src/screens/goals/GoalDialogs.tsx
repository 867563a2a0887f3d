// The goals screen's dialogs: New Goal and Add Progress. They hold the fields
// while the user types and hand them back; their texts, starting fields and
// swatches come from the core's answers, and whether a blank field creates or
// adds anything is the core's to decide.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { GoalFields, NewGoalDialog, ProgressDialog } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { TargetIcon } from "../../common/icons";
import { ColorSwatches } from "../common/ColorSwatches";
import { EmojiIconPicker } from "../common/EmojiIconPicker";
import { useFocusOnOpen } from "../common/useFocusOnOpen";
import "../common/moneyCards.css";

const readValue = (event: Event) => (event.currentTarget as HTMLInputElement).value;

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
    <Dialog labelledBy="goal-dialog-title" onClose={onCancel} class="goal-dialog">
      <form
        class="money-form"
        onSubmit={(event) => {
          event.preventDefault();
          onCreate(fields);
        }}
      >
        <h2 id="goal-dialog-title" class="money-dialog-title">
          {dialog.title}
        </h2>
        <div class="money-icon-name">
          <EmojiIconPicker
            value={fields.icon}
            color={fields.color}
            glyph={<TargetIcon size={22} />}
            onChange={(icon) => set({ icon })}
          />
          <input
            ref={nameRef}
            id="goal-name"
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
          id="goal-target"
          class="field-input"
          type="number"
          inputMode="decimal"
          step="any"
          aria-label="Target"
          placeholder={dialog.targetPlaceholder}
          value={fields.target}
          onInput={(event) => set({ target: readValue(event) })}
        />
        <div class="money-field">
          <span class="field-label">Color</span>
          <ColorSwatches value={fields.color} colors={dialog.colorSwatches} onChange={(color) => set({ color })} />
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
    <Dialog labelledBy="progress-dialog-title" describedBy="progress-dialog-message" onClose={onCancel} class="goal-dialog">
      <form
        class="money-form"
        onSubmit={(event) => {
          event.preventDefault();
          onAdd(amount);
        }}
      >
        <h2 id="progress-dialog-title" class="money-dialog-title">
          {dialog.title}
        </h2>
        <p id="progress-dialog-message" class="money-dialog-message">
          {dialog.message}
        </p>
        <input
          ref={amountRef}
          id="progress-amount"
          class="field-input"
          type="number"
          inputMode="decimal"
          step="any"
          aria-label="Amount"
          placeholder={dialog.placeholder}
          value={amount}
          onInput={(event) => setAmount(readValue(event))}
        />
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
