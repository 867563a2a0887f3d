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

  // Brings the active tab to the middle and the underline under it.
  const centreActive = (behavior: ScrollBehavior) => {
    const element = strip.current;
    const active = measure(tabs.current)[activeIdx];
    if (!element || !active) return false;
    setUnderline(active);
    const left = centredScrollLeft(active, element.clientWidth);
    if (typeof element.scrollTo === "function") element.scrollTo({ left, behavior });
    else element.scrollLeft = left;
    return true;
  };

  // Centre the active tab: a jump the first time, smooth afterwards.
  useLayoutEffect(() => {
    if (centreActive(centredOnce.current ? "smooth" : "auto")) centredOnce.current = true;
  }, [activeIdx, months]);

  // Tab widths and the strip's own width change with the window and the
  // fonts: the active tab is brought back to the middle, without a glide.
  useEffect(() => {
    const recentre = () => void centreActive("auto");
    window.addEventListener("resize", recentre);
    void document.fonts?.ready.then(recentre);
    return () => window.removeEventListener("resize", recentre);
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
