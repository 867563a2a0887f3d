// The core's answer about the active month, for the page tests of the screens
// that show it.
import type { ActiveMonthState, MonthEntry, YearChoice } from "../bridge";

const MONTH_NAMES = ["All Months", "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

export function activeMonthState(year: YearChoice, activeIdx: number): ActiveMonthState {
  const MONTHS: MonthEntry[] = MONTH_NAMES.map((label, i) => ({
    year,
    month: i === 0 ? "all" : i,
    label,
    key: `${year}-${i === 0 ? "all" : i}`,
  }));
  return { selectedYear: year, MONTHS, activeIdx, activeMonth: MONTHS[activeIdx] ?? MONTHS[0] };
}
