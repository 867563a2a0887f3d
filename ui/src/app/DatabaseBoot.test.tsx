import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthState } from "../bridge";
import { mountApp, settle, signedIn, signedOut, submit, TEST_USER, typeInto, type MountedApp } from "../testing/appHarness";
import type { FakeBridge } from "../testing/fakeBridge";
import { hostError } from "../testing/fakeBridge";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const loadingMessage = () => document.querySelector('[data-testid="loading-message"]')?.textContent ?? null;
const restores = () => app!.bridge.calls.filter((c) => c.name === "setup.bootRestore").length;
const withLedger = (state: AuthState): AuthState => ({ ...state, isDatabaseOpen: true });

// The start-up restore answers only when the test says so.
function heldRestores(bridge: FakeBridge): Array<(answer: { restored: boolean }) => void> {
  const pending: Array<(answer: { restored: boolean }) => void> = [];
  bridge.handle("setup.bootRestore", () => new Promise((resolve) => pending.push(resolve)));
  return pending;
}

// The session as the core reports it: "auth.state" answers the newest state.
function coreSession(bridge: FakeBridge, first: AuthState) {
  let current = first;
  bridge.handle("auth.state", () => current);
  return (next: AuthState) => {
    current = next;
    bridge.emit("auth.changed", next);
  };
}

async function answer(resolve: ((value: { restored: boolean }) => void) | undefined, restored: boolean) {
  await act(async () => resolve!({ restored }));
  await settle();
  await settle();
}

describe("the start-up restore", () => {
  it("shows the loading screen over the asked-for route while it runs", async () => {
    let pending: ReturnType<typeof heldRestores> = [];
    app = await mountApp({ route: "/transactions", state: signedIn(), setup: (b) => (pending = heldRestores(b)) });
    expect(loadingMessage()).toBe("Syncing financial instincts…");
    expect(app.route()).toBe("/transactions");
    expect(restores()).toBe(1);

    await answer(pending[0], false);
    expect(loadingMessage()).toBeNull();
    expect(app.route()).toBe("/setup");
  });

  it("lands on the asked-for route when the restore opened the ledger", async () => {
    app = await mountApp({
      route: "/transactions",
      state: signedIn(),
      setup: (b) => {
        const change = coreSession(b, signedIn());
        b.handle("setup.bootRestore", () => {
          change(withLedger(signedIn()));
          return { restored: true };
        });
      },
    });
    expect(app.route()).toBe("/transactions");
    expect(loadingMessage()).toBeNull();
  });

  it("reads the state again when the restore's answer comes before the core's change", async () => {
    let pending: ReturnType<typeof heldRestores> = [];
    let session: AuthState = signedIn();
    app = await mountApp({
      route: "/budgets",
      state: signedIn(),
      setup: (b) => {
        pending = heldRestores(b);
        b.handle("auth.state", () => session);
      },
    });
    session = withLedger(signedIn());
    await answer(pending[0], true);
    expect(app.bridge.calls.filter((c) => c.name === "auth.state")).toHaveLength(2);
    expect(app.route()).toBe("/budgets");
  });

  it("is not tried when a ledger is already open", async () => {
    app = await mountApp({ route: "/", state: withLedger(signedIn()) });
    expect(restores()).toBe(0);
    expect(app.route()).toBe("/");
  });

  it("is not tried for nobody", async () => {
    app = await mountApp({ route: "/", state: signedOut() });
    expect(restores()).toBe(0);
    expect(app.route()).toBe("/login");
  });

  it("logs a rejected restore and shows the routes", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    app = await mountApp({
      route: "/",
      state: signedIn(),
      setup: (b) => b.handle("setup.bootRestore", () => Promise.reject(hostError("Error", "disk gone"))),
    });
    expect(errors).toHaveBeenCalledWith("[DatabaseBoot] Restore failed:", "disk gone");
    expect(loadingMessage()).toBeNull();
    expect(app.route()).toBe("/setup");
  });

  it("waits for a demanded new password before looking for a ledger", async () => {
    let change: (next: AuthState) => void = () => undefined;
    app = await mountApp({
      route: "/login",
      state: signedIn({ mustChangePassword: true }),
      setup: (b) => (change = coreSession(b, signedIn({ mustChangePassword: true }))),
    });
    expect(restores()).toBe(0);
    change(signedIn());
    await settle();
    expect(restores()).toBe(1);
  });
});

describe("once per signed-in period", () => {
  it("is not tried again while the same user stays signed in", async () => {
    let change: (next: AuthState) => void = () => undefined;
    app = await mountApp({ route: "/", state: signedIn(), setup: (b) => (change = coreSession(b, signedIn())) });
    expect(restores()).toBe(1);
    expect(app.route()).toBe("/setup");

    // A ledger opened and closed again, and the user's record changed.
    change(withLedger(signedIn()));
    await settle();
    change(signedIn());
    await settle();
    change(signedIn({ user: { ...TEST_USER, avatar: "data:image/png;base64,AA==" } }));
    await settle();
    expect(restores()).toBe(1);
    expect(loadingMessage()).toBeNull();
  });

  it("is tried again after signing out and in", async () => {
    let change: (next: AuthState) => void = () => undefined;
    app = await mountApp({ route: "/", state: signedIn(), setup: (b) => (change = coreSession(b, signedIn())) });
    expect(restores()).toBe(1);
    change(signedOut());
    await settle();
    expect(app.route()).toBe("/login");
    change(signedIn());
    await settle();
    await settle();
    expect(restores()).toBe(2);
  });

  it("ignores the answer when the user signed out meanwhile", async () => {
    let pending: ReturnType<typeof heldRestores> = [];
    let change: (next: AuthState) => void = () => undefined;
    app = await mountApp({
      route: "/",
      state: signedIn(),
      setup: (b) => {
        pending = heldRestores(b);
        change = coreSession(b, signedIn());
      },
    });
    expect(loadingMessage()).toBe("Syncing financial instincts…");
    change(signedOut());
    await settle();
    expect(loadingMessage()).toBeNull();
    expect(app.route()).toBe("/login");
    const stateReads = app.bridge.calls.filter((c) => c.name === "auth.state").length;

    await answer(pending[0], true);
    expect(app.bridge.calls.filter((c) => c.name === "auth.state")).toHaveLength(stateReads);
    expect(loadingMessage()).toBeNull();
    expect(app.route()).toBe("/login");
  });

  it("runs afresh for another user, and the first user's answer does not end it", async () => {
    let pending: ReturnType<typeof heldRestores> = [];
    let change: (next: AuthState) => void = () => undefined;
    app = await mountApp({
      route: "/",
      state: signedIn(),
      setup: (b) => {
        pending = heldRestores(b);
        change = coreSession(b, signedIn());
      },
    });
    change(signedIn({ user: { id: 8, name: "Bo", email: "bo@example.com" } }));
    await settle();
    expect(restores()).toBe(2);

    await answer(pending[0], false);
    expect(loadingMessage()).toBe("Syncing financial instincts…");

    await answer(pending[1], false);
    expect(loadingMessage()).toBeNull();
    expect(app.route()).toBe("/setup");
  });
});

describe("after a sign-in on this page", () => {
  const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);

  it("runs after the sign-in's own cloud restore, never beside it", async () => {
    let cloudAnswer: (value: { restored: boolean }) => void = () => undefined;
    app = await mountApp({
      route: "/login",
      setup: (b) => {
        const change = coreSession(b, signedOut());
        b.handle("auth.login", () => {
          change(signedIn());
          return {};
        });
        b.handle("setup.autoRestoreCloud", () => new Promise((resolve) => (cloudAnswer = resolve)));
      },
    });
    await typeInto($("#login-username"), "avery");
    await typeInto($("#login-password"), "secret");
    await submit($("form"));
    await settle();
    expect(app.bridge.calls.some((c) => c.name === "setup.autoRestoreCloud")).toBe(true);
    expect(restores()).toBe(0);

    await act(async () => cloudAnswer({ restored: false }));
    await settle();
    await settle();
    expect(restores()).toBe(1);
    expect(app.route()).toBe("/setup");
  });
});
