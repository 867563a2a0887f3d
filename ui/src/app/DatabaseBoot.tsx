// Encloses every route. While the Auth session is still reading the saved
// user, and while the start-up restore looks for a signed-in user's ledger,
// the loading screen stands in for whatever was asked for. The restore runs
// once per signed-in period: not again until the user signs out and in.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { setup, toBridgeError, type AuthState } from "../bridge";
import { useAuth } from "./auth";
import { LoadingScreen } from "./LoadingScreen";

export const SYNCING_MESSAGE = "Syncing financial instincts…";

// Who is signed in, as far as a signed-in period goes: null for nobody,
// undefined while the session is still loading.
export function signedInIdentity(state: AuthState): string | null | undefined {
  if (state.isLoading) return undefined;
  if (!state.isAuthenticated) return null;
  const user = state.user;
  return String(user?.id ?? user?.email ?? user?.name ?? "");
}

// The core restores the ledger and signs the user into it; it answers
// whether a ledger was opened and never rejects on its own.
async function runStartupRestore(): Promise<boolean> {
  try {
    return (await setup.bootRestore()).restored;
  } catch (reason) {
    console.error("[DatabaseBoot] Restore failed:", toBridgeError(reason).message);
    return false;
  }
}

// `holdScreens` false: the restore still runs, but the screens show meanwhile
// (the administration console does not wait for the user's ledger).
export function DatabaseBoot({
  children,
  holdScreens = true,
}: {
  children: ComponentChildren;
  holdScreens?: boolean;
}): VNode {
  const { state, isDatabaseOpen, signInPending, refreshState } = useAuth();
  const identity = signedInIdentity(state);
  // The user whose signed-in period has had its restore.
  const triedFor = useRef<string | null>(null);
  // The attempt under way, for the user it was started for.
  const [restoringFor, setRestoringFor] = useState<string | null>(null);
  const attempt = useRef(0);
  const ledgerOpen = useRef(isDatabaseOpen);
  ledgerOpen.current = isDatabaseOpen;

  if (identity === null) triedFor.current = null;
  else if (identity !== undefined && isDatabaseOpen) triedFor.current = identity;
  // A sign-in is finished first: one on this page runs its own cloud restore
  // (the two never run at once), and a demanded new password comes before
  // any ledger.
  const signInFinished = !signInPending && !state.mustChangePassword;
  const restoreDue = identity != null && !isDatabaseOpen && signInFinished && triedFor.current !== identity;

  // Another signed-in period (or none) leaves an earlier attempt's answer
  // unheard; it runs before the effect that may start this period's attempt.
  useEffect(() => {
    attempt.current++;
    setRestoringFor(null);
  }, [identity]);

  useEffect(() => {
    if (!restoreDue || identity == null) return;
    triedFor.current = identity;
    const id = ++attempt.current;
    setRestoringFor(identity);
    void (async () => {
      const restored = await runStartupRestore();
      // The user signed out (or another signed in) meanwhile: not this attempt's business any more.
      if (attempt.current !== id) return;
      if (restored && !ledgerOpen.current) await refreshState();
      if (attempt.current === id) setRestoringFor(null);
    })();
  }, [restoreDue, identity]);

  const restoring = identity != null && (restoreDue || restoringFor === identity);
  const holding = holdScreens && (identity === undefined || restoring);
  return holding ? <LoadingScreen message={SYNCING_MESSAGE} /> : <>{children}</>;
}
