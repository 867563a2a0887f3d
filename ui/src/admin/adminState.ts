// The console's sign-in state as the core reports it, and where each console
// address sends an operator in that state. Console addresses pass none of the
// user's guards: they need no signed-in user and no ledger.
import { admin, ADMIN_CHANGED_EVENT, useCoreState, type AdminState } from "../bridge";

export const CONSOLE_HOME = "/admin";
export const CONSOLE_SIGN_IN = "/admin/login";

export function isConsolePath(path: string): boolean {
  return path === CONSOLE_HOME || path.startsWith(`${CONSOLE_HOME}/`);
}

// null until the core has answered.
export function useAdminState(): AdminState | null {
  return useCoreState(admin.state, ADMIN_CHANGED_EVENT, "AdminAuth");
}

export type ConsoleDecision = { kind: "wait" } | { kind: "page" } | { kind: "redirect"; to: string };

const WAIT: ConsoleDecision = { kind: "wait" };
const PAGE: ConsoleDecision = { kind: "page" };

// "/admin" and below: only with the console signed in; nothing while the
// stored token is still being read.
export function consoleRouteDecision(state: AdminState | null): ConsoleDecision {
  if (!state || state.isLoading) return WAIT;
  return state.isAdmin ? PAGE : { kind: "redirect", to: CONSOLE_SIGN_IN };
}

// "/admin/login": an operator already signed in goes to the dashboard.
export function consoleSignInDecision(state: AdminState | null): ConsoleDecision {
  if (!state || state.isLoading) return WAIT;
  return state.isAdmin ? { kind: "redirect", to: CONSOLE_HOME } : PAGE;
}
