import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { advance, buttonByText, click, paste, pressKey, settle, typeInto, typeKeys } from "../../testing/appHarness";
import { hostError, installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import {
  DeviceAuthorizationDialog,
  FIRST_BOX_FOCUS_DELAY_MS,
  type DeviceAuthorizationAction,
} from "./DeviceAuthorizationDialog";

const EMAIL = "avery@example.com";

let bridge: FakeBridge;
let container: HTMLElement | undefined;
let onAuthorized: ReturnType<typeof vi.fn>;
let onCancel: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  bridge.handle("auth.sendDeviceAuthCode", () => ({}));
  bridge.handle("auth.verifyDeviceAuthCode", () => ({}));
  onAuthorized = vi.fn();
  onCancel = vi.fn();
});

afterEach(() => {
  if (container) {
    const mounted = container;
    act(() => render(null, mounted));
    mounted.remove();
    container = undefined;
  }
  removeBridge();
  vi.useRealTimers();
});

async function openDialog(action: DeviceAuthorizationAction = "import") {
  container = document.createElement("div");
  document.body.append(container);
  const mounted = container;
  await act(async () => {
    render(
      <DeviceAuthorizationDialog email={EMAIL} action={action} onAuthorized={onAuthorized} onCancel={onCancel} />,
      mounted,
    );
  });
  await settle();
}

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const box = (i: number) => $<HTMLInputElement>(`[data-testid="code-box-${i}"]`);
const boxValues = () => [0, 1, 2, 3, 4, 5].map((i) => box(i)!.value || "_").join("");
const resendLine = () => $('[data-testid="resend"]')?.textContent;
const errorText = () => $(".form-error")?.textContent ?? null;
const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name);
const confirmButton = () => [...document.querySelectorAll("button")].find((b) => b.textContent?.includes("Confirm & Proceed"));


describe("opening the device authorisation", () => {
  it.each([
    ["import", "Authorize Database Import"],
    ["create", "Authorize New Database"],
  ] as const)("titles the %s action %j and names the address", async (action, title) => {
    await openDialog(action);
    expect($("#device-auth-title")?.textContent).toBe(title);
    expect($('[role="dialog"]')?.textContent).toContain("Security confirmation required");
    expect($('[data-testid="device-auth-text"]')?.textContent).toBe(
      "We sent a 6-digit confirmation code to avery@example.com to authorize database access on this device.",
    );
    expect(buttonByText(document, "Cancel")).toBeDefined();
  });

  it("sends a code to the address once, saying so while it is on its way", async () => {
    let answer: (value: unknown) => void = () => undefined;
    bridge.handle("auth.sendDeviceAuthCode", () => new Promise((resolve) => (answer = resolve)));
    await openDialog();
    expect(callsOf("auth.sendDeviceAuthCode").map((c) => c.args)).toEqual([{ email: EMAIL }]);
    expect(resendLine()).toBe("Sending code…");
    await advance(5000);
    await act(async () => answer({}));
    await settle();
    // The countdown starts over once the code is really sent.
    expect(resendLine()).toBe("Resend code in 60s");
    expect(callsOf("auth.sendDeviceAuthCode")).toHaveLength(1);
  });

  it.each([
    ["the core's error", () => ({ error: "Too many requests. Try again later." }), "Too many requests. Try again later."],
    ["a rejection's message", () => Promise.reject(hostError("Error", "Session expired")), "Session expired"],
    ["the network text for a silent rejection", () => Promise.reject(hostError("Error", "")), "Network error. Please try again."],
  ])("shows %s when the code cannot be sent", async (_label, answer, text) => {
    bridge.handle("auth.sendDeviceAuthCode", answer);
    await openDialog();
    expect(errorText()).toBe(text);
  });

  it("focuses the first box 150 ms after opening", async () => {
    await openDialog();
    const elsewhere = document.createElement("button");
    document.body.append(elsewhere);
    elsewhere.focus();
    await advance(149);
    expect(document.activeElement).toBe(elsewhere);
    await advance(1);
    expect(document.activeElement).toBe(box(0));
    elsewhere.remove();
  });
});

describe("the resend countdown", () => {
  it("counts down from 60 and then offers a new code", async () => {
    await openDialog();
    expect(resendLine()).toBe("Resend code in 60s");
    await advance(1000);
    expect(resendLine()).toBe("Resend code in 59s");
    await advance(58_000);
    expect(resendLine()).toBe("Resend code in 1s");
    await advance(1000);
    expect(resendLine()).toBe("Resend Code");
  });

  it("clears the boxes, focuses the first and starts over after a resend", async () => {
    await openDialog();
    await typeInto(box(0), "4");
    await typeInto(box(1), "8");
    await advance(60_000);
    await click(buttonByText(document, "Resend Code"));
    expect(resendLine()).toBe("Sending code…");
    await settle();
    expect(callsOf("auth.sendDeviceAuthCode")).toHaveLength(2);
    expect(boxValues()).toBe("______");
    expect(document.activeElement).toBe(box(0));
    expect(resendLine()).toBe("Resend code in 60s");
    await advance(1000);
    expect(resendLine()).toBe("Resend code in 59s");
  });

  it("keeps the boxes and the link when a resend fails", async () => {
    await openDialog();
    await typeInto(box(0), "4");
    await advance(60_000);
    bridge.handle("auth.sendDeviceAuthCode", () => ({ error: "Failed to send device authorization code" }));
    await click(buttonByText(document, "Resend Code"));
    await settle();
    expect(errorText()).toBe("Failed to send device authorization code");
    expect(boxValues()).toBe("4_____");
    expect(resendLine()).toBe("Resend Code");
  });
});

describe("the code boxes", () => {
  it("submits six digits pasted into the first box once", async () => {
    await openDialog();
    await paste(box(0), "482 913");
    await settle();
    expect(boxValues()).toBe("482913");
    expect(callsOf("auth.verifyDeviceAuthCode").map((c) => c.args)).toEqual([{ email: EMAIL, code: "482913" }]);
    expect(onAuthorized).toHaveBeenCalledTimes(1);
  });

  it("keeps every digit of a burst into the first box that races the dialog's own focus", async () => {
    await openDialog();
    box(0)!.focus();
    // Six keys into the first box, the dialog's first-box focus coming due
    // half-way, and no render in between.
    await act(async () => {
      typeKeys("482");
      vi.advanceTimersByTime(FIRST_BOX_FOCUS_DELAY_MS);
      typeKeys("913");
    });
    await settle();
    expect(boxValues()).toBe("482913");
    expect(callsOf("auth.verifyDeviceAuthCode").map((c) => c.args.code)).toEqual(["482913"]);
    expect(onAuthorized).toHaveBeenCalledTimes(1);
  });

  it("moves to the sixth box after five pasted digits and waits", async () => {
    await openDialog();
    await paste(box(0), "48291");
    await settle();
    expect(boxValues()).toBe("48291_");
    expect(document.activeElement).toBe(box(5));
    expect(confirmButton()?.disabled).toBe(true);
    expect(callsOf("auth.verifyDeviceAuthCode")).toHaveLength(0);

    await typeInto(box(5), "3");
    await settle();
    expect(callsOf("auth.verifyDeviceAuthCode").map((c) => c.args.code)).toEqual(["482913"]);
  });

  it.each([
    // box, typed value, boxes after, focus after
    [0, "7", "7_____", 1],
    [0, "a", "______", 0], // non-digits are dropped
    [2, "5", "__5___", 3],
  ])("box %i receiving %j holds %s with the focus on box %i", async (index, value, after, focus) => {
    await openDialog();
    await typeInto(box(index), value);
    expect(boxValues()).toBe(after);
    expect(document.activeElement).toBe(box(focus));
  });

  it("keeps the last digit typed into a filled box and clears an emptied one", async () => {
    await openDialog();
    await typeInto(box(0), "4");
    await typeInto(box(0), "47");
    expect(boxValues()).toBe("7_____");
    await typeInto(box(0), "");
    expect(boxValues()).toBe("______");
    expect(document.activeElement).toBe(box(0));
  });

  it("moves back on Backspace in an empty box only", async () => {
    await openDialog();
    await typeInto(box(0), "4");
    await typeInto(box(1), "8");
    box(1)!.focus();
    // A filled box leaves Backspace to the input, which deletes its digit.
    await pressKey(box(1), "Backspace");
    expect(document.activeElement).toBe(box(1));
    box(3)!.focus();
    await pressKey(box(3), "Backspace");
    expect(document.activeElement).toBe(box(2));
  });

  it("submits as soon as the last empty box gets its digit, wherever it is", async () => {
    await openDialog();
    await paste(box(0), "48291");
    await typeInto(box(5), "3");
    await settle();
    bridge.handle("auth.verifyDeviceAuthCode", () => ({ error: "Invalid confirmation code" }));
    await typeInto(box(2), "");
    await typeInto(box(2), "7");
    await settle();
    expect(callsOf("auth.verifyDeviceAuthCode").map((c) => c.args.code)).toEqual(["482913", "487913"]);
  });

  it("asks for all six digits when submitted short", async () => {
    await openDialog();
    await typeInto(box(0), "4");
    await typeInto(box(1), "8");
    expect(confirmButton()?.disabled).toBe(true);
    await pressKey(box(2), "Enter");
    expect(errorText()).toBe("Please enter all 6 digits");
    expect(callsOf("auth.verifyDeviceAuthCode")).toHaveLength(0);
  });
});

describe("confirming", () => {
  it("shows a spinner while verifying and ignores a second submit", async () => {
    let answer: (value: unknown) => void = () => undefined;
    bridge.handle("auth.verifyDeviceAuthCode", () => new Promise((resolve) => (answer = resolve)));
    await openDialog();
    await paste(box(0), "482913");
    await settle();
    expect(confirmButton()?.disabled).toBe(true);
    expect(confirmButton()?.querySelector(".button-spinner")).not.toBeNull();
    await pressKey(box(5), "Enter");
    expect(callsOf("auth.verifyDeviceAuthCode")).toHaveLength(1);

    await act(async () => answer({}));
    await settle();
    expect(onAuthorized).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the core's error", () => ({ error: "Invalid confirmation code" }), "Invalid confirmation code"],
    ["a rejection's message", () => Promise.reject(hostError("Error", "Code expired")), "Code expired"],
  ])("shows %s and stays open", async (_label, answer, text) => {
    bridge.handle("auth.verifyDeviceAuthCode", answer);
    await openDialog();
    await paste(box(0), "482913");
    await settle();
    expect(errorText()).toBe(text);
    expect(onAuthorized).not.toHaveBeenCalled();
    expect(confirmButton()?.disabled).toBe(false);
  });

  it("confirms with the button once six digits are in", async () => {
    bridge.handle("auth.verifyDeviceAuthCode", () => ({ error: "Invalid confirmation code" }));
    await openDialog();
    await paste(box(0), "482913");
    await settle();
    bridge.handle("auth.verifyDeviceAuthCode", () => ({}));
    await click(confirmButton());
    await settle();
    expect(callsOf("auth.verifyDeviceAuthCode")).toHaveLength(2);
    expect(onAuthorized).toHaveBeenCalledTimes(1);
  });
});

describe("cancelling", () => {
  it("cancels with the button", async () => {
    await openDialog();
    await click(buttonByText(document, "Cancel"));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("cancels with Escape", async () => {
    await openDialog();
    await pressKey(box(0), "Escape");
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onAuthorized).not.toHaveBeenCalled();
  });
});
