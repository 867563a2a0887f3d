import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  buttonByText,
  click,
  mountApp,
  settle,
  signedIn,
  submit,
  typeInto,
  type MountedApp,
  type MountOptions,
} from "../testing/appHarness";
import { hostError } from "../testing/fakeBridge";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const errorText = () => $(".form-error")?.textContent ?? null;
const heading = () => $("h1")?.textContent;

async function fillSignIn(username: string, password: string) {
  await typeInto($("#login-username"), username);
  await typeInto($("#login-password"), password);
  await submit($("form"));
  await settle();
}

describe("sign-in form", () => {
  it("shows its title, fields and buttons", async () => {
    app = await mountApp({ route: "/login" });
    expect(heading()).toBe("Welcome back");
    expect(app.text()).toContain("Sign in to your account");
    expect($<HTMLInputElement>("#login-username")?.placeholder).toBe("your username");
    expect($<HTMLInputElement>("#login-password")?.placeholder).toBe("••••••••");
    expect($<HTMLInputElement>("#login-password")?.type).toBe("password");
    expect(buttonByText(document, "Log In")).toBeDefined();
    expect(buttonByText(document, "Forgot password?")).toBeDefined();
    expect(app.text()).toContain("Don't have an account?");
    // No biometric service on this desktop: no biometric button.
    expect(app.text()).not.toContain("Use Fingerprint or Face ID");
  });

  it("shows and hides the password", async () => {
    app = await mountApp({ route: "/login" });
    await click($('[aria-label="Show password"]'));
    expect($<HTMLInputElement>("#login-password")?.type).toBe("text");
    await click($('[aria-label="Hide password"]'));
    expect($<HTMLInputElement>("#login-password")?.type).toBe("password");
  });

  it.each([
    ["", "secret"],
    ["avery", ""],
  ])("sends nothing while a field is empty (%j, %j)", async (username, password) => {
    app = await mountApp({ route: "/login" });
    await fillSignIn(username, password);
    expect(app.bridge.calls.some((c) => c.name === "auth.login")).toBe(false);
  });

  it("sends the user name as the e-mail field and shows the core's error", async () => {
    app = await mountApp({ route: "/login", setup: (b) => b.handle("auth.login", () => ({ error: "Invalid email or password" })) });
    await fillSignIn("avery", "wrong");
    expect(app.bridge.calls.find((c) => c.name === "auth.login")?.args).toEqual({ email: "avery", password: "wrong" });
    expect(errorText()).toBe("Invalid email or password");
    expect(buttonByText(document, "Log In")?.disabled).toBe(false);
  });

  it("says 'Signing in…' while the answer is on its way", async () => {
    let answer: (value: unknown) => void = () => undefined;
    app = await mountApp({ route: "/login", setup: (b) => b.handle("auth.login", () => new Promise((r) => (answer = r))) });
    await fillSignIn("avery", "secret");
    expect(buttonByText(document, "Signing in…")?.disabled).toBe(true);
    await act(async () => answer({ error: "Invalid email or password" }));
    await settle();
    expect(buttonByText(document, "Log In")).toBeDefined();
  });

  it("shows the network text when the core cannot be reached", async () => {
    app = await mountApp({ route: "/login", setup: (b) => b.handle("auth.login", () => Promise.reject(hostError("Error", ""))) });
    await fillSignIn("avery", "secret");
    expect(errorText()).toBe("Network error. Please try again.");
  });

  it("shows 'Unlocking your financial instincts…' after sign-in, then goes to /setup", async () => {
    let restored: () => void = () => undefined;
    const afterSignIn = () => new Promise<void>((resolve) => (restored = resolve));
    app = await mountApp({
      route: "/login",
      afterSignIn,
      setup: (b) =>
        b.handle("auth.login", () => {
          b.emit("auth.changed", signedIn());
          return {};
        }),
    });
    await fillSignIn("avery", "secret");
    expect($('[data-testid="loading-message"]')?.textContent).toBe("Unlocking your financial instincts…");
    // The sign-in screen stays under the loading screen until the restore is done.
    expect(app.route()).toBe("/login");

    const before = window.history.length;
    await act(async () => restored());
    await settle();
    // Then the start-up restore of the new signed-in period finds nothing either.
    await settle();
    expect($('[data-testid="loading-screen"]')).toBeNull();
    expect(app.route()).toBe("/setup");
    expect(window.history.length).toBe(before);
  });

  it("goes to the dashboard when a ledger is open after sign-in", async () => {
    app = await mountApp({
      route: "/login",
      setup: (b) =>
        b.handle("auth.login", () => {
          b.emit("auth.changed", signedIn({ isDatabaseOpen: true }));
          return {};
        }),
    });
    await fillSignIn("avery", "secret");
    expect(app.route()).toBe("/");
  });

  it("opens with the ban text and a mail link after a ban", async () => {
    app = await mountApp({ route: "/login?banned=true" });
    expect(errorText()).toBe(
      "Your account was banned by administrator. If this is an error, please contact support@quavel.app.",
    );
    const link = $<HTMLAnchorElement>(".form-error a");
    expect(link?.getAttribute("href")).toBe("mailto:support@quavel.app");
    expect(link?.textContent).toBe("support@quavel.app");
  });

  it("links any error holding the support address", async () => {
    app = await mountApp({
      route: "/login",
      setup: (b) => b.handle("auth.login", () => ({ error: "Locked. Write to SUPPORT@quavel.app for help." })),
    });
    await fillSignIn("avery", "secret");
    expect($(".form-error a")?.textContent).toBe("SUPPORT@quavel.app");
  });

  it("leads to the registration form", async () => {
    app = await mountApp({ route: "/login" });
    await click([...document.querySelectorAll("a")].find((a) => a.textContent === "Sign up"));
    expect(app.route()).toBe("/register");
    expect(heading()).toBe("Create your account");
  });
});

describe("Set New Password", () => {
  async function mustChange(setup?: MountOptions["setup"]) {
    app = await mountApp({
      route: "/login",
      setup: (b) => {
        b.handle("auth.login", () => {
          b.emit("auth.changed", signedIn({ mustChangePassword: true }));
          return { mustChangePassword: true };
        });
        b.handle("auth.passwordStrength", ({ password }) => {
          const n = String(password).length;
          return { registration: { level: 0, label: "" }, newPasswordLevel: n === 0 ? 0 : n < 6 ? 1 : n < 9 ? 2 : n < 12 ? 3 : 4 };
        });
        setup?.(b);
      },
    });
    await fillSignIn("avery", "Temp-1234");
  }

  const segments = () =>
    [...document.querySelectorAll(".strength-segment")].map((s) =>
      s.classList.contains("amber") ? "amber" : s.classList.contains("green") ? "green" : "-",
    );

  it("replaces the form when a new password is demanded", async () => {
    await mustChange();
    expect(heading()).toBe("Set New Password");
    expect(app!.text()).toContain("Your temporary password was used. Please set a permanent password to continue.");
    expect(app!.route()).toBe("/login");
  });

  it.each([
    ["", ["-", "-", "-", "-"]],
    ["abc", ["amber", "-", "-", "-"]],
    ["abcdefgh", ["amber", "amber", "-", "-"]],
    ["abcdefghijk", ["amber", "amber", "green", "-"]],
    ["abcdefghijkl", ["amber", "amber", "green", "green"]],
  ])("draws the strength of %j as the core judges it", async (password, drawn) => {
    await mustChange();
    await typeInto($("#new-password"), password);
    await settle();
    expect(segments()).toEqual(drawn);
  });

  it("drops a strength answer for a password that has changed since", async () => {
    const answers: Array<(v: unknown) => void> = [];
    await mustChange((b) => b.handle("auth.passwordStrength", () => new Promise((r) => answers.push(r))));
    await typeInto($("#new-password"), "abc");
    await settle();
    await typeInto($("#new-password"), "abcdefghijkl");
    await settle();
    await act(async () => answers[1]({ registration: { level: 3, label: "Strong" }, newPasswordLevel: 4 }));
    await act(async () => answers[0]({ registration: { level: 1, label: "Weak" }, newPasswordLevel: 1 }));
    await settle();
    expect(segments()).toEqual(["amber", "amber", "green", "green"]);
  });

  it("shows the core's check and goes on after success", async () => {
    let answer: unknown = { error: "Passwords do not match." };
    await mustChange((b) => b.handle("auth.setNewPassword", () => answer));
    await typeInto($("#new-password"), "better-pass");
    await typeInto($("#new-password-confirm"), "better-pas");
    await submit($("form"));
    await settle();
    expect(app!.bridge.calls.find((c) => c.name === "auth.setNewPassword")?.args).toEqual({
      username: "avery",
      password: "better-pass",
      confirmPassword: "better-pas",
    });
    expect(errorText()).toBe("Passwords do not match.");

    answer = { next: "/setup" };
    app!.bridge.handle("auth.setNewPassword", () => {
      app!.bridge.emit("auth.changed", signedIn());
      return answer;
    });
    await submit($("form"));
    await settle();
    expect(app!.route()).toBe("/setup");
  });

  it("says the password could not be updated when the core cannot be reached", async () => {
    await mustChange((b) => b.handle("auth.setNewPassword", () => Promise.reject(hostError("Error", "boom"))));
    await submit($("form"));
    await settle();
    expect(errorText()).toBe("Failed to update password. Please try again.");
    expect(buttonByText(document, "Set Password & Continue")?.disabled).toBe(false);
  });
});

describe("account recovery", () => {
  async function openRecovery(answer: () => unknown) {
    app = await mountApp({ route: "/login", setup: (b) => b.handle("auth.requestAccountRecovery", answer) });
    await click(buttonByText(document, "Forgot password?"));
  }
  const dialog = () => $('[role="dialog"]');
  const sendButton = () => buttonByText(document, "Send Recovery Email");

  it("asks for the address and sends only when one is given", async () => {
    await openRecovery(() => ({}));
    expect(dialog()?.textContent).toContain("Account Recovery");
    expect(dialog()?.textContent).toContain("We'll email your username and a temporary password");
    expect(sendButton()?.disabled).toBe(true);
    await typeInto($("#recovery-email"), "  avery@example.com ");
    expect(sendButton()?.disabled).toBe(false);
    await click(sendButton());
    await settle();
    expect(app!.bridge.calls.find((c) => c.name === "auth.requestAccountRecovery")?.args).toEqual({
      email: "avery@example.com",
    });
    expect(dialog()?.textContent).toContain("Check your inbox");
    expect(dialog()?.textContent).toContain(
      "If an account exists for avery@example.com, you'll receive your login details shortly.",
    );
    await click(buttonByText(document, "Back to Login"));
    expect(dialog()).toBeNull();
  });

  it.each([
    ["the answer's error", () => ({ error: "Something went wrong." }), "Something went wrong."],
    ["the network text", () => Promise.reject(hostError("Error", "")), "Network error. Please try again."],
  ])("shows %s, and editing the field returns to idle", async (_label, answer, text) => {
    await openRecovery(answer);
    await typeInto($("#recovery-email"), "avery@example.com");
    await click(sendButton());
    await settle();
    expect(dialog()?.querySelector(".form-error")?.textContent).toBe(text);
    await typeInto($("#recovery-email"), "avery@example.org");
    expect(dialog()?.querySelector(".form-error")).toBeNull();
  });

  it("says 'Sending…' while sending", async () => {
    await openRecovery(() => new Promise(() => undefined));
    await typeInto($("#recovery-email"), "avery@example.com");
    await click(sendButton());
    expect(buttonByText(document, "Sending…")?.disabled).toBe(true);
  });

  it("closes with Escape and with Cancel", async () => {
    await openRecovery(() => ({}));
    await act(async () => {
      dialog()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(dialog()).toBeNull();
    await click(buttonByText(document, "Forgot password?"));
    await click(buttonByText(document, "Cancel"));
    expect(dialog()).toBeNull();
  });
});
