// Answers of the transactions commands shared by the page tests.
import type {
  DayHeaderLine,
  EditTransactionDialog,
  ListLine,
  TransactionDetail,
  TransactionList,
  TransactionRow,
} from "../../bridge";

export function row(id: string, over: Partial<TransactionRow> = {}): TransactionRow {
  return {
    id,
    title: `Payment ${id}`,
    color: "#94a3b8",
    avatar: { icon: "", isEmoji: false, letter: "U" },
    badge: "expense",
    recurring: false,
    categoryChip: null,
    pending: false,
    time: "",
    amountText: "−$10.00",
    ...over,
  };
}

export const DELETE_CONFIRMATION = {
  title: "Delete Transaction",
  message: "Are you sure you want to delete this transaction? This action cannot be undone.",
  confirmLabel: "Delete",
  cancelLabel: "Cancel",
  destructive: true,
};

export function detail(over: Partial<TransactionDetail> = {}): TransactionDetail {
  return {
    id: "t1",
    state: "expense",
    title: "Groceries run",
    recurring: false,
    subtitle: "Food · Jan 05, 2026 · 12:30",
    pending: null,
    amountText: "-$54.10",
    breakdown: null,
    recurringSeries: null,
    notes: null,
    items: [],
    itemCount: 0,
    deleteConfirmation: DELETE_CONFIRMATION,
    ...over,
  };
}

export function editDialog(over: Partial<EditTransactionDialog> = {}): EditTransactionDialog {
  return {
    transactionId: "t1",
    fields: {
      type: "expense",
      amount: "54.10",
      title: "Groceries run",
      date: "2026-01-05",
      categoryId: "food",
      walletId: "w1",
      shipping: "",
      tax: "4.10",
      discount: "",
      notes: "weekly",
    },
    categories: {
      expense: [
        { id: "food", name: "Food" },
        { id: "coffee", name: "Food › Coffee" },
      ],
      income: [{ id: "salary", name: "Salary" }],
    },
    wallets: [
      { id: "w1", name: "Main Wallet" },
      { id: "w2", name: "Savings" },
    ],
    showWallet: true,
    ...over,
  };
}

export function transactionList(over: Partial<TransactionList> = {}): TransactionList {
  return {
    listId: "L1",
    firstLines: [],
    yearChoices: [2026, 2025, 2024, 2023, 2022],
    expenseText: "$0.00",
    incomeText: "$0.00",
    balanceText: "$0.00",
    balanceBelowZero: false,
    pendingCount: 0,
    activeFilterCount: 0,
    chips: [],
    searchBanner: null,
    wallet: null,
    hasActiveRule: false,
    rings: null,
    empty: null,
    shownCount: 0,
    lineCount: 0,
    headerLines: [],
    categories: [],
    ...over,
  };
}

export function dayLine(over: Partial<DayHeaderLine> = {}): DayHeaderLine {
  return {
    kind: "day",
    date: "2025-11-03",
    weekday: "Monday",
    dayText: "Nov 3",
    today: false,
    countText: "· 1 tx",
    netText: "−$10.00",
    netBelowZero: true,
    ...over,
  };
}

// A ledger's lines as the core would list them: a day header, then its rows.
export function daysOf(...days: TransactionRow[][]): { lines: ListLine[]; headerLines: number[] } {
  const lines: ListLine[] = [];
  const headerLines: number[] = [];
  days.forEach((rows, i) => {
    headerLines.push(lines.length);
    lines.push(dayLine({ date: `2025-11-${String(28 - i).padStart(2, "0")}`, countText: `· ${rows.length} txs` }));
    for (const r of rows) lines.push({ kind: "row", row: r });
  });
  return { lines, headerLines };
}

export { activeMonthState } from "../../testing/monthFixtures";
