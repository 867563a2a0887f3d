import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buttonByText, click, mountApp, settle, signedIn, signedOut, type MountedApp } from "../testing/appHarness";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const notice = () => document.querySelector<HTMLElement>('[data-testid="account-banned"]');

describe("banned notice", () => {
  it("covers the screen when the core reports a ban, with the support address as mail links", async () => {
    app = await mountApp({ route: "/setup", state: signedIn() });
    expect(notice()).toBeNull();
    app.bridge.emit("auth.changed", signedIn({ banned: true }));
    await settle();
    expect(notice()?.getAttribute("role")).toBe("alertdialog");
    expect(notice()?.querySelector("h2")?.textContent).toBe("Account Banned");
    expect(notice()?.querySelector("#banned-text")?.textContent).toBe(
      "Your account was banned by administrator. If this is an error, please contact support@quavel.app.",
    );
    expect(notice()?.textContent).toContain("Support Contact:");
    const links = [...notice()!.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(links).toEqual(["mailto:support@quavel.app", "mailto:support@quavel.app"]);
    expect(document.activeElement).toBe(buttonByText(notice()!, "Sign Out Now"));
  });

  it("stays above the loading screen and every route", async () => {
    app = await mountApp({ route: "/login", state: signedIn({ banned: true, isLoading: true }) });
    expect(notice()).not.toBeNull();
  });

  it("signs out through the core and lands on the sign-in form with the ban text", async () => {
    app = await mountApp({ route: "/setup", state: signedIn({ banned: true }) });
    app.bridge.handle("auth.signOutBanned", () => {
      app!.bridge.emit("auth.changed", signedOut());
      app!.bridge.emit("app.navigate", { path: "/login?banned=true", replace: true });
      return { signedOut: true };
    });
    await click(buttonByText(notice()!, "Sign Out Now"));
    await settle();
    expect(app.bridge.calls.filter((c) => c.name === "auth.signOutBanned")).toHaveLength(1);
    expect(notice()).toBeNull();
    expect(app.route()).toBe("/login?banned=true");
    expect(document.querySelector(".form-error")?.textContent).toContain("Your account was banned by administrator.");
  });

  it("keeps the notice and the button usable when the sign-out cannot be sent", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    app = await mountApp({ route: "/setup", state: signedIn({ banned: true }) });
    app.bridge.handle("auth.signOutBanned", () => Promise.reject(new Error("gone")));
    await click(buttonByText(notice()!, "Sign Out Now"));
    await settle();
    expect(notice()).not.toBeNull();
    expect(buttonByText(notice()!, "Sign Out Now")?.disabled).toBe(false);
  });
});
