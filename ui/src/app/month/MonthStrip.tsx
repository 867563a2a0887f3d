// The row of month tabs the transactions and budgets screens place under their
// headers: the active tab centred and underlined, following a month swipe.
import type { VNode } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { MonthEntry } from "../../bridge";
import { ChevronLeftIcon, ChevronRightIcon } from "../../common/icons";
import { centredScrollLeft, hasNext, hasPrevious, swipeShift, type TabBox } from "./monthStripGeometry";
import "./monthStrip.css";

export type MonthStripTone = "dark" | "light";

export interface MonthStripProps {
  months: MonthEntry[];
  activeIdx: number;
  // Live offset of a month swipe on the screen; 0 when none.
  dragX?: number;
  onSelect: (index: number) => void;
  tone?: MonthStripTone;
}

function measure(tabs: (HTMLButtonElement | null)[]): TabBox[] {
  return tabs.map((tab) => (tab ? { left: tab.offsetLeft, width: tab.offsetWidth } : { left: 0, width: 0 }));
}

export function MonthStrip({ months, activeIdx, dragX = 0, onSelect, tone = "dark" }: MonthStripProps): VNode {
  const strip = useRef<HTMLDivElement>(null);
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);
  const centredOnce = useRef(false);
  const [underline, setUnderline] = useState<TabBox | null>(null);
  const [shift, setShift] = useState(0);

  // Centre the active tab: a jump the first time, smooth afterwards.
  useLayoutEffect(() => {
    const element = strip.current;
    const boxes = measure(tabs.current);
    const active = boxes[activeIdx];
    if (!element || !active) return;
    setUnderline(active);
    const left = centredScrollLeft(active, element.clientWidth);
    const behavior: ScrollBehavior = centredOnce.current ? "smooth" : "auto";
    if (typeof element.scrollTo === "function") element.scrollTo({ left, behavior });
    else element.scrollLeft = left;
    centredOnce.current = true;
  }, [activeIdx, months]);

  // Tab widths change when the window or the fonts do; the underline follows.
  useEffect(() => {
    const remeasure = () => {
      const active = measure(tabs.current)[activeIdx];
      if (active) setUnderline(active);
    };
    window.addEventListener("resize", remeasure);
    void document.fonts?.ready.then(remeasure);
    return () => window.removeEventListener("resize", remeasure);
  }, [activeIdx, months]);

  useLayoutEffect(() => {
    setShift(swipeShift(measure(tabs.current), activeIdx, dragX, window.innerWidth));
  }, [dragX, activeIdx]);

  const swiping = dragX !== 0;
  const previous = hasPrevious(activeIdx);
  const next = hasNext(activeIdx, months.length);
  return (
    <div class={`month-strip month-strip-${tone}`} data-testid="month-strip">
      <button
        type="button"
        class="month-strip-arrow month-strip-arrow-prev"
        aria-label="Previous month"
        disabled={!previous}
        hidden={!previous}
        onClick={() => onSelect(activeIdx - 1)}
      >
        <ChevronLeftIcon size={16} />
      </button>
      <div class="month-strip-scroller" ref={strip}>
        <div
          class={`month-strip-row${swiping ? " is-swiping" : ""}`}
          style={{ transform: shift === 0 ? undefined : `translateX(${shift}px)` }}
          role="tablist"
        >
          {months.map((entry, index) => (
            <button
              key={entry.key}
              ref={(element) => {
                tabs.current[index] = element;
              }}
              type="button"
              role="tab"
              aria-selected={index === activeIdx}
              class={`month-strip-tab${index === activeIdx ? " is-active" : ""}`}
              onClick={() => onSelect(index)}
            >
              {entry.label}
            </button>
          ))}
          {underline && (
            <span
              class={`month-strip-underline${swiping ? " is-swiping" : ""}`}
              data-testid="month-strip-underline"
              style={{ left: `${underline.left}px`, width: `${underline.width}px` }}
            />
          )}
        </div>
      </div>
      <button
        type="button"
        class="month-strip-arrow month-strip-arrow-next"
        aria-label="Next month"
        disabled={!next}
        hidden={!next}
        onClick={() => onSelect(activeIdx + 1)}
      >
        <ChevronRightIcon size={16} />
      </button>
    </div>
  );
}
