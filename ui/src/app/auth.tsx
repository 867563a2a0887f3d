// The page's view of the Auth session. The core owns the session; the page
// reads its state once at start, follows every "auth.changed", reports the
// route it shows and the window's visibility, and follows the core's
// requests to navigate (a 401 sends the user to the sign-in screen).
import type { ComponentChildren, VNode } from "preact";
import { createContext } from "preact";
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  auth,
  AUTH_CHANGED_EVENT,
  host,
  NAVIGATE_EVENT,
  on,
  setup,
  toBridgeError,
  type AuthState,
  type ConfirmRegisterResult,
  type LoginResult,
  type NavigateRequest,
} from "../bridge";
import { formatLocation, type NavigationHistory } from "./router";

export const NETWORK_ERROR_TEXT = "Network error. Please try again.";

// What the page assumes before the core has answered.
export const STARTING_STATE: AuthState = {
  user: null,
  isAuthenticated: false,
  isLoading: true,
  mustChangePassword: false,
  isBiometricLocked: false,
  banned: false,
  supportEmail: "",
  biometricAvailable: false,
};

// Where a finished sign-in goes: the dashboard with an open ledger, else setup.
export function homeRoute(isDatabaseOpen: boolean): string {
  return isDatabaseOpen ? "/" : "/setup";
}

// What a sign-out leads to once it is done. After a ban the core itself
// sends the page to the sign-in screen.
export type SignOutKind = "logout" | "switch" | "banned";

const SIGNED_OUT_ROUTE: Record<Exclude<SignOutKind, "banned">, string> = {
  logout: "/login?logout=true",
  switch: "/login?switch=true",
};

// A sign-out stopped because the last changes could not be saved: the user is
// still signed in and is asked whether to stay or to sign out anyway.
export interface SignOutProblem {
  kind: SignOutKind;
  reason: string;
}

export interface AuthContextValue {
  state: AuthState;
  isDatabaseOpen: boolean;
  // A sign-in started on this page has not yet chosen where to go; the guest
  // screens stay up meanwhile instead of redirecting on their own.
  signInPending: boolean;
  // The signed-in user's ledger is being looked for after sign-in.
  unlocking: boolean;
  signIn(username: string, password: string): Promise<LoginResult>;
  // Reads the state from the core again, for when a flow knows it changed
  // and its "auth.changed" may still be on its way.
  refreshState(): Promise<void>;
  confirmRegistration(email: string, code: string): Promise<ConfirmRegisterResult>;
  // Signs out once the last changes are saved, then shows the sign-in screen.
  // When that save fails the user stays signed in and `signOutProblem` tells
  // why; `discardUnsavedChanges` signs out anyway. Resolves to whether the
  // user was signed out.
  signOut(kind?: SignOutKind, discardUnsavedChanges?: boolean): Promise<boolean>;
  signOutProblem: SignOutProblem | null;
  // "Stay signed in": closes the question, the changes stay unsaved.
  dismissSignOutProblem(): void;
  navigate(to: string, options?: { replace?: boolean }): void;
}

const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used inside <AuthProvider>");
  return value;
}

// The step between a successful sign-in and the first screen: the silent
// restore of the cloud ledger. `restored` tells that it opened the ledger.
export type AfterSignIn = () => Promise<{ restored: boolean } | void>;

export interface AuthProviderProps {
  history: NavigationHistory;
  afterSignIn?: AfterSignIn;
  children: ComponentChildren;
}

// The core restores the cloud copy and signs the user into it.
const restoreCloudLedger: AfterSignIn = () => setup.autoRestoreCloud();

function isNavigateRequest(payload: unknown): payload is NavigateRequest {
  const request = payload as NavigateRequest | null;
  return request != null && typeof request.path === "string" && request.path.startsWith("/");
}

export function AuthProvider({ history, afterSignIn = restoreCloudLedger, children }: AuthProviderProps): VNode {
  const [state, setState] = useState<AuthState>(STARTING_STATE);
  const [signInPending, setSignInPending] = useState(false);
  const [unlocking, setUnlocking] = useState(false);
  const [signOutProblem, setSignOutProblem] = useState<SignOutProblem | null>(null);
  const latest = useRef(state);
  latest.current = state;
  // Counts the core's "auth.changed" events, so a reading of the state can
  // tell whether a newer one arrived while it was on its way.
  const changes = useRef(0);

  // The state at start, and every change after it. A change that arrives
  // while the first answer is on its way is newer than that answer.
  useEffect(() => {
    let changedMeanwhile = false;
    let live = true;
    const stop = on(AUTH_CHANGED_EVENT, (next) => {
      changedMeanwhile = true;
      changes.current++;
      if (next) {
        latest.current = next;
        setState(next);
      }
    });
    auth.state().then(
      (first) => {
        if (live && !changedMeanwhile) setState(first);
      },
      (reason) => {
        // Without the core nobody can be signed in; show the sign-in screen.
        console.error("[Auth] Could not read the signed-in state:", toBridgeError(reason).message);
        if (live && !changedMeanwhile) setState({ ...STARTING_STATE, isLoading: false });
      },
    );
    return () => {
      live = false;
      stop();
    };
  }, []);

  // The core is told which route is showing, at start and on every change.
  useEffect(() => {
    const report = () => void host.routeChanged(formatLocation(history.location())).catch(() => undefined);
    const stop = history.subscribe(report);
    report();
    return stop;
  }, [history]);

  useEffect(
    () =>
      on(NAVIGATE_EVENT, (request) => {
        if (isNavigateRequest(request)) history.navigate(request.path, { replace: request.replace === true });
      }),
    [history],
  );

  useEffect(() => {
    const onVisibility = () => {
      if (document.visibilityState === "visible") void host.windowVisible().catch(() => undefined);
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  const navigate = useCallback((to: string, options?: { replace?: boolean }) => history.navigate(to, options), [history]);

  const refreshState = useCallback(async () => {
    const before = changes.current;
    try {
      const next = await auth.state();
      if (changes.current !== before) return;
      latest.current = next;
      setState(next);
    } catch (reason) {
      console.warn("[Auth] Could not read the signed-in state:", toBridgeError(reason).message);
    }
  }, []);

  const signIn = useCallback(
    async (username: string, password: string): Promise<LoginResult> => {
      setSignInPending(true);
      try {
        const result = await auth.login(username, password);
        if (result.error || result.mustChangePassword) return result;
        setUnlocking(true);
        let restored = false;
        try {
          restored = (await afterSignIn())?.restored === true;
        } catch (reason) {
          console.warn("[Login] Cloud auto-restore skipped:", toBridgeError(reason).message);
        }
        // The guards must see the ledger the restore opened, even when the
        // core's "auth.changed" comes after the restore's answer.
        if (restored && latest.current.isDatabaseOpen !== true) await refreshState();
        history.navigate(restored ? "/" : homeRoute(latest.current.isDatabaseOpen === true), { replace: true });
        return result;
      } catch (reason) {
        return { error: toBridgeError(reason).message || NETWORK_ERROR_TEXT };
      } finally {
        setUnlocking(false);
        setSignInPending(false);
      }
    },
    [afterSignIn, history, refreshState],
  );

  const confirmRegistration = useCallback(
    async (email: string, code: string): Promise<ConfirmRegisterResult> => {
      setSignInPending(true);
      try {
        const result = await auth.confirmRegister(email, code);
        if (!result.error) history.navigate(homeRoute(latest.current.isDatabaseOpen === true), { replace: true });
        return result;
      } finally {
        setSignInPending(false);
      }
    },
    [history],
  );

  const signOut = useCallback(
    async (kind: SignOutKind = "logout", discardUnsavedChanges = false): Promise<boolean> => {
      setSignOutProblem(null);
      try {
        const result =
          kind === "banned"
            ? await auth.signOutBanned(discardUnsavedChanges)
            : await auth.logout(discardUnsavedChanges);
        if (!result.signedOut) {
          setSignOutProblem({ kind, reason: result.error ?? "" });
          return false;
        }
        if (kind !== "banned") history.navigate(SIGNED_OUT_ROUTE[kind]);
        return true;
      } catch (reason) {
        console.error("[Auth] Sign-out failed:", toBridgeError(reason).message);
        return false;
      }
    },
    [history],
  );

  const dismissSignOutProblem = useCallback(() => setSignOutProblem(null), []);

  const value = useMemo<AuthContextValue>(
    () => ({
      state,
      isDatabaseOpen: state.isDatabaseOpen === true,
      signInPending,
      unlocking,
      signIn,
      refreshState,
      confirmRegistration,
      signOut,
      signOutProblem,
      dismissSignOutProblem,
      navigate,
    }),
    [
      state,
      signInPending,
      unlocking,
      signIn,
      refreshState,
      confirmRegistration,
      signOut,
      signOutProblem,
      dismissSignOutProblem,
      navigate,
    ],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
