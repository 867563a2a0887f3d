// The program-wide active month as a screen shows it: read once, followed
// through its event, and moved at once by the answers of the screen's own
// moves (the event may come a little later).
import { useCallback, useEffect, useState } from "preact/hooks";
import { month, MONTH_CHANGED_EVENT, on, toBridgeError, type ActiveMonthState } from "../../bridge";

export interface ActiveMonth {
  state: ActiveMonthState | null;
  // The core's words when the month could not be read at all.
  error: string | null;
  // Shows the answer of a move the screen asked for.
  show(next: ActiveMonthState): void;
  move(step: () => Promise<ActiveMonthState>): void;
}

export function logMonthFailure(reason: unknown): void {
  console.error("[month] Could not move the month:", toBridgeError(reason).message);
}

export function useActiveMonth(): ActiveMonth {
  const [state, setState] = useState<ActiveMonthState | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let changedMeanwhile = false;
    const stop = on(MONTH_CHANGED_EVENT, (next) => {
      changedMeanwhile = true;
      if (live && next) setState(next);
    });
    month.state().then(
      (first) => {
        if (live && !changedMeanwhile) setState(first);
      },
      (reason) => {
        logMonthFailure(reason);
        if (live) setError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
      stop();
    };
  }, []);

  const move = useCallback((step: () => Promise<ActiveMonthState>) => {
    step().then(setState, logMonthFailure);
  }, []);

  return { state, error: state === null ? error : null, show: setState, move };
}
