// A screen's own store view: opened on mount, closed on unmount.
//
//   const { viewId, revision, loading, error, changed, reload } = useStoreView();
//
// `viewId` is null until the core has answered. `revision` moves on when the
// core reloads this view ("store.reloaded" naming it), after the screen's own
// `reload()`, and whenever the screen calls `changed()` after its own edits;
// read the figures again when it moves.
//
// `loading` is true until the open has answered, and again while a `reload()`
// runs: on a large ledger the core answers both later instead of holding the
// window. `error` is the core's words when the view could not be opened.
//
// The core loads a view once when it opens it, so a screen never reloads
// right after the open; `reload()` is for the user's own "read it again".
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { on, store, STORE_RELOADED_EVENT, toBridgeError } from "../../bridge";

export const OPEN_FAILED_TEXT = "The ledger could not be read.";

export interface StoreView {
  viewId: string | null;
  revision: number;
  loading: boolean;
  error: string | null;
  changed(): void;
  // Reads the ledger again into this view; rejects with the core's error.
  reload(): Promise<void>;
}

export function useStoreView(): StoreView {
  const [viewId, setViewId] = useState<string | null>(null);
  const [revision, setRevision] = useState(0);
  const [opening, setOpening] = useState(true);
  // Reloads under way: a second pull while the first still runs must not end
  // the indicator when the first answers.
  const [reloads, setReloads] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    let opened: string | null = null;
    const stop = on(STORE_RELOADED_EVENT, (payload) => {
      if (live.current && opened !== null && payload?.viewId === opened) setRevision((r) => r + 1);
    });
    store.open().then(
      ({ viewId: id }) => {
        // Unmounted before the answer came: the view is nobody's, close it.
        if (!live.current) {
          void store.close(id).catch(() => undefined);
          return;
        }
        opened = id;
        setViewId(id);
        setOpening(false);
      },
      (reason) => {
        const message = toBridgeError(reason).message;
        console.error("[store view] Could not open a view:", message);
        if (!live.current) return;
        setError(message || OPEN_FAILED_TEXT);
        setOpening(false);
      },
    );
    return () => {
      live.current = false;
      stop();
      if (opened !== null) void store.close(opened).catch(() => undefined);
    };
  }, []);

  const changed = useCallback(() => setRevision((r) => r + 1), []);

  const reload = useCallback(async () => {
    if (viewId === null) return;
    setReloads((n) => n + 1);
    try {
      await store.refresh(viewId);
      if (live.current) setRevision((r) => r + 1);
    } finally {
      if (live.current) setReloads((n) => n - 1);
    }
  }, [viewId]);

  return { viewId, revision, loading: opening || reloads > 0, error, changed, reload };
}
