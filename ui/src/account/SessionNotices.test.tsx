// Signing out with changes the core could not save, the screen shown while
// the last save runs, a session that ended, and no keyring.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthState } from "../bridge";
import {
  buttonByText,
  click,
  mountApp,
  settle,
  signedIn,
  signedOut,
  TEST_USER,
  type MountedApp,
} from "../testing/appHarness";
import type { FakeBridge } from "../testing/fakeBridge";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const withLedger = (overrides: Partial<AuthState> = {}) => signedIn({ isDatabaseOpen: true, ...overrides });
const problem = () => document.querySelector<HTMLElement>('[data-testid="sign-out-problem"]');
const REASON = "Network error. Please try again.";

// The core refuses the first sign-out (its save failed) and accepts one that
// may drop the changes. The banned notice is hidden as the sign-out starts.
type SignOutCommand = "auth.logout" | "auth.signOutBanned";

function refuseUnlessDiscarding(bridge: FakeBridge, command: SignOutCommand, stillSignedIn: AuthState) {
  bridge.handle(command, (args) => {
    if (command === "auth.signOutBanned") bridge.emit("auth.changed", { ...stillSignedIn, banned: false });
    if (args.discardUnsavedChanges !== true) return { signedOut: false, error: REASON };
    bridge.emit("auth.changed", signedOut());
    if (command === "auth.signOutBanned") bridge.emit("app.navigate", { path: "/login?banned=true", replace: true });
    return { signedOut: true };
  });
}

const discardFlags = (bridge: FakeBridge, command: SignOutCommand) =>
  bridge.calls.filter((c) => c.name === command).map((c) => c.args.discardUnsavedChanges);

describe("a sign-out whose last save failed", () => {
  // Each way to sign out, where it starts and where it ends.
  const ways = [
    {
      name: "the layout's Log out",
      route: "/wallets",
      state: withLedger(),
      command: "auth.logout" as const,
      press: () => click(document.querySelector('[data-testid="sidebar"] .layout-logout')),
      signedOutRoute: "/login?logout=true",
    },
    {
      name: "the setup screen's Switch Account",
      route: "/setup",
      state: signedIn(),
      command: "auth.logout" as const,
      press: () => click(buttonByText(document, "Switch Account")),
      signedOutRoute: "/login?switch=true",
    },
    {
      name: "the banned notice's Sign Out Now",
      route: "/wallets",
      state: withLedger({ banned: true }),
      command: "auth.signOutBanned" as const,
      press: () => click(buttonByText(document, "Sign Out Now")),
      signedOutRoute: "/login?banned=true",
    },
  ];

  it.each(ways)("keeps the user signed in and asks, after $name", async (way) => {
    app = await mountApp({
      route: way.route,
      state: way.state,
      setup: (b) => {
        refuseUnlessDiscarding(b, way.command, way.state);
        b.handle("setup.cloudStatus", () => Promise.reject(new Error("offline")));
        b.handle("storage.getLocation", () => ({ location: null, savedLocation: null }));
      },
    });
    await way.press();
    await settle();
    expect(problem()?.textContent).toContain("Your latest changes are not saved");
    expect(problem()?.textContent).toContain(REASON);
    expect(document.activeElement).toBe(buttonByText(document, "Stay signed in"));
    expect(app.route()).toBe(way.route);

    await click(buttonByText(document, "Stay signed in"));
    await settle();
    expect(problem()).toBeNull();
    expect(app.route()).toBe(way.route);
    expect(discardFlags(app.bridge, way.command)).toEqual([false]);
  });

  it.each(ways)("signs out anyway when asked, after $name", async (way) => {
    app = await mountApp({
      route: way.route,
      state: way.state,
      setup: (b) => {
        refuseUnlessDiscarding(b, way.command, way.state);
        b.handle("setup.cloudStatus", () => Promise.reject(new Error("offline")));
        b.handle("storage.getLocation", () => ({ location: null, savedLocation: null }));
      },
    });
    await way.press();
    await settle();
    await click(buttonByText(document, "Sign out anyway"));
    await settle();
    expect(discardFlags(app.bridge, way.command)).toEqual([false, true]);
    expect(problem()).toBeNull();
    expect(app.route()).toBe(way.signedOutRoute);
  });
});

describe("while the last save before a sign-out runs", () => {
  it("covers the screen until the core reports the sign-out done", async () => {
    app = await mountApp({ route: "/", state: withLedger() });
    app.bridge.emit("auth.changed", withLedger({ signingOut: true }));
    await settle();
    expect(document.querySelector('[data-testid="loading-message"]')?.textContent).toContain(
      "Saving your changes before signing out",
    );
    app.bridge.emit("auth.changed", signedOut());
    await settle();
    expect(document.querySelector('[data-testid="loading-screen"]')).toBeNull();
    expect(app.route()).toBe("/login");
  });
});

describe("a session that ended", () => {
  it("asks to sign in again with the user name filled in", async () => {
    app = await mountApp({
      route: "/",
      state: signedOut({ signInAgain: { username: "avery", name: "Avery Lindqvist" } }),
    });
    expect(app.route()).toBe("/login");
    expect(document.querySelector('[data-testid="sign-in-again"]')?.textContent).toBe(
      "Your session has ended. Sign in again to continue.",
    );
    expect(document.querySelector<HTMLInputElement>("#login-username")?.value).toBe("avery");
    expect(document.activeElement?.id).toBe("login-password");
    expect(document.querySelector('[data-testid="keyring-notice"]')).toBeNull();
  });

  it("says nothing of it to a user who simply signed out", async () => {
    app = await mountApp({ route: "/login", state: signedOut() });
    expect(document.querySelector('[data-testid="sign-in-again"]')).toBeNull();
    expect(document.querySelector<HTMLInputElement>("#login-username")?.value).toBe("");
    expect(document.activeElement?.id).toBe("login-username");
  });
});

describe("without a keyring", () => {
  it.each([
    ["the sign-in screen", "/login", signedOut({ keyringAvailable: false, signInAgain: { username: "avery", name: "" } })],
    ["the setup screen", "/setup", signedIn({ keyringAvailable: false, user: TEST_USER })],
  ])("says so on %s, with what to do", async (_where, route, state) => {
    app = await mountApp({
      route,
      state,
      setup: (b) => {
        b.handle("setup.cloudStatus", () => Promise.reject(new Error("offline")));
        b.handle("storage.getLocation", () => ({ location: null, savedLocation: null }));
      },
    });
    expect(app.route()).toBe(route);
    const notice = document.querySelector('[data-testid="keyring-notice"]');
    expect(notice?.textContent).toContain("No keyring available");
    expect(notice?.textContent).toContain("Start a keyring service such as GNOME Keyring or KWallet, then sign in again.");
  });

  it("is not shown while a keyring answers", async () => {
    app = await mountApp({ route: "/login", state: signedOut({ keyringAvailable: true }) });
    expect(document.querySelector('[data-testid="keyring-notice"]')).toBeNull();
  });
});
