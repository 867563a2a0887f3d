// One flow of the setup screen at a time: which one runs (for its button's
// busy text), the setup route held while it runs, and its outcome delivered
// only while the screen is still there to show it.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { useSetupHold } from "../../app/setupHold";
import { toBridgeError, type BridgeError } from "../../bridge";

export interface FlowHandlers<T> {
  done(value: T): void;
  failed(error: BridgeError): void;
}

export interface HeldFlow<K extends string> {
  running: K | null;
  run<T>(kind: K, work: () => Promise<T>, handlers: FlowHandlers<T>): void;
}

export function useHeldFlow<K extends string>(): HeldFlow<K> {
  const hold = useSetupHold();
  const [running, setRunning] = useState<K | null>(null);
  const busy = useRef(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const run = useCallback(
    <T>(kind: K, work: () => Promise<T>, handlers: FlowHandlers<T>) => {
      // A second press while the first is on its way is not a second flow.
      if (busy.current) return;
      busy.current = true;
      const release = hold.acquire();
      setRunning(kind);
      const finish = (deliver: () => void) => {
        busy.current = false;
        if (live.current) {
          setRunning(null);
          deliver();
        }
        release();
      };
      new Promise<T>((resolve) => resolve(work())).then(
        (value) => finish(() => handlers.done(value)),
        (reason) => finish(() => handlers.failed(toBridgeError(reason))),
      );
    },
    [hold],
  );

  return { running, run };
}
