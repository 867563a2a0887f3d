// The page's view of the Active month: the core's state, read once and then
// followed through "month.changed".
import { month, MONTH_CHANGED_EVENT, useCoreState, type ActiveMonthState } from "../../bridge";

export function useActiveMonth(): ActiveMonthState | null {
  return useCoreState(month.state, MONTH_CHANGED_EVENT, "month");
}
