// The dashboard: every figure it draws, from one core call over its store view.
import { call } from "./transport";

export interface BalancePoint {
  date: string; // "yyyy-MM-dd", 13 days ago … today
  value: number;
}

export interface MonthBars {
  key: string; // "2026-07"
  label: string; // "Jul"
  income: number;
  expense: number;
  incomeText: string; // fixed money text, for the tooltip: "$1,234.50"
  expenseText: string;
}

export interface AxisTick {
  value: number;
  label: string; // "3k" for 2500, "500"
}

export interface DashboardWallet {
  id: string;
  name: string;
  icon: string;
  iconIsEmoji: boolean; // false: a wallet glyph
  balanceText: string; // "-$1,234.50" below zero, else "$1,234.50"
  belowZero: boolean; // in the error colour
  route: string; // "/transactions?wallet=<key>"
}

export interface DashboardBudget {
  id: string;
  name: string;
  spentText: string; // "$250.00 / $100.00"
  percent: number; // 0..100, whole: the bar's fill
  over: boolean; // the bar in the error colour
}

export interface Dashboard {
  totalBalanceText: string; // "$-1,234.50": the minus after the dollar sign
  totalBelowZero: boolean;
  incomeText: string; // "$1,234.50"
  expenseText: string;
  pendingNotice: string | null; // "2 recurring payments scheduled pending"
  balanceLine: BalancePoint[]; // 14 points, oldest first
  months: MonthBars[]; // 6, oldest first, the current month last
  axis: { max: number; ticks: AxisTick[] }; // the bars' vertical scale, from 0
  wallets: DashboardWallet[]; // empty: no section
  budgets: DashboardBudget[]; // the first four; empty: no section
}

export type DashboardCommands = {
  "dashboard.figures": { args: { viewId: string }; result: Dashboard };
};

export const dashboard = {
  figures: (viewId: string) => call("dashboard.figures", { viewId }),
};
