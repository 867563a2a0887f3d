import type { VNode } from "preact";
import { Redirect, type GuardProps } from "../app/router";
import { consoleRouteDecision, consoleSignInDecision, useAdminState, type ConsoleDecision } from "./adminState";

function carryOut(decision: ConsoleDecision, children: GuardProps["children"]): VNode | null {
  if (decision.kind === "wait") return null;
  return decision.kind === "redirect" ? <Redirect to={decision.to} /> : <>{children}</>;
}

export function ConsoleRoute({ children }: GuardProps): VNode | null {
  return carryOut(consoleRouteDecision(useAdminState()), children);
}

export function ConsoleSignInRoute({ children }: GuardProps): VNode | null {
  return carryOut(consoleSignInDecision(useAdminState()), children);
}
