// The page's view of the Active month: the core's state, read once and then
// followed through "month.changed".
import { useEffect, useState } from "preact/hooks";
import { month, MONTH_CHANGED_EVENT, on, toBridgeError, type ActiveMonthState } from "../../bridge";

export function useActiveMonth(): ActiveMonthState | null {
  const [state, setState] = useState<ActiveMonthState | null>(null);
  useEffect(() => {
    let live = true;
    let changedMeanwhile = false;
    const stop = on<ActiveMonthState>(MONTH_CHANGED_EVENT, (next) => {
      changedMeanwhile = true;
      if (next) setState(next);
    });
    month.state().then(
      (first) => {
        if (live && !changedMeanwhile) setState(first);
      },
      (reason) => console.error("[month] Could not read the active month:", toBridgeError(reason).message),
    );
    return () => {
      live = false;
      stop();
    };
  }, []);
  return state;
}
