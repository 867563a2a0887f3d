// The wallets screen's dialogs. They hold the fields while the user types and
// hand them back; what they start with and which currencies they offer come
// from the core's dialog answers.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import type { AddWalletDialog, EditWalletDialog, WalletFields } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CloseIcon, WalletIcon } from "../../common/icons";
import { ColorSwatches } from "../common/ColorSwatches";
import { EmojiIconPicker } from "../common/EmojiIconPicker";

function useFocusOnOpen() {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}

function CurrencySelect({
  id,
  value,
  currencies,
  onValue,
}: {
  id: string;
  value: string;
  currencies: string[];
  onValue(currency: string): void;
}): VNode {
  return (
    <select
      id={id}
      class="field-input wallet-currency"
      aria-label="Currency"
      value={value}
      onChange={(event) => onValue((event.currentTarget as HTMLSelectElement).value)}
    >
      {currencies.map((code) => (
        <option key={code} value={code}>
          {code}
        </option>
      ))}
    </select>
  );
}

export function AddWalletForm({
  dialog,
  onCancel,
  onCreate,
}: {
  dialog: AddWalletDialog;
  onCancel(): void;
  onCreate(fields: WalletFields): void;
}): VNode {
  const [fields, setFields] = useState<WalletFields>(dialog.fields);
  const nameRef = useFocusOnOpen();
  const set = (change: Partial<WalletFields>) => setFields((current) => ({ ...current, ...change }));
  return (
    <Dialog labelledBy="add-wallet-title" onClose={onCancel} class="wallet-dialog">
      <form
        class="wallet-form"
        onSubmit={(event) => {
          event.preventDefault();
          onCreate(fields);
        }}
      >
        <h2 id="add-wallet-title" class="wallet-dialog-title">
          Add Wallet
        </h2>
        <div class="wallet-icon-name">
          <EmojiIconPicker value={fields.icon} color={fields.color} onChange={(icon) => set({ icon })} />
          <input
            ref={nameRef}
            id="add-wallet-name"
            class="field-input"
            aria-label="Name"
            placeholder="Wallet name"
            value={fields.name}
            spellcheck={false}
            autoComplete="off"
            onInput={(event) => set({ name: (event.currentTarget as HTMLInputElement).value })}
          />
        </div>
        <CurrencySelect
          id="add-wallet-currency"
          value={fields.currency}
          currencies={dialog.currencies}
          onValue={(currency) => set({ currency })}
        />
        <div class="wallet-field">
          <span class="field-label" id="add-wallet-color">
            Color
          </span>
          <ColorSwatches value={fields.color} onChange={(color) => set({ color })} />
        </div>
        <div class="wallet-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary">
            Create Wallet
          </button>
        </div>
      </form>
    </Dialog>
  );
}

// While the Edit dialog is open the screen behind it stays where it is.
function useFrozenScroll() {
  useEffect(() => {
    const scrollers = [...document.querySelectorAll<HTMLElement>(".pull-area")];
    const before = scrollers.map((el) => el.style.overflowY);
    scrollers.forEach((el) => (el.style.overflowY = "hidden"));
    document.body.style.overflow = "hidden";
    return () => {
      scrollers.forEach((el, i) => (el.style.overflowY = before[i]));
      document.body.style.overflow = "";
    };
  }, []);
}

export function EditWalletForm({
  dialog,
  onCancel,
  onSave,
}: {
  dialog: EditWalletDialog;
  onCancel(): void;
  onSave(fields: WalletFields): void;
}): VNode {
  const [fields, setFields] = useState<WalletFields>(dialog.fields);
  const [iconIsEmoji, setIconIsEmoji] = useState(dialog.iconIsEmoji);
  const nameRef = useFocusOnOpen();
  useFrozenScroll();
  const set = (change: Partial<WalletFields>) => setFields((current) => ({ ...current, ...change }));
  const canSave = fields.name.trim() !== "";
  return (
    <Dialog labelledBy="edit-wallet-title" onClose={onCancel} class="wallet-dialog">
      <form
        class="wallet-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (canSave) onSave(fields);
        }}
      >
        <h2 id="edit-wallet-title" class="wallet-dialog-title">
          Edit Wallet
        </h2>
        <button type="button" class="dialog-close" aria-label="Close" onClick={onCancel}>
          <CloseIcon />
        </button>
        <div class="wallet-field">
          <label class="field-label" for="edit-wallet-name">
            Icon &amp; Name
          </label>
          <div class="wallet-icon-name">
            <EmojiIconPicker
              value={fields.icon}
              iconIsEmoji={iconIsEmoji}
              color={fields.color}
              glyph={<WalletIcon size={22} />}
              onChange={(icon) => {
                setIconIsEmoji(true);
                set({ icon });
              }}
            />
            <input
              ref={nameRef}
              id="edit-wallet-name"
              class="field-input"
              value={fields.name}
              spellcheck={false}
              autoComplete="off"
              onInput={(event) => set({ name: (event.currentTarget as HTMLInputElement).value })}
            />
          </div>
        </div>
        <div class="wallet-field">
          <label class="field-label" for="edit-wallet-currency">
            Currency
          </label>
          <CurrencySelect
            id="edit-wallet-currency"
            value={fields.currency}
            currencies={dialog.currencies}
            onValue={(currency) => set({ currency })}
          />
        </div>
        <div class="wallet-field">
          <span class="field-label">Color</span>
          <ColorSwatches value={fields.color} onChange={(color) => set({ color })} />
        </div>
        <div class="wallet-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={!canSave}>
            Save
          </button>
        </div>
      </form>
    </Dialog>
  );
}
