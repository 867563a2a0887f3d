// The program-wide Active month.
import { call, type NoArgs } from "./transport";

export type YearChoice = number | "all";

export interface MonthEntry {
  year: YearChoice;
  month: number | "all";
  label: string;
  key: string;
}

// The program-wide month and year the transactions and budgets screens show
// ("month.state" and the "month.changed" event). `activeIdx` 0 is "All Months".
export interface ActiveMonthState {
  selectedYear: YearChoice;
  MONTHS: MonthEntry[];
  activeIdx: number;
  activeMonth: MonthEntry;
}

export type MonthCommands = {
  "month.state": { args: NoArgs; result: ActiveMonthState };
  "month.goToMonth": { args: { index: number }; result: ActiveMonthState };
  "month.setSelectedYear": { args: { year: YearChoice }; result: ActiveMonthState };
  "month.prevYear": { args: NoArgs; result: ActiveMonthState };
  "month.nextYear": { args: NoArgs; result: ActiveMonthState };
  "month.goToYearMonth": { args: { year: YearChoice; month: number | "all" }; result: ActiveMonthState };
};

export const MONTH_CHANGED_EVENT = "month.changed";

export type MonthEvents = {
  [MONTH_CHANGED_EVENT]: ActiveMonthState;
};

// Every operation answers the new state; the core also announces it.
export const month = {
  state: () => call("month.state"),
  goToMonth: (index: number) => call("month.goToMonth", { index }),
  setSelectedYear: (year: YearChoice) => call("month.setSelectedYear", { year }),
  prevYear: () => call("month.prevYear"),
  nextYear: () => call("month.nextYear"),
  goToYearMonth: (year: YearChoice, monthOfYear: number | "all") =>
    call("month.goToYearMonth", { year, month: monthOfYear }),
};
