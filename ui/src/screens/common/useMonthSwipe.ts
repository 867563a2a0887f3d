// A sideways drag over the list: its live offset for the month strip, and on
// release the move swipeMove decides. Mostly vertical drags stay scrolls; a
// drag that became a swipe swallows the click that ends it.
import { useRef, useState } from "preact/hooks";
import type { YearChoice } from "../../bridge";
import { swipeMove, type SwipeMove, type SwipeRules } from "./monthSwipe";

const START_DISTANCE = 8; // px before a drag counts as sideways

interface Track {
  pointerId: number;
  startX: number;
  startY: number;
  swiping: boolean;
  // The last two samples, for the speed at release.
  last: { x: number; t: number };
  before: { x: number; t: number };
}

export interface MonthSwipe {
  dragX: number;
  handlers: {
    onPointerDown(event: PointerEvent): void;
    onPointerMove(event: PointerEvent): void;
    onPointerUp(event: PointerEvent): void;
    onPointerCancel(): void;
    onClickCapture(event: MouseEvent): void;
  };
}

export function useMonthSwipe(
  current: { activeIdx: number; selectedYear: YearChoice } | null,
  rules: SwipeRules,
  onMove: (move: SwipeMove) => void,
): MonthSwipe {
  const [dragX, setDragX] = useState(0);
  const track = useRef<Track | null>(null);
  const swallowClick = useRef(false);

  const end = () => {
    track.current = null;
    setDragX(0);
  };

  return {
    dragX,
    handlers: {
      onPointerDown(event) {
        if (event.button !== 0 || current === null) return;
        const sample = { x: event.clientX, t: event.timeStamp };
        track.current = { pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, swiping: false, last: sample, before: sample };
        swallowClick.current = false;
      },
      onPointerMove(event) {
        const held = track.current;
        if (!held || held.pointerId !== event.pointerId) return;
        const dx = event.clientX - held.startX;
        const dy = event.clientY - held.startY;
        if (!held.swiping) {
          if (Math.abs(dy) > START_DISTANCE && Math.abs(dy) >= Math.abs(dx)) {
            track.current = null;
            return;
          }
          if (Math.abs(dx) <= START_DISTANCE) return;
          held.swiping = true;
        }
        held.before = held.last;
        held.last = { x: event.clientX, t: event.timeStamp };
        setDragX(dx);
      },
      onPointerUp(event) {
        const held = track.current;
        if (!held || held.pointerId !== event.pointerId) return;
        if (held.swiping && current !== null) {
          swallowClick.current = true;
          const elapsed = (event.timeStamp - held.before.t) / 1000;
          const speed = elapsed > 0 ? (event.clientX - held.before.x) / elapsed : 0;
          onMove(swipeMove({ offset: event.clientX - held.startX, speed, ...current }, rules));
        }
        end();
      },
      onPointerCancel: end,
      onClickCapture(event) {
        if (!swallowClick.current) return;
        swallowClick.current = false;
        event.stopPropagation();
        event.preventDefault();
      },
    },
  };
}
