import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CloudStatus } from "../../bridge";
import { buttonByText, settle, submit, typeInto } from "../../testing/appHarness";
import { hostError, installFakeBridge, removeBridge, type FakeBridge, type FakeHandler } from "../../testing/fakeBridge";
import { CloudPanel, cloudUpdatedText } from "./CloudPanel";

let bridge: FakeBridge;
let container: HTMLElement | undefined;
let onEntered: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  onEntered = vi.fn();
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

function cloudStatus(overrides: Partial<CloudStatus> = {}): CloudStatus {
  return {
    configured: true,
    dbInitialized: true,
    hasCloudDatabase: true,
    size: 40960,
    lastModified: null,
    etag: "abc",
    ...overrides,
  };
}

async function showPanel(status: FakeHandler, connect?: FakeHandler) {
  bridge.handle("setup.cloudStatus", status);
  if (connect) bridge.handle("setup.cloudConnect", connect);
  container = document.createElement("div");
  document.body.append(container);
  const mounted = container;
  await act(async () => {
    render(<CloudPanel userName="Avery Lindqvist" onEntered={onEntered} />, mounted);
  });
  // The status, then the connect it may start.
  await settle();
  await settle();
}

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const panelText = () => container?.textContent ?? "";
const errorText = () => $(".form-error")?.textContent ?? null;
const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name);
const never = () => new Promise(() => undefined);

describe("the cloud status", () => {
  it("says it is checking while the status is asked", async () => {
    await showPanel(never);
    expect(panelText()).toBe("Checking Quavel Cloud status…");
  });

  it.each([
    ["its message", hostError("Error", "Could not check cloud storage status"), "Could not check cloud storage status"],
    ["the panel's own text", hostError("Error", ""), "Could not check cloud storage status."],
  ])("shows only %s when the status fails", async (_label, failure, text) => {
    await showPanel(() => Promise.reject(failure));
    expect(errorText()).toBe(text);
    expect(panelText()).toBe(text);
    expect(container!.querySelector("button, input")).toBeNull();
    expect(callsOf("setup.cloudConnect")).toHaveLength(0);
  });
});

describe("with a cloud copy", () => {
  const found = () => $('[data-testid="cloud-found-text"]')?.textContent;
  const syncButton = () => buttonByText(document, "Sync & Unlock Cloud Database");
  const passphraseField = () => $<HTMLInputElement>("#cloud-passphrase");

  it("names the copy and its time of change when known", async () => {
    const lastModified = new Date(2026, 2, 4, 9, 5).getTime();
    await showPanel(() => cloudStatus({ lastModified }), never);
    expect(panelText()).toContain("Cloud Database Found");
    const date = new Date(lastModified).toLocaleString(undefined, {
      month: "short",
      day: "numeric",
      hour: "2-digit",
      minute: "2-digit",
    });
    expect(date).toContain("Mar");
    expect(found()).toBe(`Found your synced database (updated ${date}). Connect and sync seamlessly with this device.`);
  });

  it("leaves the time out when it is unknown", async () => {
    await showPanel(() => cloudStatus({ lastModified: null }), never);
    expect(found()).toBe("Found your synced database. Connect and sync seamlessly with this device.");
  });

  it.each([
    [null, ""],
    [Number.NaN, ""],
  ])("writes no time for %s", (value, text) => {
    expect(cloudUpdatedText(value)).toBe(text);
  });

  it("connects and unlocks at once with the account key, then enters the app", async () => {
    let answer: (value: unknown) => void = () => undefined;
    await showPanel(
      () => cloudStatus(),
      () => new Promise((resolve) => (answer = resolve)),
    );
    expect(callsOf("setup.cloudConnect").map((c) => c.args)).toEqual([{ passphrase: null }]);
    expect(buttonByText(document, "Syncing…")?.disabled).toBe(true);
    expect(onEntered).not.toHaveBeenCalled();

    await act(async () => answer({ kind: "opened" }));
    await settle();
    expect(onEntered).toHaveBeenCalledTimes(1);
  });

  it("asks for the legacy passphrase quietly first, then shows the core's error for a wrong one", async () => {
    const answers = [{ kind: "passphrase" }, { kind: "error", message: "Wrong passphrase" }, { kind: "opened" }];
    await showPanel(
      () => cloudStatus(),
      () => answers.shift(),
    );
    expect(passphraseField()?.type).toBe("password");
    expect($('label[for="cloud-passphrase"]')?.textContent).toBe("Master Passphrase (Legacy File)");
    expect(errorText()).toBeNull();
    expect(syncButton()?.disabled).toBe(true);

    await typeInto(passphraseField(), "old secret");
    expect(syncButton()?.disabled).toBe(false);
    await submit($("form"));
    await settle();
    expect(errorText()).toBe("Wrong passphrase");
    expect(passphraseField()).not.toBeNull();

    await typeInto(passphraseField(), "older secret");
    await submit($("form"));
    await settle();
    expect(callsOf("setup.cloudConnect").map((c) => c.args.passphrase)).toEqual([null, "old secret", "older secret"]);
    expect(errorText()).toBeNull();
    expect(onEntered).toHaveBeenCalledTimes(1);
  });

  it("shows and hides the passphrase", async () => {
    await showPanel(
      () => cloudStatus(),
      () => ({ kind: "passphrase" }),
    );
    $<HTMLButtonElement>('[aria-controls="cloud-passphrase"]')!.click();
    await settle();
    expect(passphraseField()?.type).toBe("text");
  });

  it.each([
    ["the outcome's message", () => ({ kind: "error", message: "Cloud database was empty or not found." }), "Cloud database was empty or not found."],
    ["a rejection's message", () => Promise.reject(hostError("Error", "Cloud storage is not currently configured on the server.")), "Cloud storage is not currently configured on the server."],
    ["the panel's own text", () => Promise.reject(hostError("Error", "")), "Could not unlock cloud database."],
  ])("shows %s when the copy cannot be opened, and lets the user try again", async (_label, answer, text) => {
    await showPanel(() => cloudStatus(), answer);
    expect(errorText()).toBe(text);
    expect(passphraseField()).toBeNull();
    expect(syncButton()?.disabled).toBe(false);

    bridge.handle("setup.cloudConnect", () => ({ kind: "opened" }));
    await submit($("form"));
    await settle();
    expect(callsOf("setup.cloudConnect").map((c) => c.args.passphrase)).toEqual([null, null]);
    expect(onEntered).toHaveBeenCalledTimes(1);
  });
});

describe("without a cloud copy", () => {
  const nameField = () => $<HTMLInputElement>("#setup-cloud-name");
  const createButton = () => buttonByText(document, "Create Cloud Database");

  async function showCreate() {
    await showPanel(() => cloudStatus({ hasCloudDatabase: false, dbInitialized: false, lastModified: null, etag: null }));
  }

  it("offers the create form prefilled with the user's name and connects nothing", async () => {
    await showCreate();
    expect(panelText()).toContain(
      "Set up your new cloud database. It will be encrypted with your account key and synchronized seamlessly across all your devices via Cloudflare R2.",
    );
    expect($('label[for="setup-cloud-name"]')?.textContent).toBe("Profile Name");
    expect(nameField()?.value).toBe("Avery Lindqvist");
    expect(nameField()?.placeholder).toBe("e.g. John");
    expect(nameField()?.required).toBe(true);
    expect(panelText()).toContain("Protected by zero-knowledge AES-256 cloud encryption.");
    expect(callsOf("setup.cloudConnect")).toHaveLength(0);
  });

  it("is disabled while the name is blank", async () => {
    await showCreate();
    await typeInto(nameField(), "   ");
    expect(createButton()?.disabled).toBe(true);
    await submit($("form"));
    await settle();
    expect(callsOf("setup.createCloud")).toHaveLength(0);
  });

  it("creates the cloud ledger with the trimmed name and enters the app", async () => {
    let answer: (value: unknown) => void = () => undefined;
    bridge.handle("setup.createCloud", () => new Promise((resolve) => (answer = resolve)));
    await showCreate();
    await typeInto(nameField(), "  Avery  ");
    await submit($("form"));
    expect(buttonByText(document, "Creating & Syncing…")?.disabled).toBe(true);
    expect(callsOf("setup.createCloud").map((c) => c.args)).toEqual([{ name: "Avery" }]);

    await act(async () => answer({}));
    await settle();
    expect(onEntered).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["its message", hostError("Error", "Cloud storage is not currently configured on the server."), "Cloud storage is not currently configured on the server."],
    ["the panel's own text", hostError("Error", ""), "Could not create cloud database."],
  ])("shows %s when creating fails", async (_label, failure, text) => {
    bridge.handle("setup.createCloud", () => Promise.reject(failure));
    await showCreate();
    await submit($("form"));
    await settle();
    expect(errorText()).toBe(text);
    expect(createButton()?.disabled).toBe(false);
    expect(onEntered).not.toHaveBeenCalled();
  });
});
