// The setup screen's flows open the ledger before they are done (an import
// still has its counts to show), and "/setup" sends everyone with an open
// ledger to "/". While the screen holds the setup route, it stays.
import type { ComponentChildren, VNode } from "preact";
import { createContext } from "preact";
import { useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";

export type ReleaseHold = () => void;

export interface SetupHold {
  // Holds the setup route until the returned function is called (once is
  // enough; later calls do nothing).
  acquire(): ReleaseHold;
}

// Outside the setup route nothing redirects when a ledger opens, so there is
// nothing to hold off.
const NO_HOLD: SetupHold = { acquire: () => () => undefined };

const SetupHoldContext = createContext<SetupHold>(NO_HOLD);

// Counts the holds taken inside it and tells its render function whether any
// is still taken.
export function SetupHoldProvider({ children }: { children: (held: boolean) => ComponentChildren }): VNode {
  const [holds, setHolds] = useState(0);
  const hold = useMemo<SetupHold>(
    () => ({
      acquire() {
        let released = false;
        setHolds((count) => count + 1);
        return () => {
          if (released) return;
          released = true;
          setHolds((count) => count - 1);
        };
      },
    }),
    [],
  );
  return <SetupHoldContext.Provider value={hold}>{children(holds > 0)}</SetupHoldContext.Provider>;
}

// The hold for one component: whatever it still holds when it goes away is
// released then.
export function useSetupHold(): SetupHold {
  const shared = useContext(SetupHoldContext);
  const taken = useRef(new Set<ReleaseHold>());

  useEffect(() => {
    const held = taken.current;
    return () => {
      for (const release of [...held]) release();
      held.clear();
    };
  }, []);

  return useMemo<SetupHold>(
    () => ({
      acquire() {
        const releaseShared = shared.acquire();
        const release = () => {
          taken.current.delete(release);
          releaseShared();
        };
        taken.current.add(release);
        return release;
      },
    }),
    [shared],
  );
}
