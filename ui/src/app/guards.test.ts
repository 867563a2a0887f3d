import { describe, expect, it } from "vitest";
import { guestRouteDecision, protectedRouteDecision, setupRouteDecision, type GuardState } from "./guards";

const out: GuardState = { isAuthenticated: false, mustChangePassword: false, isDatabaseOpen: false };
const noLedger: GuardState = { isAuthenticated: true, mustChangePassword: false, isDatabaseOpen: false };
const ledger: GuardState = { isAuthenticated: true, mustChangePassword: false, isDatabaseOpen: true };
const mustChange: GuardState = { ...noLedger, mustChangePassword: true };
const pending: GuardState = { ...noLedger, signInPending: true };

const page = { kind: "page" };
const to = (path: string) => ({ kind: "redirect", to: path });

describe("ProtectedRoute", () => {
  it.each([
    ["signed out", out, to("/login")],
    ["signed in, no ledger", noLedger, to("/setup")],
    ["signed in with a ledger", ledger, page],
  ])("%s", (_label, state, decision) => {
    expect(protectedRouteDecision(state)).toEqual(decision);
  });
});

describe("GuestRoute", () => {
  it.each([
    ["signed out", out, {}, page],
    ["signed out, switch", out, { switch: "true" }, page],
    ["signed in with a ledger", ledger, {}, to("/")],
    ["signed in, no ledger", noLedger, {}, to("/setup")],
    ["signed in, switch=true", ledger, { switch: "true" }, page],
    ["signed in, logout=true", noLedger, { logout: "true" }, page],
    ["signed in, switch=false", ledger, { switch: "false" }, to("/")],
    ["signed in, banned=true is no exception", ledger, { banned: "true" }, to("/")],
    ["must change the password", mustChange, {}, page],
    ["must change the password even with a ledger", { ...ledger, mustChangePassword: true }, {}, page],
    ["a sign-in of this page still choosing where to go", pending, {}, page],
  ])("%s", (_label, state, query, decision) => {
    expect(guestRouteDecision(state, query)).toEqual(decision);
  });
});

describe("SetupRoute", () => {
  it.each([
    ["signed out", out, to("/login")],
    ["signed in, no ledger", noLedger, page],
    ["signed in with a ledger", ledger, to("/")],
    ["signed in with a ledger, held by the setup screen", { ...ledger, setupHold: true }, page],
    ["signed in, no ledger, held", { ...noLedger, setupHold: true }, page],
    ["signed out while held", { ...out, setupHold: true }, to("/login")],
    ["signed out with a ledger while held", { ...out, isDatabaseOpen: true, setupHold: true }, to("/login")],
  ])("%s", (_label, state, decision) => {
    expect(setupRouteDecision(state)).toEqual(decision);
  });
});
