// A screen's figures from the core, read again whenever its store view moves
// on (a new id or revision) or one of `keys` changes, e.g. the shown month.
//
//   const { figures, readError } = useViewFigures(viewId, revision, (id) => wallets.screen(id), logFailure("…"));
//
// `read` may answer null while the screen has no question yet (no month). An
// answer that comes after the next question was asked is dropped, so a slow
// read never draws over a newer one. The last figures stay while a new read
// runs and when it fails; `readError` holds the core's words of the last
// failure until a read succeeds.
import { useEffect, useRef, useState } from "preact/hooks";
import { toBridgeError } from "../../bridge";

export interface ViewFigures<T> {
  figures: T | null;
  readError: string | null;
}

export function useViewFigures<T>(
  viewId: string | null,
  revision: number,
  read: (viewId: string) => Promise<T> | null,
  onFailure: (reason: unknown) => void,
  keys: readonly unknown[] = [],
): ViewFigures<T> {
  const [figures, setFigures] = useState<T | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  // The latest callbacks: they are new on every render, the question is not.
  const latest = useRef({ read, onFailure });
  latest.current = { read, onFailure };

  useEffect(() => {
    if (viewId === null) return;
    const asked = latest.current.read(viewId);
    if (asked === null) return;
    let live = true;
    asked.then(
      (next) => {
        if (!live) return;
        setFigures(next);
        setReadError(null);
      },
      (reason) => {
        latest.current.onFailure(reason);
        if (live) setReadError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, revision, ...keys]);

  return { figures, readError };
}
