// Encloses every route: while the Auth session is still reading the saved
// user, the loading screen stands in for whatever was asked for.
import type { ComponentChildren, VNode } from "preact";
import { useAuth } from "./auth";
import { LoadingScreen } from "./LoadingScreen";

export const SYNCING_MESSAGE = "Syncing financial instincts…";

export function DatabaseBoot({ children }: { children: ComponentChildren }): VNode {
  const { state } = useAuth();
  return state.isLoading ? <LoadingScreen message={SYNCING_MESSAGE} /> : <>{children}</>;
}
