// The pieces through which a booked transaction is shown and changed: the
// list row, the detail view (with its receipt items, cleaned) and the edit
// dialog, plus one month's rows for the transactions screen.
import type { EntryType } from "./store";
import { call, type Done } from "./transport";
import type { Confirmation } from "./wallets";

export interface TransactionRow {
  id: string;
  title: string;
  color: string; // "#94a3b8" without a category
  avatar: { icon: string; isEmoji: boolean; letter: string };
  badge: "pending" | "expense" | "income";
  recurring: boolean;
  categoryChip: string | null; // "Food › Coffee" or "Food"
  pending: boolean;
  time: string;
  amountText: string; // "−$1,000.00" or "+$12.50"
}

export interface MonthTransactions {
  year: number;
  month: number; // 1..12
  title: string; // "November 2025"
  rows: TransactionRow[];
}

export interface DetailLine {
  label: string;
  value: string;
}

export interface TransactionDetail {
  id: string;
  state: "pending" | "income" | "expense";
  title: string;
  recurring: boolean;
  subtitle: string; // "Food · Jan 05, 2026 · 12:30"
  pending: { ruleId: string | null } | null;
  amountText: string; // "-$1,000.00" / "+$12.50"
  breakdown: DetailLine[] | null;
  recurringSeries: { ruleId: string } | null;
  notes: string | null;
  items: { name: string; quantityText: string; totalText: string }[];
  itemCount: number;
  deleteConfirmation: Confirmation;
}

export interface ChoiceOption {
  id: string;
  name: string;
}

export interface EditTransactionFields {
  type: EntryType;
  amount: string;
  title: string;
  date: string;
  categoryId: string;
  walletId: string;
  shipping: string;
  tax: string;
  discount: string;
  notes: string;
}

export interface EditTransactionDialog {
  transactionId: string;
  fields: EditTransactionFields;
  categories: { expense: ChoiceOption[]; income: ChoiceOption[] };
  wallets: ChoiceOption[];
  showWallet: boolean;
}

// The "Recurring Payments & Income" manager, ready to draw.
export interface RecurringManageModel {
  hasRules: boolean;
  emptyText: string;
  emptyHint: string;
  noActiveText: string;
  activeHeading: string;
  active: {
    id: string;
    title: string;
    amountText: string;
    scheduleText: string;
    nextText: string;
    categoryName: string | null;
    confirmMessage: string;
  }[];
  cancelledHeading?: string;
  cancelled: { id: string; title: string; amountText: string }[];
}

type View = { viewId: string };
type ById = View & { transactionId: string };

export type TransactionCommands = {
  "transactions.month": { args: View & { year: number; month: number }; result: MonthTransactions };
  "transactions.detail": { args: ById; result: TransactionDetail | null };
  "transactions.editDialog": { args: ById; result: EditTransactionDialog | null };
  "transactions.saveEdit": { args: ById & { fields: EditTransactionFields }; result: Done };
};

export const transactions = {
  month: (viewId: string, year: number, month: number) => call("transactions.month", { viewId, year, month }),
  detail: (viewId: string, transactionId: string) => call("transactions.detail", { viewId, transactionId }),
  editDialog: (viewId: string, transactionId: string) => call("transactions.editDialog", { viewId, transactionId }),
  saveEdit: (viewId: string, transactionId: string, fields: EditTransactionFields) =>
    call("transactions.saveEdit", { viewId, transactionId, fields }),
};
