// The wallets screen's dialogs. They hold the fields while the user types and
// hand them back; what they start with and which currencies they offer come
// from the core's dialog answers.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import type { AddWalletDialog, EditWalletDialog, WalletFields } from "../../bridge";
import { CloseIcon, WalletIcon } from "../../common/icons";
import { ColorField, IconNameRow, MoneyDialogForm } from "../common/MoneyFormFields";
import { useFocusOnOpen } from "../common/useFocusOnOpen";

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
      class="field-input money-select"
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
    <MoneyDialogForm
      titleId="add-wallet-title"
      title="Add Wallet"
      boxClass="wallet-dialog"
      cancelLabel="Cancel"
      confirmLabel="Create Wallet"
      onCancel={onCancel}
      onConfirm={() => onCreate(fields)}
    >
      <IconNameRow
        nameId="add-wallet-name"
        icon={fields.icon}
        color={fields.color}
        name={fields.name}
        nameRef={nameRef}
        label="Name"
        placeholder="Wallet name"
        onIcon={(icon) => set({ icon })}
        onName={(name) => set({ name })}
      />
      <CurrencySelect
        id="add-wallet-currency"
        value={fields.currency}
        currencies={dialog.currencies}
        onValue={(currency) => set({ currency })}
      />
      <ColorField value={fields.color} labelId="add-wallet-color" onChange={(color) => set({ color })} />
    </MoneyDialogForm>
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
  const nameRef = useFocusOnOpen();
  const [iconIsEmoji, setIconIsEmoji] = useState(dialog.iconIsEmoji);
  useFrozenScroll();
  const set = (change: Partial<WalletFields>) => setFields((current) => ({ ...current, ...change }));
  const canSave = fields.name.trim() !== "";
  return (
    <MoneyDialogForm
      titleId="edit-wallet-title"
      title="Edit Wallet"
      boxClass="wallet-dialog"
      cancelLabel="Cancel"
      confirmLabel="Save"
      canConfirm={canSave}
      onCancel={onCancel}
      onConfirm={() => onSave(fields)}
    >
      <button type="button" class="dialog-close" aria-label="Close" onClick={onCancel}>
        <CloseIcon />
      </button>
      <div class="money-field">
        <label class="field-label" for="edit-wallet-name">
          Icon &amp; Name
        </label>
        <IconNameRow
          nameId="edit-wallet-name"
          icon={fields.icon}
          iconIsEmoji={iconIsEmoji}
          color={fields.color}
          glyph={<WalletIcon size={22} />}
          name={fields.name}
          nameRef={nameRef}
          onIcon={(icon) => {
            setIconIsEmoji(true);
            set({ icon });
          }}
          onName={(name) => set({ name })}
        />
      </div>
      <div class="money-field">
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
      <ColorField value={fields.color} onChange={(color) => set({ color })} />
    </MoneyDialogForm>
  );
}
