// Keeps the page behind an open dialog from scrolling.
import { useEffect } from "preact/hooks";

const LOCKED = "is-scroll-locked";

export function usePageScrollLock(locked: boolean): void {
  useEffect(() => {
    if (!locked) return;
    document.documentElement.classList.add(LOCKED);
    return () => document.documentElement.classList.remove(LOCKED);
  }, [locked]);
}
