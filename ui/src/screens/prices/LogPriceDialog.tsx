// "Log Price Point": keeps the fields while the user types; the core checks
// and stores them. An error keeps the dialog open with the core's words.
import type { ComponentChildren, JSX, Ref, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { prices, toBridgeError, type PriceFields } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { FormError } from "../../common/fields";
import { AlertIcon, CloseIcon } from "../../common/icons";

const SAVE_FAILED_TEXT = "Failed to save record";

interface Props {
  initial: PriceFields;
  productNames: string[];
  onCancel(): void;
  onSaved(): void;
}

type FieldKey = keyof PriceFields;

// One field of the dialog: its label above the input, and anything that
// belongs to the input (the name's suggestions) after it.
function LabelledInput({
  id,
  label,
  inputRef,
  children,
  ...input
}: JSX.InputHTMLAttributes<HTMLInputElement> & {
  id: string;
  label: string;
  inputRef?: Ref<HTMLInputElement>;
  children?: ComponentChildren;
}): VNode {
  return (
    <div class="field">
      <label class="field-label" for={id}>
        {label}
      </label>
      <input ref={inputRef} id={id} class="field-input" {...input} />
      {children}
    </div>
  );
}

export function LogPriceDialog({ initial, productNames, onCancel, onSaved }: Props): VNode {
  const [fields, setFields] = useState<PriceFields>(initial);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  const first = useRef<HTMLInputElement>(null);

  useEffect(() => {
    // A preset name goes straight on to the price.
    (initial.name ? document.getElementById("log-price-price") : first.current)?.focus();
    return () => {
      live.current = false;
    };
  }, []);

  const input = (key: FieldKey) => (event: Event) => {
    const value = (event.currentTarget as HTMLInputElement).value;
    setFields((current) => ({ ...current, [key]: value }));
  };

  const save = (event: Event) => {
    event.preventDefault();
    if (saving) return;
    setError(null);
    setSaving(true);
    prices.logPrice(fields).then(
      (answer) => {
        if (!live.current) return;
        setSaving(false);
        if (answer.saved) onSaved();
        else setError(answer.error ?? SAVE_FAILED_TEXT);
      },
      (reason) => {
        console.error("[prices] Failed to add price record:", toBridgeError(reason).message);
        if (!live.current) return;
        setSaving(false);
        setError(toBridgeError(reason).message || SAVE_FAILED_TEXT);
      },
    );
  };

  return (
    <Dialog labelledBy="log-price-title" describedBy="log-price-subtitle" onClose={onCancel} class="price-dialog">
      <button type="button" class="dialog-close" aria-label="Close" onClick={onCancel}>
        <CloseIcon />
      </button>
      <form class="price-form" noValidate onSubmit={save}>
        <div class="price-dialog-heading">
          <h2 id="log-price-title" class="price-dialog-title">
            Log Price Point
          </h2>
          <p id="log-price-subtitle" class="price-dialog-subtitle">
            Record a price fluctuation for an item
          </p>
        </div>
        <LabelledInput
          id="log-price-name"
          label="Product Name"
          inputRef={first}
          list="log-price-names"
          required
          autoComplete="off"
          spellcheck={false}
          placeholder="e.g. Milk 1 Gal, Eggs, Picanha..."
          value={fields.name}
          onInput={input("name")}
        >
          <datalist id="log-price-names">
            {productNames.map((name) => (
              <option key={name} value={name} />
            ))}
          </datalist>
        </LabelledInput>
        <LabelledInput
          id="log-price-store"
          label="Store"
          autoComplete="off"
          spellcheck={false}
          placeholder="e.g. Costco, Walmart..."
          value={fields.store}
          onInput={input("store")}
        />
        <div class="price-form-row">
          <LabelledInput
            id="log-price-price"
            label="Unit Price ($)"
            type="number"
            inputMode="decimal"
            min="0"
            step="0.01"
            required
            placeholder="0.00"
            value={fields.price}
            onInput={input("price")}
          />
          <LabelledInput
            id="log-price-quantity"
            label="Quantity"
            type="number"
            inputMode="numeric"
            min="1"
            step="1"
            value={fields.quantity}
            onInput={input("quantity")}
          />
        </div>
        <LabelledInput
          id="log-price-date"
          label="Date"
          type="date"
          required
          value={fields.date}
          onInput={input("date")}
        />
        {error !== null && (
          <FormError id="log-price-error">
            <AlertIcon />
            <span data-testid="log-price-error">{error}</span>
          </FormError>
        )}
        <div class="price-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={saving}>
            {saving ? "Saving…" : "Save Price Point"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
