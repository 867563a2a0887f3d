// The add-transaction page: a fresh form, its figures while the user types
// (items, the shipping/tax/discount summary, the mismatch button, the
// recurring card's texts, whether leaving would lose data), the item-line
// rules, and the save, which runs the whole sequence in the core and reports
// how far it got. The form's fields travel as typed; the core reads them.
import type { EntryType, Schedule } from "./store";
import { call, type NoArgs } from "./transport";
import type { Confirmation } from "./wallets";

// One line of the items editor, the same shape as a scanned receipt's items.
export interface ItemLine {
  name: string;
  quantity?: number | null; // absent counts as 1
  unit_price: number | null;
  total: number | null;
}

export interface EntryForm {
  type: EntryType;
  amount: string;
  title: string;
  date: string; // "yyyy-MM-dd"
  time: string; // "HH:mm"
  categoryId: string;
  walletId: string;
  notes: string;
  items: ItemLine[];
  shipping: string;
  tax: string;
  discount: string;
  recurringOn: boolean;
  recurring: Schedule | null;
  possibleDuplicate: boolean;
}

export interface WalletChoice {
  id: string;
  name: string;
}

// A fresh form (today, the current time, the first wallet) and the key its
// save is booked under: saving twice with one key books once.
export interface NewEntry {
  form: EntryForm;
  saveToken: string;
  wallets: WalletChoice[];
  showWallet: boolean;
}

export interface ItemRow {
  position: number; // 1-based
  name: string;
  quantityText: string;
  unitText: string; // "$3.00" or "—"
  totalText: string; // "$6.00" or "-$1.50"
  discount: boolean;
}

export interface SummaryLine {
  label: string; // "Items subtotal", "Shipping", "Tax", "Discount / credit", "Total"
  value: string; // "$12.00", "+$4.00", "−$1.00"
}

export interface EntryFigures {
  itemRows: ItemRow[];
  itemCount: number;
  itemsSubtotalText: string | null; // while the list is not empty
  discountNote: string | null; // "(Discount: -$1.50)"
  showExtras: boolean; // the shipping, tax and discount card (expenses)
  summary: SummaryLine[] | null;
  // "Amount is $10.00 — use $12.50 instead" and the amount text it sets.
  mismatch: { text: string; amount: string } | null;
  hasUnsavedData: boolean;
  recurringTitle: string; // "Recurring Expense"
  recurringSubtitle: string;
  recurringNext: string | null; // the config's next date while on with a config
}

// How the save went. `problem`: a validation message, nothing written.
// `error`: a failure part-way; `kept` says what stays written. Saving again
// with the same key and unchanged form finishes the remaining steps.
export interface EntrySaveOutcome {
  saved: boolean;
  problem: string | null;
  error: string | null;
  kept: string | null;
  transactionId: string | null;
  route: string | null; // "/transactions?year=2025&month=11"
}

type View = { viewId: string };

export type EntryCommands = {
  "entry.newForm": { args: View; result: NewEntry };
  "entry.figures": { args: { form: EntryForm }; result: EntryFigures };
  "entry.addItem": { args: { name: string; quantity: string; unitPrice: string }; result: ItemLine | null };
  "entry.editItem": {
    args: { item: ItemLine; name: string; quantity: string; unitPrice: string; total: string };
    result: ItemLine;
  };
  "entry.save": { args: View & { saveToken: string; form: EntryForm }; result: EntrySaveOutcome };
  "entry.discardConfirmation": { args: NoArgs; result: Confirmation };
};

export const entry = {
  newForm: (viewId: string) => call("entry.newForm", { viewId }),
  figures: (form: EntryForm) => call("entry.figures", { form }),
  addItem: (name: string, quantity: string, unitPrice: string) => call("entry.addItem", { name, quantity, unitPrice }),
  editItem: (item: ItemLine, name: string, quantity: string, unitPrice: string, total: string) =>
    call("entry.editItem", { item, name, quantity, unitPrice, total }),
  save: (viewId: string, saveToken: string, form: EntryForm) => call("entry.save", { viewId, saveToken, form }),
  discardConfirmation: () => call("entry.discardConfirmation"),
};
