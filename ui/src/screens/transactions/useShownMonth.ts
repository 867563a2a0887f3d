// The active month as the transactions list shows it (see useActiveMonth),
// after the route's own period. `ready` stays false until the route's period
// has been applied, so the list is not first asked for the previous one.
import { useEffect, useState } from "preact/hooks";
import type { ActiveMonthState } from "../../bridge";
import { logMonthFailure, useActiveMonth } from "../common/useActiveMonth";
import { routeMonthMove } from "./routeMonth";

export interface ShownMonth {
  state: ActiveMonthState | null;
  ready: boolean;
  move(step: () => Promise<ActiveMonthState>): void;
}

export function useShownMonth(query: Record<string, string>): ShownMonth {
  const { state, show, move } = useActiveMonth();
  const [ready, setReady] = useState(false);

  const routeMove = routeMonthMove(query);
  const routeKey = `${query.year ?? ""}|${query.month ?? ""}`;
  useEffect(() => {
    if (!routeMove) {
      setReady(true);
      return;
    }
    let live = true;
    routeMove()
      .then((next) => live && show(next), logMonthFailure)
      .finally(() => live && setReady(true));
    return () => {
      live = false;
    };
  }, [routeKey]);

  return { state, ready: ready && state !== null, move };
}
