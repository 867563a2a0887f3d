// The day headers and rows of a list, however long: only the lines on screen
// (and a few beyond) exist in the page, each at its place in a box as tall as
// the whole list. Lines not fetched yet show as placeholders.
import type { VNode } from "preact";
import { useLayoutEffect, useMemo, useReducer, useRef, useState } from "preact/hooks";
import { elementScroll, observeElementOffset, observeElementRect, Virtualizer, type VirtualizerOptions } from "@tanstack/virtual-core";
import type { TransactionList } from "../../bridge";
import { DayHeader } from "./DayHeader";
import { TransactionRow } from "./TransactionRow";
import { useLineWindows } from "./useLineWindows";

export const HEADER_HEIGHT = 44;
export const ROW_HEIGHT = 76;
const OVERSCAN = 8;

type Options = VirtualizerOptions<Element, Element>;

// The screen scrolls inside the layout's content area, not the list itself.
function scrollParent(element: Element | null): Element | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return document.scrollingElement;
}

// The list's top inside the scrolled content.
function offsetWithin(element: Element, scroller: Element): number {
  return element.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

// A scroller not laid out yet measures nothing; a window's height of lines
// keeps the first screenful from being empty until it is.
const observeScrollerRect: Options["observeElementRect"] = (instance, report) =>
  observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight }));

function useVirtualizer(count: number, estimateSize: (index: number) => number, list: { current: HTMLElement | null }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [scrollMargin, setScrollMargin] = useState(0);
  const options: Options = {
    count,
    estimateSize,
    overscan: OVERSCAN,
    scrollMargin,
    getScrollElement: () => scrollParent(list.current),
    scrollToFn: elementScroll,
    observeElementRect: observeScrollerRect,
    observeElementOffset,
    onChange: () => redraw(0),
  };
  const [virtualizer] = useState(() => new Virtualizer<Element, Element>(options));
  virtualizer.setOptions(options);

  useLayoutEffect(() => virtualizer._didMount(), []);
  useLayoutEffect(() => {
    virtualizer._willUpdate();
    // What stands above the list (chips, chart, totals) changes its place.
    const scroller = scrollParent(list.current);
    if (list.current && scroller) setScrollMargin(offsetWithin(list.current, scroller));
  });
  return virtualizer;
}

export interface TransactionLinesProps {
  viewId: string;
  list: Pick<TransactionList, "listId" | "lineCount" | "headerLines">;
  onOpen(id: string): void;
  onStale(): void;
}

export function TransactionLines({ viewId, list, onOpen, onStale }: TransactionLinesProps): VNode {
  const box = useRef<HTMLDivElement>(null);
  const headers = useMemo(() => new Set(list.headerLines), [list.listId]);
  const estimateSize = useMemo(() => (index: number) => (headers.has(index) ? HEADER_HEIGHT : ROW_HEIGHT), [headers]);
  const virtualizer = useVirtualizer(list.lineCount, estimateSize, box);
  const items = virtualizer.getVirtualItems();
  const lineAt = useLineWindows(
    viewId,
    list,
    items[0]?.index ?? 0,
    items[items.length - 1]?.index ?? 0,
    onStale,
  );
  const margin = virtualizer.options.scrollMargin;

  return (
    <div class="list-lines" ref={box} role="list" style={{ height: `${virtualizer.getTotalSize()}px` }}>
      {items.map((item) => {
        const line = lineAt(item.index);
        return (
          <div
            key={`${list.listId}:${item.index}`}
            class="list-line"
            role="listitem"
            data-index={item.index}
            style={{ height: `${item.size}px`, transform: `translateY(${item.start - margin}px)` }}
          >
            {line === undefined ? (
              <div class={`list-line-placeholder${headers.has(item.index) ? " is-day" : ""}`} aria-hidden="true" />
            ) : line.kind === "day" ? (
              <DayHeader day={line} />
            ) : (
              <TransactionRow row={line.row} onOpen={onOpen} />
            )}
          </div>
        );
      })}
    </div>
  );
}
