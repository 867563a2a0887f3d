// The pieces through which a booked transaction is shown and changed: the
// list row, the detail view (with its receipt items, cleaned) and the edit
// dialog, and the transactions list (its figures, then its lines in windows).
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

// --- The transactions list ------------------------------------------------------

export type TypeFilter = "all" | "expense" | "income";
export type StatusFilter = "all" | "cleared" | "pending";

// What the list shows: the active month, the filters and the search text as
// typed. The wallet is the route's `wallet` parameter.
export interface ListQuery {
  year: number | "all";
  monthIndex: number; // 0 = "All Months", 1..12
  type: TypeFilter;
  status: StatusFilter;
  categoryId: string; // "all" or a category id
  walletId: string | null;
  search: string;
}

export interface RingSlice {
  name: string;
  color: string;
  value: number; // for the arc's size
  percentText: string; // "42%"
  valueText: string; // "$1,234.50"
}

export interface Ring {
  label: string; // "Expenses" / "Income"
  accent: string; // "#FF6B5E" / "#2EE6A8"
  totalText: string;
  slices: RingSlice[]; // at most six: five and "Others"
}

export interface FilterChip {
  kind: "year" | "month" | "category" | "status" | "type";
  label: string;
}

export interface ListEmptyState {
  title: string; // "No transactions"
  line: string;
  viewAllYears: string | null; // "View All Years (100,000 total)"
  viewAllMonths: string | null; // "View All Months in 2025"
}

// Everything the list screen draws except the lines themselves, which come
// in windows by `listId` (the shown list as this answer found it).
export interface TransactionList {
  listId: string;
  yearChoices: number[];
  expenseText: string;
  incomeText: string;
  balanceText: string; // "-$12.00" below zero
  balanceBelowZero: boolean;
  pendingCount: number;
  activeFilterCount: number;
  chips: FilterChip[];
  searchBanner: string | null; // 'Searching all transactions for "x" (3 found)'
  wallet: { id: string; name: string; icon: string; iconIsEmoji: boolean; color: string } | null;
  hasActiveRule: boolean;
  rings: { expense: Ring | null; income: Ring | null } | null; // null: no chart
  empty: ListEmptyState | null;
  shownCount: number;
  lineCount: number; // day headers and rows
  headerLines: number[]; // the positions of the day headers among the lines, ascending
  categories: ChoiceOption[]; // the filter dialog's choice, both types, store order
  firstLines: ListLine[]; // lines [0, 100): drawn without asking again
}

export interface DayHeaderLine {
  kind: "day";
  date: string;
  weekday: string; // "Monday"
  dayText: string; // "Jan 5"
  today: boolean;
  countText: string; // "· 3 txs"
  netText: string; // "+$12.00" / "−$4.50"
  netBelowZero: boolean;
}

export interface RowLine {
  kind: "row";
  row: TransactionRow;
}

export type ListLine = DayHeaderLine | RowLine;

type View = { viewId: string };
type ById = View & { transactionId: string };

export type TransactionCommands = {
  "transactions.detail": { args: ById; result: TransactionDetail | null };
  "transactions.editDialog": { args: ById; result: EditTransactionDialog | null };
  "transactions.saveEdit": { args: ById & { fields: EditTransactionFields }; result: Done };
  "transactions.list": { args: View & { query: ListQuery }; result: TransactionList };
  // A window of the lines of a list; `stale` when the view changed since the
  // list was made (ask for the list again).
  "transactions.lines": {
    args: View & { listId: string; offset: number; limit: number };
    result: { lines: ListLine[]; stale: boolean };
  };
};

export const transactions = {
  detail: (viewId: string, transactionId: string) => call("transactions.detail", { viewId, transactionId }),
  editDialog: (viewId: string, transactionId: string) => call("transactions.editDialog", { viewId, transactionId }),
  saveEdit: (viewId: string, transactionId: string, fields: EditTransactionFields) =>
    call("transactions.saveEdit", { viewId, transactionId, fields }),
  list: (viewId: string, query: ListQuery) => call("transactions.list", { viewId, query }),
  lines: (viewId: string, listId: string, offset: number, limit: number) =>
    call("transactions.lines", { viewId, listId, offset, limit }),
};
