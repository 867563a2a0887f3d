// Store views and the records they hold. A page opens a view, names it by id
// in every later call and closes it when it goes; the whole transaction list
// only comes in pages.
import { call, type Done, type NoArgs } from "./transport";
import type { RecurringManageModel } from "./transactions";

export type EntryType = "expense" | "income";

export interface Wallet {
  id: string;
  name: string;
  color: string;
  icon: string;
  currency: string;
  decimals: number;
  order: number;
}

export interface Category {
  id: string;
  name: string;
  type: EntryType;
  icon: string;
  color: string;
  order: number;
  parentId: string | null;
}

export interface Transaction {
  id: string;
  title: string;
  amount: number;
  date: string;
  time: string;
  type: EntryType;
  categoryId: string;
  walletId: string;
  objectiveFk: string | null;
  notes: string;
  paid: boolean;
  recurringFk: string | null;
  shipping: number;
  tax: number;
  discount: number;
}

export interface RecurringRule {
  id: string;
  title: string;
  amount: number;
  type: EntryType;
  categoryId: string;
  walletId: string;
  notes: string;
  frequency: string;
  interval: number;
  dayOfMonth: number | null;
  startDate: string;
  nextDate: string;
  endType: string;
  endCount: number | null;
  endDate: string | null;
  totalOccurrences: number;
  isActive: boolean;
  createdAt: number;
}

export interface Budget {
  id: string;
  name: string;
  amount: number;
  categoryIds: string[];
  walletFk: string;
  color: string;
  icon: string;
  periodLength: number;
  startDate: number;
  endDate: number;
  order: number;
}

export interface Goal {
  id: string;
  name: string;
  targetAmount: number;
  color: string;
  icon: string;
  walletFk: string;
  order: number;
  currentAmount: number;
}

export interface AssociatedTitle {
  id: string;
  title: string;
  categoryId: string;
  order: number;
  isExactMatch: boolean;
}

export interface StoreLists {
  wallets: Wallet[];
  categories: Category[];
  budgets: Budget[];
  goals: Goal[];
  assocTitles: AssociatedTitle[];
  recurringRules: RecurringRule[];
  transactionCount: number;
}

export interface Schedule {
  frequency: string;
  interval: number;
  dayOfMonth: number | null;
  endType: string;
  endCount: number | null;
  endDate: string | null;
  nextDate: string;
}

// The "Recurring Schedule" editor's state with every value it derives.
export interface ScheduleEditorState {
  startDate: string;
  startDay: number;
  frequency: string;
  interval: number;
  dayMode: string;
  chosenDay: number;
  endType: string;
  endCount: number;
  endDate: string;
  effectiveDay: number | null;
  nextDate: string;
  showInterval: boolean;
  showRepeatOn: boolean;
  intervalLabel: string;
  intervalUnit: string;
  maxInterval: number;
  sameDayLabel: string;
  preview: { label: string; date: string; displayDate: string; tag: string }[];
  problem: string | null;
}

type View = { viewId: string };
type Id = { id: string };
type Fields<T> = Partial<Omit<T, "id">>;

export type StoreCommands = {
  "store.open": { args: NoArgs; result: View };
  "store.close": { args: View; result: Done };
  "store.refresh": { args: View; result: Done };
  "store.load": { args: View; result: Done };
  "store.lists": { args: View; result: StoreLists };
  "store.transactions": {
    args: View & { offset?: number; limit?: number };
    result: { items: Transaction[]; total: number };
  };
  "store.transaction": { args: View & Id; result: Transaction | null };
  "store.getCategoryForTitle": { args: View & { title: string }; result: string | null };
  "store.getWalletBalance": { args: View & { walletId: string }; result: number };
  "store.getWalletBalances": { args: View; result: { walletId: string; balance: number }[] };
  "store.getBudgetSpent": { args: View & { budgetId?: string; budget?: Fields<Budget> }; result: number | null };
  "store.addWallet": { args: View & { wallet: Fields<Wallet> }; result: Id };
  "store.updateWallet": { args: View & Id & { changes: Fields<Wallet> }; result: Done };
  "store.deleteWallet": { args: View & Id; result: Done };
  "store.addTransaction": { args: View & { transaction: Fields<Transaction> }; result: Id };
  "store.updateTransaction": { args: View & Id & { changes: Fields<Transaction> }; result: Done };
  "store.deleteTransaction": { args: View & Id; result: Done };
  "store.addCategory": { args: View & { category: Fields<Category> }; result: Id };
  "store.updateCategory": { args: View & Id & { changes: Fields<Category> }; result: Done };
  "store.deleteCategory": { args: View & Id; result: Done };
  "store.addBudget": { args: View & { budget: Fields<Budget> }; result: Id };
  "store.updateBudget": { args: View & Id & { changes: Fields<Budget> }; result: Done };
  "store.deleteBudget": { args: View & Id; result: Done };
  "store.addGoal": { args: View & { goal: Fields<Goal> }; result: Id };
  "store.addGoalProgress": { args: View & { goalId: string; amount: number }; result: Done };
  "store.deleteGoal": { args: View & Id; result: Done };
};

export type RecurringCommands = {
  "recurring.add": { args: View & { rule: Fields<RecurringRule> }; result: Id };
  "recurring.cancel": { args: View & { ruleId: string; removePending?: boolean }; result: Done };
  "recurring.markPaid": { args: View & { transactionId: string }; result: Done };
  "recurring.skip": { args: View & { transactionId: string }; result: Done };
  "recurring.manage": { args: View; result: RecurringManageModel };
  "recurring.nextOccurrence": {
    args: { frequency: string; interval?: number; from: string; dayOfMonth?: number };
    result: string;
  };
  "recurring.scheduleText": { args: { schedule: Partial<Schedule>; formDay?: number }; result: string };
  "recurring.editor.open": { args: { startDate: string; initial?: Schedule | null }; result: ScheduleEditorState };
  "recurring.editor.update": {
    args: { editor: ScheduleEditorState; change: Partial<Record<string, string | number>> };
    result: ScheduleEditorState;
  };
  "recurring.editor.apply": {
    args: { editor: ScheduleEditorState };
    result: { schedule: Schedule | null; problem: string | null };
  };
};

export const STORE_RELOADED_EVENT = "store.reloaded";

export type StoreEvents = {
  [STORE_RELOADED_EVENT]: View;
};

export const store = {
  open: () => call("store.open"),
  close: (viewId: string) => call("store.close", { viewId }),
  load: (viewId: string) => call("store.load", { viewId }),
  refresh: (viewId: string) => call("store.refresh", { viewId }),
  lists: (viewId: string) => call("store.lists", { viewId }),
};

// The recurring operations and the two dialogs' models.
export const recurring = {
  markPaid: (viewId: string, transactionId: string) => call("recurring.markPaid", { viewId, transactionId }),
  skip: (viewId: string, transactionId: string) => call("recurring.skip", { viewId, transactionId }),
  cancel: (viewId: string, ruleId: string) => call("recurring.cancel", { viewId, ruleId }),
  manage: (viewId: string) => call("recurring.manage", { viewId }),
  openEditor: (startDate: string, initial: Schedule | null) => call("recurring.editor.open", { startDate, initial }),
  updateEditor: (editor: ScheduleEditorState, change: Partial<Record<string, string | number>>) =>
    call("recurring.editor.update", { editor, change }),
  applyEditor: (editor: ScheduleEditorState) => call("recurring.editor.apply", { editor }),
};
