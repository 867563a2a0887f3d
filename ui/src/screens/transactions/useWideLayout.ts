// Whether the window is wide enough for the sidebar layout (the layout's own
// breakpoint), followed as the window is resized.
import { useEffect, useState } from "preact/hooks";

const WIDE = "(min-width: 768px)";

function isWide(): boolean {
  return typeof window.matchMedia === "function" ? window.matchMedia(WIDE).matches : window.innerWidth >= 768;
}

export function useWideLayout(): boolean {
  const [wide, setWide] = useState(isWide);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(WIDE);
    const follow = () => setWide(query.matches);
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);
  return wide;
}
