// Who may see which screen, and where everyone else is sent. The decisions are
// plain functions of the signed-in state; the guard components only carry
// them out (a redirect always replaces the entry).
import type { VNode } from "preact";
import { useAuth } from "./auth";
import { Redirect, type GuardProps } from "./router";
import { SetupHoldProvider } from "./setupHold";

export interface GuardState {
  isAuthenticated: boolean;
  mustChangePassword: boolean;
  isDatabaseOpen: boolean;
  // A sign-in of this page is still choosing where to go.
  signInPending?: boolean;
  // The setup screen is still finishing a flow that opened the ledger.
  setupHold?: boolean;
}

export type GuardDecision = { kind: "page" } | { kind: "redirect"; to: string };

const PAGE: GuardDecision = { kind: "page" };
const redirect = (to: string): GuardDecision => ({ kind: "redirect", to });

// The main layout and every money screen. The biometric lock never engages on
// this desktop (there is no biometric service), so it has no turn here.
export function protectedRouteDecision(state: GuardState): GuardDecision {
  if (state.isAuthenticated && !state.isDatabaseOpen) return redirect("/setup");
  if (state.isAuthenticated) return PAGE;
  return redirect("/login");
}

// "/login" and "/register".
export function guestRouteDecision(state: GuardState, query: Record<string, string>): GuardDecision {
  if (state.isAuthenticated && state.mustChangePassword) return PAGE;
  if (query.switch === "true" || query.logout === "true") return PAGE;
  if (state.isAuthenticated && !state.signInPending) return redirect(state.isDatabaseOpen ? "/" : "/setup");
  return PAGE;
}

// "/setup".
export function setupRouteDecision(state: GuardState): GuardDecision {
  if (state.isAuthenticated && state.isDatabaseOpen && !state.setupHold) return redirect("/");
  if (state.isAuthenticated) return PAGE;
  return redirect("/login");
}

function useGuardState(): GuardState {
  const { state, isDatabaseOpen, signInPending } = useAuth();
  return {
    isAuthenticated: state.isAuthenticated,
    mustChangePassword: state.mustChangePassword,
    isDatabaseOpen,
    signInPending,
  };
}

function carryOut(decision: GuardDecision, children: GuardProps["children"]): VNode {
  return decision.kind === "redirect" ? <Redirect to={decision.to} /> : <>{children}</>;
}

export function ProtectedRoute({ children }: GuardProps): VNode {
  return carryOut(protectedRouteDecision(useGuardState()), children);
}

export function GuestRoute({ location, children }: GuardProps): VNode {
  return carryOut(guestRouteDecision(useGuardState(), location.query), children);
}

export function SetupRoute({ children }: GuardProps): VNode {
  const state = useGuardState();
  return (
    <SetupHoldProvider>
      {(setupHold) => carryOut(setupRouteDecision({ ...state, setupHold }), children)}
    </SetupHoldProvider>
  );
}
