import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AdminState, AdminUserRow, UsersView } from "../bridge";
import {
  advance,
  buttonByText,
  click,
  mountApp,
  pressKey,
  settle,
  signedIn,
  signedOut,
  submit,
  typeInto,
  type MountedApp,
} from "../testing/appHarness";
import type { FakeBridge } from "../testing/fakeBridge";
import { NOTICE_MS } from "./useNotice";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const consoleIn: AdminState = { isAdmin: true, isLoading: false };
const consoleOut: AdminState = { isAdmin: false, isLoading: false };
const heading = () => document.querySelector("h1")?.textContent;

const ana: AdminUserRow = {
  id: "1",
  name: "Ana",
  tag: "@ana",
  email: "ana@example.com",
  status: "active",
  banned: false,
  createdAt: null,
};
const users: UsersView = { rows: [ana], countText: "1 total accounts" };

function answerConsole(bridge: FakeBridge, state: AdminState) {
  bridge.handle("admin.state", () => state);
  bridge.handle("admin.stats", () => ({ stats: { totalUsers: 12, totalTransactions: 3456 }, error: null }));
  bridge.handle("admin.loadUsers", () => users);
  bridge.handle("admin.users", () => users);
}

describe("console routes", () => {
  const ledgerOpen = signedIn({ isDatabaseOpen: true });
  it.each([
    ["/admin", "a user with an open ledger, console signed out", ledgerOpen, consoleOut, "/admin/login", "Admin Panel"],
    ["/admin/users", "nobody signed in, console signed out", signedOut(), consoleOut, "/admin/login", "Admin Panel"],
    ["/admin/login", "console signed in", signedOut(), consoleIn, "/admin", "Dashboard"],
    ["/admin", "console signed in, no user", signedOut(), consoleIn, "/admin", "Dashboard"],
    ["/admin/users", "console signed in, a user without a ledger", signedIn(), consoleIn, "/admin/users", "Users"],
    ["/admin/login", "a user with an open ledger", ledgerOpen, consoleOut, "/admin/login", "Admin Panel"],
  ])("%s with %s goes to %s", async (route, _who, user, admin, expected, title) => {
    app = await mountApp({ route, state: user, setup: (bridge) => answerConsole(bridge, admin) });
    expect(app.route()).toBe(expected);
    expect(heading()).toBe(title);
  });

  it("shows nothing while the stored token is read, and the user's loading screens stand aside", async () => {
    app = await mountApp({
      route: "/admin",
      // The user's session is still loading too: the console does not wait for it.
      state: signedOut({ isLoading: true }),
      setup: (bridge) => answerConsole(bridge, { isAdmin: false, isLoading: true }),
    });
    expect(app.route()).toBe("/admin");
    expect(document.querySelector('[data-testid="loading-screen"]')).toBeNull();
    expect(heading()).toBeUndefined();

    app.bridge.emit("admin.changed", consoleIn);
    await settle();
    expect(heading()).toBe("Dashboard");
  });

  it("signs in and opens the dashboard, or shows the core's error", async () => {
    let answer: { error: string | null } = { error: "Invalid credentials" };
    app = await mountApp({
      route: "/admin/login",
      setup: (bridge) => {
        answerConsole(bridge, consoleOut);
        bridge.handle("admin.login", () => answer);
      },
    });
    await typeInto(document.querySelector("#admin-email"), "Admin@Example.com");
    await typeInto(document.querySelector("#admin-password"), "secret ");
    await submit(document.querySelector("form"));
    await settle();
    expect(document.querySelector(".form-error")?.textContent).toBe("Invalid credentials");
    expect(app.bridge.calls.find((c) => c.name === "admin.login")?.args).toEqual({
      email: "Admin@Example.com",
      password: "secret ",
    });

    answer = { error: null };
    await submit(document.querySelector("form"));
    await settle();
    expect(document.querySelector(".form-error")).toBeNull();
    app.bridge.emit("admin.changed", consoleIn);
    await settle();
    expect(app.route()).toBe("/admin");
    expect(heading()).toBe("Dashboard");
  });

  it("marks Dashboard only on /admin itself and signs out to the sign-in", async () => {
    app = await mountApp({
      route: "/admin/users",
      setup: (bridge) => {
        answerConsole(bridge, consoleIn);
        bridge.handle("admin.logout", () => consoleOut);
      },
    });
    const current = () =>
      [...document.querySelectorAll('[data-testid="admin-sidebar"] [aria-current="page"]')].map((e) => e.textContent);
    expect(current()).toEqual(["Users"]);
    await click(buttonByText(document.body, "Dashboard") ?? document.querySelector('a[href="#/admin"]'));
    await settle();
    expect(current()).toEqual(["Dashboard"]);

    await click(buttonByText(document.querySelector('[data-testid="admin-sidebar"]')!, "Sign out"));
    app.bridge.emit("admin.changed", consoleOut);
    await settle();
    expect(app.route()).toBe("/admin/login");
  });
});

describe("dashboard", () => {
  it("shows only the failure text when the figures are unavailable", async () => {
    app = await mountApp({
      route: "/admin",
      setup: (bridge) => {
        answerConsole(bridge, consoleIn);
        bridge.handle("admin.stats", () => ({ stats: null, error: "Failed to load stats" }));
      },
    });
    expect(document.querySelector(".admin-content")?.textContent).toContain("Failed to load stats");
    expect(document.body.textContent).not.toContain("Total Users");
  });
});

describe("users screen", () => {
  async function openUsers(setup?: (bridge: FakeBridge) => void) {
    app = await mountApp({
      route: "/admin/users",
      setup: (bridge) => {
        answerConsole(bridge, consoleIn);
        setup?.(bridge);
      },
    });
  }
  const optionsButton = () => document.querySelector<HTMLButtonElement>('button[aria-label="User options"]');
  const menu = () => document.querySelector('[data-testid="admin-user-menu"]');

  it("draws the rows the core words, with a dash for no date", async () => {
    await openUsers();
    expect(document.body.textContent).toContain("1 total accounts");
    const row = document.querySelector('[data-testid="admin-user-row"]');
    expect(row?.textContent).toContain("Ana");
    expect(row?.textContent).toContain("@ana");
    expect(row?.textContent).toContain("ACTIVE");
    expect(row?.textContent).toContain("—");
  });

  it("closes the menu on its own button, an outside press and Escape", async () => {
    await openUsers();
    await click(optionsButton());
    expect(menu()?.textContent).toContain("Ban user");
    await click(optionsButton());
    expect(menu()).toBeNull();

    await click(optionsButton());
    document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await settle();
    expect(menu()).toBeNull();

    await click(optionsButton());
    await pressKey(menu(), "Escape");
    expect(menu()).toBeNull();
  });

  it("shows the core's notice after a ban for 2.5 seconds", async () => {
    await openUsers((bridge) =>
      bridge.handle("admin.setBanned", () => ({
        notice: "User banned successfully",
        error: null,
        view: { ...users, rows: [{ ...ana, status: "banned", banned: true }] },
      })),
    );
    await click(optionsButton());
    await click(buttonByText(menu()!, "Ban user"));
    await settle();
    const notice = () => document.querySelector('[data-testid="admin-notice"]')?.textContent;
    expect(notice()).toBe("User banned successfully");
    expect(document.querySelector(".admin-badge.is-banned")?.textContent).toBe("BANNED");
    expect(menu()).toBeNull();
    await advance(NOTICE_MS - 1);
    expect(notice()).toBe("User banned successfully");
    await advance(1);
    expect(notice()).toBeUndefined();
  });

  it("asks before deleting, through the program's confirm dialog", async () => {
    await openUsers((bridge) => {
      bridge.handle("admin.deleteConfirmation", () => ({
        title: "Delete user",
        message: "Delete Ana? This cannot be undone.",
        confirmLabel: "Delete",
        cancelLabel: "Cancel",
        destructive: true,
      }));
      bridge.handle("admin.deleteUser", () => ({
        notice: "User deleted",
        error: null,
        view: { rows: [], countText: "0 total accounts" },
      }));
    });
    await click(optionsButton());
    await click(buttonByText(menu()!, "Delete user"));
    await settle();
    expect(document.querySelector("#confirm-message")?.textContent).toBe("Delete Ana? This cannot be undone.");
    expect(app!.bridge.calls.some((c) => c.name === "admin.deleteUser")).toBe(false);
    await click(buttonByText(document.body, "Delete"));
    await settle();
    expect(document.body.textContent).toContain("No users found");
    expect(document.querySelector('[data-testid="admin-notice"]')?.textContent).toBe("User deleted");
  });

  it("keeps the reset dialog open with the core's refusal and closes it on success", async () => {
    let answer = { notice: null as string | null, error: "Min 8 characters" as string | null };
    await openUsers((bridge) => bridge.handle("admin.resetPassword", () => answer));
    await click(optionsButton());
    await click(buttonByText(menu()!, "Reset password"));
    expect(document.querySelector("#admin-reset-for")?.textContent).toBe("For Ana (ana@example.com)");
    await typeInto(document.querySelector("#admin-new-password"), "short");
    await submit(document.querySelector(".admin-reset-form"));
    await settle();
    expect(document.querySelector(".dialog-panel .form-error")?.textContent).toBe("Min 8 characters");

    answer = { notice: "Password reset", error: null };
    await submit(document.querySelector(".admin-reset-form"));
    await settle();
    expect(document.querySelector(".admin-reset-form")).toBeNull();
    expect(document.querySelector('[data-testid="admin-notice"]')?.textContent).toBe("Password reset");
  });
});
