// A screen's own store view: opened on mount, closed on unmount.
//
//   const { viewId, revision, changed } = useStoreView();
//
// `viewId` is null until the core has answered. `revision` moves on when the
// core reloads this view ("store.reloaded" naming it) and whenever the screen
// calls `changed()` after its own edits; read the figures again when it moves.
import { useCallback, useEffect, useState } from "preact/hooks";
import { on, store, STORE_RELOADED_EVENT, toBridgeError } from "../../bridge";

export interface StoreView {
  viewId: string | null;
  revision: number;
  changed(): void;
}

export function useStoreView(): StoreView {
  const [viewId, setViewId] = useState<string | null>(null);
  const [revision, setRevision] = useState(0);

  useEffect(() => {
    let live = true;
    let opened: string | null = null;
    const stop = on(STORE_RELOADED_EVENT, (payload) => {
      if (live && opened !== null && payload?.viewId === opened) setRevision((r) => r + 1);
    });
    store.open().then(
      ({ viewId: id }) => {
        // Unmounted before the answer came: the view is nobody's, close it.
        if (!live) {
          void store.close(id).catch(() => undefined);
          return;
        }
        opened = id;
        setViewId(id);
      },
      (reason) => console.error("[store view] Could not open a view:", toBridgeError(reason).message),
    );
    return () => {
      live = false;
      stop();
      if (opened !== null) void store.close(opened).catch(() => undefined);
    };
  }, []);

  const changed = useCallback(() => setRevision((r) => r + 1), []);
  return { viewId, revision, changed };
}
