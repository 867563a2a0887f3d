// The lines of one list, fetched in windows of WINDOW_SIZE around what is on
// screen and kept by their offset until the list changes. A window the core
// finds stale means the view moved on: the list must be asked for again.
import { useEffect, useReducer, useRef } from "preact/hooks";
import { toBridgeError, transactions, type ListLine } from "../../bridge";

// The core sends the first window with the list itself (its `firstLines`).
export const WINDOW_SIZE = 100;

interface Windows {
  listId: string;
  lines: Map<number, ListLine[]>; // by window number
  asked: Set<number>;
}

// A new list's windows: the first one came with the list.
function windowsOf(list: { listId: string; firstLines?: ListLine[] }): Windows {
  const held: Windows = { listId: list.listId, lines: new Map(), asked: new Set() };
  if (list.firstLines && list.firstLines.length > 0) {
    held.lines.set(0, list.firstLines);
    held.asked.add(0);
  }
  return held;
}

// `list` is one answer of the core: a new answer with the same listId keeps
// the windows already fetched and asks again for those found stale.
export function useLineWindows(
  viewId: string,
  list: { listId: string; lineCount: number; firstLines?: ListLine[] },
  first: number,
  last: number,
  onStale: () => void,
): (index: number) => ListLine | undefined {
  const { listId, lineCount } = list;
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const windows = useRef<Windows>(windowsOf(list));
  if (windows.current.listId !== listId) windows.current = windowsOf(list);
  const staleSeen = useRef<object | null>(null);
  const latestOnStale = useRef(onStale);
  latestOnStale.current = onStale;

  // Half a window beyond each end, so a slow scroll finds its lines ready.
  const from = Math.max(0, Math.floor((first - WINDOW_SIZE / 2) / WINDOW_SIZE));
  const to = Math.floor(Math.min(lineCount - 1, last + WINDOW_SIZE / 2) / WINDOW_SIZE);

  useEffect(() => {
    const held = windows.current;
    for (let number = from; number <= to && lineCount > 0; number++) {
      if (held.asked.has(number)) continue;
      held.asked.add(number);
      transactions.lines(viewId, listId, number * WINDOW_SIZE, WINDOW_SIZE).then(
        ({ lines, stale }) => {
          if (windows.current !== held) return;
          if (stale) {
            held.asked.delete(number);
            if (staleSeen.current !== list) {
              staleSeen.current = list;
              latestOnStale.current();
            }
            return;
          }
          held.lines.set(number, lines);
          redraw(0);
        },
        (reason) => {
          held.asked.delete(number);
          console.error("[transactions] Could not read the lines:", toBridgeError(reason).message);
        },
      );
    }
  }, [viewId, list, from, to]);

  return (index) => windows.current.lines.get(Math.floor(index / WINDOW_SIZE))?.[index % WINDOW_SIZE];
}
