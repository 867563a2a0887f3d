// The add page's fresh form and the core's answers every test of the page
// needs, for the tests of the entry, receipts and statements folders.
import type { CategoryPicker, EntryFigures, EntryForm, NewEntry } from "../../bridge";
import type { FakeBridge } from "../../testing/fakeBridge";

export const FRESH_FORM: EntryForm = {
  type: "expense",
  amount: "",
  title: "",
  date: "2025-11-03",
  time: "14:05",
  categoryId: "",
  walletId: "w1",
  notes: "",
  items: [],
  shipping: "",
  tax: "",
  discount: "",
  recurringOn: false,
  recurring: null,
  possibleDuplicate: false,
};

export const NEW_ENTRY: NewEntry = {
  form: FRESH_FORM,
  saveToken: "token-1",
  wallets: [
    { id: "w1", name: "Checking" },
    { id: "w2", name: "Savings" },
  ],
  showWallet: true,
};

const PLAIN_FIGURES: EntryFigures = {
  itemRows: [],
  itemCount: 0,
  itemsSubtotalText: null,
  discountNote: null,
  showExtras: true,
  summary: null,
  mismatch: null,
  hasUnsavedData: false,
  recurringTitle: "Recurring Expense",
  recurringSubtitle: "Schedule repeat & queue next as pending",
  recurringNext: null,
};

const NO_CATEGORY: CategoryPicker = {
  hasSelection: false,
  selection: {
    id: "",
    name: "",
    icon: "🏷️",
    iconIsEmoji: true,
    color: "#00D1A0",
    subcategory: false,
    selected: false,
  },
  buttonLabel: "Select Category",
  entries: [],
};

// The page's store view "v1", a fresh form and plain figures for any form.
export function handleEntryPage(bridge: FakeBridge): void {
  bridge.handle("store.open", () => ({ viewId: "v1" }));
  bridge.handle("store.close", () => ({}));
  bridge.handle("entry.newForm", () => NEW_ENTRY);
  bridge.handle("entry.figures", () => PLAIN_FIGURES);
  bridge.handle("categories.picker", () => NO_CATEGORY);
  bridge.handle("categories.suggest", () => null);
}
