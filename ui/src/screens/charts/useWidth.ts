// The width of an element, followed as it is resized, for charts drawn in the
// card's own units. Until it is measured (or where nothing measures) the
// fallback stands in, and the drawing's viewBox scales it to the card.
import { useEffect, useRef, useState } from "preact/hooks";

export function useWidth<T extends Element>(fallback: number) {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(fallback);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver((entries) => {
      const measured = Math.round(entries[0]?.contentRect.width ?? 0);
      if (measured > 0) setWidth(measured);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}
