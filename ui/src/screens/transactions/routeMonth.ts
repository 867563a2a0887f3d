// The route's `year` and `month` as a move of the active month. The year goes
// first: choosing all years also resets the month to "All Months".
import { month, type ActiveMonthState, type YearChoice } from "../../bridge";

function yearOf(text: string | undefined): YearChoice | null {
  if (text === "all") return "all";
  return text !== undefined && /^\d+$/.test(text) ? Number(text) : null;
}

function monthOf(text: string | undefined): number | "all" | null {
  if (text === "all") return "all";
  if (text === undefined || !/^\d+$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 && n <= 12 ? n : null;
}

// null when the route names no period to show.
export function routeMonthMove(query: Record<string, string>): (() => Promise<ActiveMonthState>) | null {
  const year = yearOf(query.year);
  const monthOfYear = monthOf(query.month);
  if (year !== null && monthOfYear !== null) return () => month.goToYearMonth(year, monthOfYear);
  if (year !== null) return () => month.setSelectedYear(year);
  if (monthOfYear !== null) return () => month.goToMonth(monthOfYear === "all" ? 0 : monthOfYear);
  return null;
}

// The period a route names whole (a year and a month): the list can be asked
// for it while the month move is still on its way. null otherwise.
export function routePeriod(query: Record<string, string>): { year: YearChoice; monthIndex: number } | null {
  const year = yearOf(query.year);
  const monthOfYear = monthOf(query.month);
  if (year === null || monthOfYear === null) return null;
  return { year, monthIndex: monthOfYear === "all" ? 0 : monthOfYear };
}

// "Clear all" and "Reset All" bring the month back to today's.
export function goToCurrentMonth(): Promise<ActiveMonthState> {
  const today = new Date();
  return month.goToYearMonth(today.getFullYear(), today.getMonth() + 1);
}
