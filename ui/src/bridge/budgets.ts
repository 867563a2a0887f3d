// The budgets screen: each budget's spending in the active month, and the
// rules of its New, Edit and Delete dialogs, all decided in the core.
import { call, type NoArgs } from "./transport";
import type { YearChoice } from "./month";
import type { Confirmation } from "./wallets";

export interface BudgetCard {
  id: string;
  name: string;
  color: string; // with "#": the top band, the tile (with alpha "20" appended) and the limit
  icon: string;
  iconIsEmoji: boolean;
  letter: string; // the name's first character, drawn in `color` when the icon is no emoji
  spent: number;
  percent: number; // 0..100, whole: the bar's fill
  over: boolean; // the left figure, the limit, the percentage and the used figure in the error colour
  leftText: string; // "$60.00"
  limitLine: string; // "left of $100"
  limitText: string; // "$100"
  percentText: string; // "40% spent"
  usedText: string; // "$40.00 used"
}

export interface BudgetsScreen {
  heading: string; // "Budgets 2026" ("Budgets All Years" for every year)
  caption: string; // "January 2026 spending", "2026 spending", "All Time spending"…
  budgets: BudgetCard[];
  empty: { title: string; line: string } | null; // "No budgets yet"
}

export interface BudgetFields {
  icon: string;
  name: string;
  limit: string; // as typed
  categoryId: string; // "" = "All categories (total spend)"
  color: string;
}

export interface BudgetDialog {
  budgetId: string | null; // null for a new budget
  title: string; // "New Budget" / "Edit Budget"
  confirmLabel: string; // "Create" / "Save"
  cancelLabel: string; // "Cancel"
  namePlaceholder: string; // "Budget name"
  limitPlaceholder: string; // "Amount limit"
  fields: BudgetFields;
  // First {id: "", name: "All categories (total spend)"}, then every expense
  // category (main and sub alike) in store order.
  categories: { id: string; name: string }[];
}

type View = { viewId: string };
type ById = View & { budgetId: string };
type Period = { year: YearChoice; monthIndex: number }; // monthIndex 0 = the whole year, 1..12

export type BudgetCommands = {
  "budgets.screen": { args: View & Period; result: BudgetsScreen };
  "budgets.newDialog": { args: View; result: BudgetDialog };
  // Nothing is created when the trimmed name or the limit is empty: `budgetId`
  // is "" and `fields` are the entered ones; otherwise `fields` are the
  // dialog's initial ones again.
  "budgets.create": { args: View & { fields: BudgetFields }; result: { budgetId: string; fields: BudgetFields } };
  "budgets.editDialog": { args: ById; result: BudgetDialog | null };
  "budgets.save": { args: ById & { fields: BudgetFields }; result: { done: boolean } };
  "budgets.deleteConfirmation": { args: NoArgs; result: Confirmation };
  "budgets.delete": { args: ById; result: { done: boolean } };
};

export const budgets = {
  screen: (viewId: string, year: YearChoice, monthIndex: number) =>
    call("budgets.screen", { viewId, year, monthIndex }),
  newDialog: (viewId: string) => call("budgets.newDialog", { viewId }),
  create: (viewId: string, fields: BudgetFields) => call("budgets.create", { viewId, fields }),
  editDialog: (viewId: string, budgetId: string) => call("budgets.editDialog", { viewId, budgetId }),
  save: (viewId: string, budgetId: string, fields: BudgetFields) =>
    call("budgets.save", { viewId, budgetId, fields }),
  deleteConfirmation: () => call("budgets.deleteConfirmation"),
  delete: (viewId: string, budgetId: string) => call("budgets.delete", { viewId, budgetId }),
};
