// What the main layout offers the screen it shows.
import { createContext } from "preact";
import { useContext, useEffect } from "preact/hooks";

export type Refresh = () => Promise<void> | void;

export interface LayoutServices {
  // Opens the navigation drawer (narrow windows).
  openDrawer(): void;
  // Hands the shown screen's reload to pull to refresh; the returned function
  // takes it back (and leaves a newer screen's reload alone).
  setRefresh(refresh: Refresh): () => void;
}

export const LayoutContext = createContext<LayoutServices | null>(null);

export function useLayout(): LayoutServices {
  const value = useContext(LayoutContext);
  if (!value) throw new Error("useLayout must be used inside <MainLayout>");
  return value;
}

// A screen hands its store view's reload to the layout while it is shown.
export function useLayoutRefresh(refresh: Refresh): void {
  const { setRefresh } = useLayout();
  useEffect(() => setRefresh(refresh), [refresh, setRefresh]);
}
