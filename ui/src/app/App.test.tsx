import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthState } from "../bridge";
import {
  advance,
  buttonByText,
  click,
  mountApp,
  settle,
  signedIn,
  signedOut,
  submit,
  typeInto,
  type MountedApp,
} from "../testing/appHarness";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const loadingMessage = () => document.querySelector('[data-testid="loading-message"]')?.textContent;
const heading = () => document.querySelector("h1")?.textContent;

describe("start-up", () => {
  it("covers every route with the loading screen while the session is loading", async () => {
    app = await mountApp({ route: "/transactions", state: signedOut({ isLoading: true }) });
    expect(loadingMessage()).toBe("Syncing financial instincts…");
    expect(app.route()).toBe("/transactions");

    await advance(0);
    app.bridge.emit("auth.changed", signedOut());
    await settle();
    expect(document.querySelector('[data-testid="loading-screen"]')).toBeNull();
    expect(app.route()).toBe("/login");
    expect(heading()).toBe("Welcome back");
  });

  it("takes a change that arrives before the first answer over that answer", async () => {
    app = await mountApp({
      route: "/login",
      setup: (bridge) => {
        bridge.handle("auth.state", async () => {
          bridge.emit("auth.changed", signedIn());
          return signedOut({ isLoading: true });
        });
      },
    });
    expect(app.route()).toBe("/setup");
  });

  it("shows the sign-in screen when the core cannot be asked", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    app = await mountApp({
      route: "/",
      setup: (bridge) => bridge.handle("auth.state", () => Promise.reject(new Error("gone"))),
    });
    expect(app.route()).toBe("/login");
    expect(errors).toHaveBeenCalled();
  });
});

describe("routes and guards", () => {
  const ledgerOpen = (s: AuthState) => ({ ...s, isDatabaseOpen: true });

  const out = signedOut();
  const noLedger = signedIn();
  const withLedger = ledgerOpen(signedIn());
  it.each([
    ["/transactions", "signed out", "/login", out],
    ["/", "signed out", "/login", out],
    ["/setup", "signed out", "/login", out],
    ["/", "signed in without a ledger", "/setup", noLedger],
    ["/budgets", "signed in without a ledger", "/setup", noLedger],
    ["/login", "signed in without a ledger", "/setup", noLedger],
    ["/register", "signed in without a ledger", "/setup", noLedger],
    ["/login", "signed in with a ledger", "/", withLedger],
    ["/setup", "signed in with a ledger", "/", withLedger],
    ["/no/such/place", "signed in with a ledger", "/", withLedger],
    ["/login?switch=true", "signed in without a ledger", "/login?switch=true", noLedger],
    ["/login?logout=true", "signed in with a ledger", "/login?logout=true", withLedger],
    ["/login", "who must change the password", "/login", signedIn({ mustChangePassword: true })],
  ])("%s, %s, ends on %s", async (route, _label, end, state) => {
    app = await mountApp({ route, state });
    expect(app.route()).toBe(end);
  });

  it("redirects without leaving an entry to come back to", async () => {
    app = await mountApp({ route: "/login", state: signedOut() });
    const before = window.history.length;
    app.history.navigate("/transactions");
    await settle();
    expect(app.route()).toBe("/login");
    expect(window.history.length).toBe(before + 1);
  });

  it("shows the sign-in page instead of redirecting for switch=true", async () => {
    app = await mountApp({ route: "/login?switch=true", state: signedIn() });
    expect(heading()).toBe("Welcome back");
  });

  it("sends the user to the sign-in screen at the next evaluation after signing out anywhere", async () => {
    app = await mountApp({ route: "/setup", state: signedIn() });
    app.bridge.emit("auth.changed", signedOut());
    await settle();
    expect(app.route()).toBe("/login");
  });

  it("shows the signed-in user on /setup and signs out to /login?logout=true", async () => {
    app = await mountApp({ route: "/setup", state: signedIn() });
    let loggedOut = 0;
    app.bridge.handle("auth.logout", () => {
      loggedOut++;
      app!.bridge.emit("auth.changed", signedOut());
      return { signedOut: true };
    });
    const user = document.querySelector('[data-testid="signed-in-user"]')?.textContent;
    expect(user).toContain("Avery Lindqvist");
    expect(user).toContain("avery@example.com");

    await click(buttonByText(document, "Sign Out"));
    await settle();
    expect(loggedOut).toBe(1);
    expect(app.route()).toBe("/login?logout=true");
    expect(heading()).toBe("Welcome back");
  });
});

describe("the page and the core", () => {
  it("reports every route it shows, redirects included", async () => {
    app = await mountApp({ route: "/transactions", state: signedOut() });
    const reported = app.bridge.calls.filter((c) => c.name === "host.routeChanged").map((c) => c.args.path);
    expect(reported[0]).toBe("/transactions");
    expect(reported[reported.length - 1]).toBe("/login");
  });

  it("follows the core's request to navigate, replacing the entry when asked", async () => {
    app = await mountApp({ route: "/setup", state: signedIn() });
    const before = window.history.length;
    app.bridge.emit("auth.changed", signedOut());
    app.bridge.emit("app.navigate", { path: "/login?banned=true", replace: true });
    await settle();
    expect(app.route()).toBe("/login?banned=true");
    expect(window.history.length).toBe(before);
  });

  it("ignores a navigate request without a route path", async () => {
    app = await mountApp({ route: "/login", state: signedOut() });
    app.bridge.emit("app.navigate", { path: "https://example.com", replace: false });
    app.bridge.emit("app.navigate", null);
    await settle();
    expect(app.route()).toBe("/login");
  });

  it("tells the core when the window becomes visible", async () => {
    app = await mountApp({ route: "/setup", state: signedIn() });
    const visibility = vi.spyOn(document, "visibilityState", "get");
    const count = () => app!.bridge.calls.filter((c) => c.name === "host.windowVisible").length;

    visibility.mockReturnValue("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(count()).toBe(0);

    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(count()).toBe(1);
  });
});

describe("the silent cloud restore after sign-in", () => {
  const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);

  async function signInWith(autoRestore: () => unknown, afterRestore: AuthState) {
    let session: AuthState = signedOut();
    app = await mountApp({
      route: "/login",
      setup: (b) => {
        b.handle("auth.state", () => session);
        b.handle("auth.login", () => {
          session = signedIn();
          b.emit("auth.changed", session);
          return {};
        });
        b.handle("setup.autoRestoreCloud", () => {
          // The core's change may come after the answer: only "auth.state" knows it yet.
          session = afterRestore;
          return autoRestore();
        });
      },
    });
    await typeInto($("#login-username"), "avery");
    await typeInto($("#login-password"), "secret");
    await submit($("form"));
    await settle();
    await settle();
  }

  it("goes to the dashboard when the cloud copy was restored, though the change comes later", async () => {
    await signInWith(() => ({ restored: true }), signedIn({ isDatabaseOpen: true }));
    expect(app!.bridge.calls.filter((c) => c.name === "setup.autoRestoreCloud")).toHaveLength(1);
    expect(app!.route()).toBe("/");
    expect(document.querySelector('[data-testid="loading-screen"]')).toBeNull();
    // The ledger is open: no start-up restore after it.
    expect(app!.bridge.calls.some((c) => c.name === "setup.bootRestore")).toBe(false);
  });

  it("goes to setup when nothing was restored", async () => {
    await signInWith(() => ({ restored: false }), signedIn());
    expect(app!.route()).toBe("/setup");
  });

  it("goes to setup when the restore could not run", async () => {
    const warnings = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await signInWith(() => Promise.reject(new Error("core busy")), signedIn());
    expect(warnings).toHaveBeenCalledWith("[Login] Cloud auto-restore skipped:", "core busy");
    expect(app!.route()).toBe("/setup");
  });
});
