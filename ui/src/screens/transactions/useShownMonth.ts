// The active month as this screen shows it: read once, followed through its
// event, and moved at once by the answers of the screen's own moves (the event
// may come a little later). `ready` stays false until the route's own period
// has been applied, so the list is not first asked for the previous one.
import { useCallback, useEffect, useState } from "preact/hooks";
import { month, MONTH_CHANGED_EVENT, on, toBridgeError, type ActiveMonthState } from "../../bridge";
import { routeMonthMove } from "./routeMonth";

export interface ShownMonth {
  state: ActiveMonthState | null;
  ready: boolean;
  move(step: () => Promise<ActiveMonthState>): void;
}

function logFailure(reason: unknown) {
  console.error("[transactions] Could not move the month:", toBridgeError(reason).message);
}

export function useShownMonth(query: Record<string, string>): ShownMonth {
  const [state, setState] = useState<ActiveMonthState | null>(null);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    let changedMeanwhile = false;
    const stop = on(MONTH_CHANGED_EVENT, (next) => {
      changedMeanwhile = true;
      if (live && next) setState(next);
    });
    month.state().then((first) => {
      if (live && !changedMeanwhile) setState(first);
    }, logFailure);
    return () => {
      live = false;
      stop();
    };
  }, []);

  const move = useCallback((step: () => Promise<ActiveMonthState>) => {
    step().then(setState, logFailure);
  }, []);

  const routeMove = routeMonthMove(query);
  const routeKey = `${query.year ?? ""}|${query.month ?? ""}`;
  useEffect(() => {
    if (!routeMove) {
      setReady(true);
      return;
    }
    let live = true;
    routeMove()
      .then((next) => live && setState(next), logFailure)
      .finally(() => live && setReady(true));
    return () => {
      live = false;
    };
  }, [routeKey]);

  return { state, ready: ready && state !== null, move };
}
