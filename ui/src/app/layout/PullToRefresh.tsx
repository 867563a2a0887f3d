// The content area that can be pulled down to reload the shown screen.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { RefreshIcon } from "../../common/icons";
import { indicatorFor, MAX_PULL, PULL_EXCLUDED_ATTRIBUTE, PullTracker } from "./pullToRefresh";

export interface PullToRefreshProps {
  // The shown screen's reload; none while no screen offers one.
  refresh: () => Promise<void> | void;
  children: ComponentChildren;
}

function insideExcluded(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(`[${PULL_EXCLUDED_ATTRIBUTE}]`) !== null;
}

export function PullToRefresh({ refresh, children }: PullToRefreshProps): VNode {
  const area = useRef<HTMLDivElement>(null);
  const tracker = useRef(new PullTracker());
  const [pull, setPull] = useState(0);
  const [tracking, setTracking] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const refreshingNow = useRef(false);
  const latestRefresh = useRef(refresh);
  latestRefresh.current = refresh;

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const onStart = (event: TouchEvent) => {
      const touch = event.touches[0];
      if (!touch) return;
      const started = tracker.current.start({
        y: touch.clientY,
        scrollTop: element.scrollTop,
        excluded: insideExcluded(event.target),
        refreshing: refreshingNow.current,
      });
      setTracking(started);
    };
    const onMove = (event: TouchEvent) => {
      const touch = event.touches[0];
      if (!touch || !tracker.current.tracking) return;
      const moved = tracker.current.move(touch.clientY);
      if (moved.suppressScroll && event.cancelable) event.preventDefault();
      setPull(moved.pull);
    };
    const onEnd = () => {
      if (!tracker.current.tracking) return;
      const starts = tracker.current.release();
      setTracking(false);
      if (!starts) {
        tracker.current.reset();
        setPull(0);
        return;
      }
      refreshingNow.current = true;
      setRefreshing(true);
      setPull(MAX_PULL);
      void Promise.resolve()
        .then(() => latestRefresh.current())
        .catch((reason) => console.error("[refresh] The screen could not reload:", reason))
        .finally(() => {
          refreshingNow.current = false;
          tracker.current.reset();
          setRefreshing(false);
          setPull(0);
        });
    };
    // Not passive: a downward pull must stop the area's own scrolling.
    element.addEventListener("touchstart", onStart, { passive: true });
    element.addEventListener("touchmove", onMove, { passive: false });
    element.addEventListener("touchend", onEnd);
    element.addEventListener("touchcancel", onEnd);
    return () => {
      element.removeEventListener("touchstart", onStart);
      element.removeEventListener("touchmove", onMove);
      element.removeEventListener("touchend", onEnd);
      element.removeEventListener("touchcancel", onEnd);
    };
  }, []);

  const indicator = indicatorFor(pull);
  const motion = tracking ? " is-tracking" : "";
  return (
    <div class={`pull-area${motion}`} ref={area} data-testid="pull-area">
      <div
        class={`pull-indicator${refreshing ? " is-refreshing" : ""}`}
        data-testid="pull-indicator"
        aria-hidden="true"
        style={{ top: `${indicator.top}px`, opacity: indicator.visible ? 1 : 0 }}
      >
        <span class="pull-indicator-mark" style={refreshing ? undefined : { transform: `rotate(${indicator.rotation}deg)` }}>
          <RefreshIcon size={20} />
        </span>
      </div>
      <div class="pull-content" data-testid="pull-content" style={{ transform: `translateY(${pull}px)` }}>
        {children}
      </div>
    </div>
  );
}
