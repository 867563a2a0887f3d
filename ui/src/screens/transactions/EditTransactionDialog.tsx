// "Edit Transaction": the stored fields as the core words them, kept here
// while the user types and handed back whole on Save. Which categories and
// wallets are offered comes with the dialog.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import {
  toBridgeError,
  transactions,
  type ChoiceOption,
  type EditTransactionDialog as DialogModel,
  type EditTransactionFields,
} from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { FormError } from "../../common/fields";
import { AlertIcon, CheckIcon, CloseIcon } from "../../common/icons";
import { TypeSwitch } from "../categories/CategoryDialog";
import { ViewLoading } from "../common/ViewStatus";
import "./transactions.css";

export interface EditTransactionDialogProps {
  viewId: string;
  transactionId: string;
  onClose(): void;
  onSaved(): void;
}

type TextKey = Exclude<keyof EditTransactionFields, "type">;

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[transactions] ${what}:`, toBridgeError(reason).message);
}

export function EditTransactionDialog({ viewId, transactionId, onClose, onSaved }: EditTransactionDialogProps): VNode {
  const [dialog, setDialog] = useState<DialogModel | null>(null);
  const [fields, setFields] = useState<EditTransactionFields | null>(null);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    transactions.editDialog(viewId, transactionId).then((next) => {
      if (!live) return;
      if (next === null) {
        onClose();
        return;
      }
      setDialog(next);
      setFields(next.fields);
    }, logFailure("Could not open the Edit dialog"));
    return () => {
      live = false;
    };
  }, [viewId, transactionId]);

  const set = (change: Partial<EditTransactionFields>) => setFields((f) => (f ? { ...f, ...change } : f));
  const text = (key: TextKey) => ({
    value: fields?.[key] ?? "",
    onInput: (event: Event) => set({ [key]: (event.currentTarget as HTMLInputElement).value }),
  });

  const save = () => {
    if (!fields || saving) return;
    setSaving(true);
    setFailure(null);
    transactions.saveEdit(viewId, transactionId, fields).then(
      () => {
        onSaved();
        onClose();
      },
      (reason) => {
        logFailure("Could not save the transaction")(reason);
        setFailure(toBridgeError(reason).message);
        setSaving(false);
      },
    );
  };

  return (
    <Dialog labelledBy="edit-transaction-title" onClose={onClose} class="transaction-dialog transaction-edit">
      <h2 id="edit-transaction-title" class="transaction-dialog-title">
        Edit Transaction
      </h2>
      <p class="transaction-dialog-subtitle">Update the details below</p>
      <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
        <CloseIcon />
      </button>
      {!dialog || !fields ? (
        <ViewLoading />
      ) : (
        <form
          class="transaction-edit-form"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
        >
          {/* Another type has other categories: the chosen one goes. */}
          <TypeSwitch value={fields.type} onChange={(type) => set({ type, categoryId: "" })} />
          <EditField id="edit-transaction-amount" label="Amount">
            <input
              id="edit-transaction-amount"
              class="field-input"
              type="number"
              step="0.01"
              inputMode="decimal"
              required
              placeholder="0.00"
              {...text("amount")}
            />
          </EditField>
          <EditField id="edit-transaction-title-field" label="Title">
            <input
              id="edit-transaction-title-field"
              class="field-input"
              type="text"
              required
              spellcheck={false}
              autoComplete="off"
              placeholder="e.g. Pollotropical"
              {...text("title")}
            />
          </EditField>
          <EditField id="edit-transaction-date" label="Date">
            <input id="edit-transaction-date" class="field-input" type="date" required {...text("date")} />
          </EditField>
          <EditField id="edit-transaction-category" label="Category">
            <OptionSelect
              id="edit-transaction-category"
              required
              placeholder="Select…"
              options={dialog.categories[fields.type]}
              value={fields.categoryId}
              onValue={(categoryId) => set({ categoryId })}
            />
          </EditField>
          {dialog.showWallet && (
            <EditField id="edit-transaction-wallet" label="Wallet">
              <OptionSelect
                id="edit-transaction-wallet"
                options={dialog.wallets}
                value={fields.walletId}
                onValue={(walletId) => set({ walletId })}
              />
            </EditField>
          )}
          {fields.type === "expense" && (
            <div class="transaction-edit-extras">
              {(
                [
                  ["shipping", "Shipping"],
                  ["tax", "Tax"],
                  ["discount", "Discount"],
                ] as const
              ).map(([key, label]) => (
                <EditField key={key} id={`edit-transaction-${key}`} label={label}>
                  <input
                    id={`edit-transaction-${key}`}
                    class="field-input"
                    type="number"
                    step="0.01"
                    min="0"
                    inputMode="decimal"
                    placeholder="0.00"
                    {...text(key)}
                  />
                </EditField>
              ))}
            </div>
          )}
          <EditField id="edit-transaction-notes" label="Notes">
            <textarea
              id="edit-transaction-notes"
              class="field-input transaction-edit-notes"
              rows={3}
              placeholder="Optional notes…"
              value={fields.notes}
              onInput={(event) => set({ notes: event.currentTarget.value })}
            />
          </EditField>
          {failure !== null && (
            <FormError>
              <AlertIcon />
              <span>{failure}</span>
            </FormError>
          )}
          <div class="transaction-dialog-buttons">
            <button type="button" class="btn btn-secondary" onClick={onClose}>
              Cancel
            </button>
            <button type="submit" class="btn btn-primary" disabled={saving}>
              <CheckIcon size={16} /> Save
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}

function EditField({ id, label, children }: { id: string; label: string; children: ComponentChildren }): VNode {
  return (
    <div class="field">
      <label class="field-label" for={id}>
        {label}
      </label>
      {children}
    </div>
  );
}

function OptionSelect({
  id,
  options,
  value,
  required,
  placeholder,
  onValue,
}: {
  id: string;
  options: ChoiceOption[];
  value: string;
  required?: boolean;
  placeholder?: string;
  onValue(id: string): void;
}): VNode {
  return (
    <select
      id={id}
      class="field-input"
      required={required}
      value={value}
      onChange={(event) => onValue(event.currentTarget.value)}
    >
      {placeholder !== undefined && (
        <option value="" disabled>
          {placeholder}
        </option>
      )}
      {options.map((option) => (
        <option key={option.id} value={option.id}>
          {option.name}
        </option>
      ))}
    </select>
  );
}
