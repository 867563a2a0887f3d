// "Read once, follow the event, ignore stale answers": the core's state as a
// hook. An event that arrives while the first reading is on its way is newer
// than that reading, so the reading is dropped; answers after unmount are
// dropped too.
import { useEffect, useState } from "preact/hooks";
import type { Events } from "./index";
import { on, toBridgeError, type EventName } from "./transport";

export function useCoreState<K extends EventName>(
  read: () => Promise<Events[K]>,
  event: K,
  what: string = event,
): Events[K] | null {
  const [state, setState] = useState<Events[K] | null>(null);
  useEffect(() => {
    let live = true;
    let changedMeanwhile = false;
    const stop = on(event, (next) => {
      changedMeanwhile = true;
      if (live && next) setState(next);
    });
    read().then(
      (first) => {
        if (live && !changedMeanwhile) setState(first);
      },
      (reason) => console.error(`[${what}] Could not read the state:`, toBridgeError(reason).message),
    );
    return () => {
      live = false;
      stop();
    };
  }, [event]);
  return state;
}
