import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UsernameStatus } from "../bridge";
import {
  advance,
  buttonByText,
  click,
  mountApp,
  paste,
  pressKey,
  settle,
  signedIn,
  submit,
  typeInto,
  type MountedApp,
} from "../testing/appHarness";
import type { FakeBridge } from "../testing/fakeBridge";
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
const usernameStatus = () => $('[data-testid="username-status"]')?.textContent ?? null;
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);

function classify({ name }: Record<string, unknown>): UsernameStatus {
  const n = String(name).trim().toLowerCase();
  if (n === "") return { kind: "idle", name: n, message: "" };
  if (n.length < 3) return { kind: "tooShort", name: n, message: "At least 3 characters" };
  if (!/^[a-z0-9_.-]+$/.test(n)) return { kind: "invalid", name: n, message: "Letters, numbers, _, - and . only" };
  return { kind: "check", name: n, message: "" };
}

function coreRules(b: FakeBridge) {
  b.handle("auth.usernameStatus", classify);
  b.handle("auth.checkUsername", ({ name }) => (name === "taken" ? { available: false } : { available: true }));
  b.handle("auth.passwordStrength", ({ password }) => {
    const p = String(password);
    const level = p.length === 0 ? 0 : p.length < 8 ? 1 : /[A-Z]/.test(p) && /\d/.test(p) && p.length >= 10 ? 3 : 2;
    return { registration: { level, label: ["", "Weak", "Good", "Strong"][level] }, newPasswordLevel: 0 };
  });
  b.handle("auth.submitRegistration", () => ({}));
}

async function openRegistration(setup?: (b: FakeBridge) => void) {
  app = await mountApp({
    route: "/register",
    setup: (b) => {
      coreRules(b);
      setup?.(b);
    },
  });
}

async function fillForm(values: Partial<Record<"name" | "email" | "username" | "password" | "confirm", string>> = {}) {
  const all = { name: " Avery Lindqvist ", email: "avery@example.com", username: "avery", password: "Secret1234", confirm: "Secret1234", ...values };
  await typeInto($("#register-name"), all.name);
  await typeInto($("#register-email"), all.email);
  await typeInto($("#register-username"), all.username);
  await typeInto($("#register-password"), all.password);
  await typeInto($("#register-confirm"), all.confirm);
}

async function acceptTerms() {
  await click($("#register-terms"));
}

async function toCodeStep(setup?: (b: FakeBridge) => void) {
  await openRegistration(setup);
  await fillForm();
  await acceptTerms();
  await advance(350);
  await submit($("form"));
  await settle();
}

describe("registration form", () => {
  it("shows its title, fields and the terms", async () => {
    await openRegistration();
    expect(heading()).toBe("Create your account");
    expect(app!.text()).toContain("Start managing your money smarter");
    const placeholders = ["#register-name", "#register-username", "#register-password", "#register-confirm"].map(
      (id) => $<HTMLInputElement>(id)?.placeholder,
    );
    expect(placeholders).toEqual(["John Doe", "johndoe", "Min. 8 characters", "Repeat password"]);
    expect($(".terms")?.textContent).toBe("I have read and agree to Quavel's Terms of Service and Privacy Policy.");
    expect(buttonByText(document, "Continue & Verify Email")).toBeDefined();
  });

  it("lower-cases the user name and drops white space while typing", async () => {
    await openRegistration();
    await typeInto($("#register-username"), "Avery Q ");
    expect($<HTMLInputElement>("#register-username")?.value).toBe("averyq");
  });

  it("checks the name 350 ms after the last keystroke, and only the last name", async () => {
    await openRegistration();
    await typeInto($("#register-username"), "tak");
    await advance(200);
    await typeInto($("#register-username"), "taken");
    await settle();
    expect(usernameStatus()).toBe("Checking availability…");
    await advance(349);
    expect(callsOf("auth.checkUsername")).toHaveLength(0);
    await advance(1);
    expect(callsOf("auth.checkUsername").map((c) => c.args.name)).toEqual(["taken"]);
    expect(usernameStatus()).toBe("Username is already taken");

    await typeInto($("#register-username"), "av");
    await settle();
    expect(usernameStatus()).toBe("At least 3 characters");
  });

  it.each([
    ["secret1", "Weak", 1],
    ["secretpass", "Good", 2],
    ["Secret1234", "Strong", 3],
  ])("shows the strength of %j as %s over %i of three segments", async (password, label, level) => {
    await openRegistration();
    await typeInto($("#register-password"), password);
    await settle();
    expect($(".strength-label")?.textContent).toBe(label);
    expect(document.querySelectorAll(".strength-segment").length).toBe(3);
    expect(document.querySelectorAll(".strength-segment:not([class='strength-segment'])").length).toBe(level);
  });

  it("turns the tick green when both passwords match and red otherwise", async () => {
    await openRegistration();
    await typeInto($("#register-password"), "Secret1234");
    expect($('[data-testid="match-tick"]')).toBeNull();
    await typeInto($("#register-confirm"), "Secret123");
    expect($('[data-testid="match-tick"]')?.dataset.matches).toBe("false");
    await typeInto($("#register-confirm"), "Secret1234");
    expect($('[data-testid="match-tick"]')?.dataset.matches).toBe("true");
  });

  it("sends the form with the finished check and moves to the code step", async () => {
    await toCodeStep();
    expect(callsOf("auth.submitRegistration")[0].args).toEqual({
      name: " Avery Lindqvist ",
      email: "avery@example.com",
      username: "avery",
      password: "Secret1234",
      confirmPassword: "Secret1234",
      termsAccepted: true,
      availability: { available: true },
    });
    expect(heading()).toBe("Check your email");
    expect(app!.text()).toContain("We sent a 6-digit confirmation code to avery@example.com");
  });

  it("leaves the check to the core while it is still pending", async () => {
    await openRegistration();
    await fillForm();
    await acceptTerms();
    await submit($("form"));
    await settle();
    expect(callsOf("auth.submitRegistration")[0].args).not.toHaveProperty("availability");
  });

  it("shows the core's first failing check", async () => {
    await openRegistration((b) => b.handle("auth.submitRegistration", () => ({ error: "Password must be at least 8 characters", highlightTerms: false })));
    await fillForm({ password: "abc", confirm: "abc" });
    await submit($("form"));
    await settle();
    expect(errorText()).toBe("Password must be at least 8 characters");
    expect($('[data-testid="terms"]')?.classList.contains("highlighted")).toBe(false);
  });

  it("highlights the terms box for 800 ms when the terms are not accepted", async () => {
    await openRegistration((b) =>
      b.handle("auth.submitRegistration", () => ({
        error: "Please accept the Terms of Service and Privacy Policy to continue",
        highlightTerms: true,
      })),
    );
    await fillForm();
    await submit($("form"));
    await settle();
    const terms = () => $('[data-testid="terms"]')!.classList.contains("highlighted");
    expect(errorText()).toBe("Please accept the Terms of Service and Privacy Policy to continue");
    expect(terms()).toBe(true);
    await advance(799);
    expect(terms()).toBe(true);
    await advance(1);
    expect(terms()).toBe(false);
  });

  it("restarts the 800 ms when the terms are refused again", async () => {
    await openRegistration((b) =>
      b.handle("auth.submitRegistration", () => ({ error: "Please accept the Terms of Service and Privacy Policy to continue", highlightTerms: true })),
    );
    const terms = () => $('[data-testid="terms"]')!.classList.contains("highlighted");
    await submit($("form"));
    await settle();
    await advance(600);
    await submit($("form"));
    await settle();
    await advance(600);
    expect(terms()).toBe(true);
    await advance(200);
    expect(terms()).toBe(false);
  });

  it("says 'Sending verification code…' while sending", async () => {
    await openRegistration((b) => b.handle("auth.submitRegistration", () => new Promise(() => undefined)));
    await submit($("form"));
    expect(buttonByText(document, "Sending verification code…")?.disabled).toBe(true);
  });

  it("opens the legal dialog on the tab of the link", async () => {
    await openRegistration();
    await click(buttonByText(document, "Privacy Policy"));
    const dialog = () => $('[role="dialog"]');
    expect($('[role="tab"][aria-selected="true"]')?.textContent).toBe("Privacy Policy");
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Privacy Policy");
    expect(dialog()?.textContent).toContain("Last updated: August 29, 2026");

    await click([...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Terms of Service"));
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Terms and Conditions");
    expect(dialog()?.querySelectorAll("h3").length).toBeGreaterThan(2);
    await click(buttonByText(document, "I Understand & Close"));
    expect(dialog()).toBeNull();
  });
});

describe("code step", () => {
  const box = (i: number) => $<HTMLInputElement>(`[data-testid="code-box-${i}"]`);
  const boxValues = () => [0, 1, 2, 3, 4, 5].map((i) => box(i)!.value).join("");
  const resendLine = () => $('[data-testid="resend"]')?.textContent;


  it("moves to the next box as digits are typed", async () => {
    await toCodeStep();
    expect(document.activeElement).toBe(box(0));
    await typeInto(box(0), "4");
    expect(document.activeElement).toBe(box(1));
    await typeInto(box(1), "x");
    expect(box(1)!.value).toBe("");
    expect(document.activeElement).toBe(box(1));
  });

  it("fills all six boxes from a pasted code with spaces and submits it", async () => {
    await toCodeStep((b) => b.handle("auth.confirmRegister", () => ({ error: "Invalid or expired code" })));
    await paste(box(0), "4 8 2 9 1 3");
    await settle();
    expect(boxValues()).toBe("482913");
    expect(callsOf("auth.confirmRegister").map((c) => c.args)).toEqual([{ email: "avery@example.com", code: "482913" }]);
    expect(errorText()).toBe("Invalid or expired code");
  });

  it("fills from the first box whatever box the paste lands in", async () => {
    await toCodeStep();
    await paste(box(3), "12");
    expect(boxValues()).toBe("12");
    expect(document.activeElement).toBe(box(2));
  });

  it("moves back on Backspace in an empty box and with the arrow keys", async () => {
    await toCodeStep();
    await typeInto(box(0), "4");
    await pressKey(box(1), "Backspace");
    expect(document.activeElement).toBe(box(0));
    await pressKey(box(0), "ArrowRight");
    expect(document.activeElement).toBe(box(1));
    await pressKey(box(1), "ArrowLeft");
    expect(document.activeElement).toBe(box(0));
  });

  it("asks for the full code and focuses the first empty box", async () => {
    await toCodeStep();
    await typeInto(box(0), "4");
    await typeInto(box(1), "8");
    await pressKey(box(2), "Enter");
    expect(errorText()).toBe("Please enter the full 6-digit verification code");
    expect(document.activeElement).toBe(box(2));
    expect(callsOf("auth.confirmRegister")).toHaveLength(0);
  });

  it("ignores a second submit while one is running", async () => {
    await toCodeStep((b) => b.handle("auth.confirmRegister", () => new Promise(() => undefined)));
    await typeInto(box(0), "482913");
    await settle();
    expect(buttonByText(document, "Verifying…")?.disabled).toBe(true);
    await pressKey(box(5), "Enter");
    await submit($("form"));
    await settle();
    expect(callsOf("auth.confirmRegister")).toHaveLength(1);
  });

  it("submits when the sixth box gets its digit, and lands on /setup when signed in", async () => {
    await toCodeStep((b) =>
      b.handle("auth.confirmRegister", () => {
        b.emit("auth.changed", signedIn());
        return { user: { id: 7 } };
      }),
    );
    for (const [i, digit] of [..."48291"].entries()) await typeInto(box(i), digit);
    expect(callsOf("auth.confirmRegister")).toHaveLength(0);
    await typeInto(box(5), "3");
    await settle();
    expect(callsOf("auth.confirmRegister")).toHaveLength(1);
    expect(app!.route()).toBe("/setup");
  });

  it.each([
    ["its message", hostError("Error", "Verification service down"), "Verification service down"],
    ["the fallback", hostError("Error", ""), "Verification failed. Please try again."],
  ])("shows %s when confirming fails outright", async (_label, failure, text) => {
    await toCodeStep((b) => b.handle("auth.confirmRegister", () => Promise.reject(failure)));
    await paste(box(0), "482913");
    await settle();
    expect(errorText()).toBe(text);
  });

  it("counts down 60 seconds before a code can be sent again", async () => {
    await toCodeStep();
    expect(resendLine()).toBe("Resend code in 60s");
    await advance(1000);
    expect(resendLine()).toBe("Resend code in 59s");
    await advance(58_000);
    expect(resendLine()).toBe("Resend code in 1s");
    await advance(1000);
    expect(buttonByText(document, "Resend verification code")).toBeDefined();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("restarts the countdown after a resend and says so for 4 s", async () => {
    await toCodeStep((b) => b.handle("auth.resendVerificationCode", () => ({})));
    await advance(60_000);
    await click(buttonByText(document, "Resend verification code"));
    await settle();
    expect(callsOf("auth.resendVerificationCode").map((c) => c.args)).toEqual([{ email: "avery@example.com" }]);
    expect(resendLine()).toBe("Resend code in 60s");
    expect(app!.text()).toContain("A fresh verification code has been sent!");
    await advance(3999);
    expect(app!.text()).toContain("A fresh verification code has been sent!");
    await advance(1);
    expect(app!.text()).not.toContain("A fresh verification code has been sent!");
    expect(resendLine()).toBe("Resend code in 56s");
  });

  it("shows a failed resend and keeps the button", async () => {
    await toCodeStep((b) => b.handle("auth.resendVerificationCode", () => ({ error: "Failed to resend verification code" })));
    await advance(60_000);
    await click(buttonByText(document, "Resend verification code"));
    await settle();
    expect(errorText()).toBe("Failed to resend verification code");
    expect(buttonByText(document, "Resend verification code")).toBeDefined();
  });

  it("returns to the form with its values kept", async () => {
    await toCodeStep();
    await click(buttonByText(document, "Edit registration details"));
    await settle();
    expect(heading()).toBe("Create your account");
    expect($<HTMLInputElement>("#register-username")?.value).toBe("avery");
    expect($<HTMLInputElement>("#register-terms")?.checked).toBe(true);
    await advance(350);
    expect(usernameStatus()).toBe("Username is available");
  });

  it("starts afresh with empty boxes and a full minute after editing", async () => {
    await toCodeStep();
    await typeInto(box(0), "4");
    await advance(10_000);
    await click(buttonByText(document, "Edit registration details"));
    await submit($("form"));
    await settle();
    expect(boxValues()).toBe("");
    expect(resendLine()).toBe("Resend code in 60s");
  });
});
