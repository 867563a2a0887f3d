import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CommandName, OpenOutcome } from "../../bridge";
import { buttonByText, click, settle, submit, typeInto, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import { answer, callsOf, errorText, later, ledgerOpened, mountSetup, press, SAVED_PLACE, selectedTab } from "./setupTesting";

vi.mock("./CloudPanel", () => ({ CloudPanel: () => <div data-testid="cloud-panel" /> }));

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const text = () => document.body.textContent ?? "";
const passphraseField = () => $<HTMLInputElement>("#setup-passphrase");

const DEFAULT_TEXT =
  "Reconnect a quavel.sqlite file you already have — a backup, a copy from another device, or one in your Google Drive / OneDrive / Dropbox folder. It stays on this device; only you can read it.";
const PASSPHRASE_TEXT = "This file is not sealed with your account key — enter the passphrase it was created with.";

// The Open tab on a device without a saved place, reached from the guide.
async function openTabWithoutSavedPlace(handlers: Partial<Record<CommandName, () => unknown>> = {}) {
  app = await mountSetup({
    setup: (b) => Object.entries(handlers).forEach(([name, handler]) => b.handle(name as CommandName, handler!)),
  });
  await press("Open Existing File" + "Select your database file on this device");
  return app;
}

describe("on show", () => {
  it("asks nothing without a saved place and shows the default view", async () => {
    await openTabWithoutSavedPlace();
    expect(callsOf(app!, "setup.openSaved")).toHaveLength(0);
    expect(text()).toContain(DEFAULT_TEXT);
    expect(text()).toContain("Nothing to open yet?");
  });

  it("says 'Opening…' while the saved place is tried", async () => {
    const opening = later<OpenOutcome>();
    app = await mountSetup({ saved: SAVED_PLACE, setup: (b) => b.handle("setup.openSaved", () => opening.promise) });
    expect(buttonByText(document, "Opening…")?.disabled).toBe(true);
    await answer(opening, { kind: "reconnect", name: "quavel.sqlite" });
    expect(buttonByText(document, "Reconnect Database")).toBeDefined();
  });
});

describe("how an attempt ended", () => {
  it.each([
    ["reconnect", { kind: "reconnect", name: "budget-2026.sqlite" }, () => {
      expect(text()).toContain(
        "Your database is still set up on this device. Browsers ask for permission again after a refresh — reopen budget-2026.sqlite to continue where you left off.",
      );
      expect(buttonByText(document, "Pick the file myself")).toBeDefined();
    }],
    ["passphrase", { kind: "passphrase" }, () => {
      expect(text()).toContain(PASSPHRASE_TEXT);
      expect(passphraseField()?.type).toBe("password");
      expect(passphraseField()?.placeholder).toBe("••••••••");
      expect(document.activeElement).toBe(passphraseField());
    }],
    ["error", { kind: "error", message: "No file selected. Choose your quavel.sqlite file to continue — or, if this account has never had one, create a new database instead." }, () => {
      expect(errorText()).toBe(
        "No file selected. Choose your quavel.sqlite file to continue — or, if this account has never had one, create a new database instead.",
      );
      expect(buttonByText(document, "Open Database File")?.disabled).toBe(false);
    }],
    ["error without text", { kind: "error", message: "" }, () => {
      expect(errorText()).toBe("Could not open the database file.");
    }],
  ] as const)("%s", async (_label, outcome, check) => {
    await openTabWithoutSavedPlace({ "setup.openFile": () => outcome });
    await press("Open Database File");
    expect(callsOf(app!, "setup.openFile")).toHaveLength(1);
    check();
    expect(app!.route()).toBe("/setup");
  });

  it("enters the app when the file opened", async () => {
    await openTabWithoutSavedPlace({
      "setup.openFile": () => {
        ledgerOpened(app!.bridge);
        return { kind: "opened" };
      },
    });
    await press("Open Database File");
    expect(app!.route()).toBe("/");
  });

  it("enters the app when the core announces the open ledger only after answering", async () => {
    await openTabWithoutSavedPlace({
      "setup.openFile": () => {
        ledgerOpened(app!.bridge, { announce: false });
        return { kind: "opened" };
      },
    });
    const readsBefore = callsOf(app!, "auth.state").length;
    await press("Open Database File");
    await settle();
    expect(callsOf(app!, "auth.state").length).toBe(readsBefore + 1);
    expect(app!.route()).toBe("/");
    // No second look for a ledger on a fresh setup screen.
    expect(callsOf(app!, "storage.getLocation")).toHaveLength(1);
  });

  it("shows a rejected attempt's message", async () => {
    await openTabWithoutSavedPlace({ "setup.openFile": () => Promise.reject(hostError("Error", "The file dialog failed")) });
    await press("Open Database File");
    expect(errorText()).toBe("The file dialog failed");
  });

  it("leads to the Create tab from 'Create a new database'", async () => {
    await openTabWithoutSavedPlace();
    await press("Create a new database");
    expect(selectedTab()).toBe("Create");
  });
});

describe("reconnect view", () => {
  async function reconnectView(handlers: Partial<Record<CommandName, () => unknown>>) {
    app = await mountSetup({
      saved: SAVED_PLACE,
      setup: (b) => {
        b.handle("setup.openSaved", () => ({ kind: "reconnect", name: "quavel.sqlite" }));
        Object.entries(handlers).forEach(([name, handler]) => b.handle(name as CommandName, handler!));
      },
    });
  }

  it("reconnects, saying 'Reconnecting…', and shows why it could not", async () => {
    const reconnecting = later<OpenOutcome>();
    await reconnectView({ "setup.reconnectSaved": () => reconnecting.promise });
    await press("Reconnect Database");
    expect(buttonByText(document, "Reconnecting…")?.disabled).toBe(true);
    expect(buttonByText(document, "Pick the file myself")?.disabled).toBe(true);
    const message = "Access to quavel.sqlite was not granted. Allow it when your browser asks, or pick the file again.";
    await answer(reconnecting, { kind: "error", message });
    expect(errorText()).toBe(message);
    expect(buttonByText(document, "Reconnect Database")?.disabled).toBe(false);
  });

  it("picks the file instead from 'Pick the file myself'", async () => {
    await reconnectView({ "setup.openFile": () => ({ kind: "passphrase" }) });
    await press("Pick the file myself");
    expect(callsOf(app!, "setup.openFile")).toHaveLength(1);
    expect(text()).toContain(PASSPHRASE_TEXT);
  });
});

describe("passphrase form", () => {
  async function passphraseForm(unlock: () => unknown = () => ({ kind: "opened" })) {
    app = await mountSetup({
      saved: SAVED_PLACE,
      setup: (b) => {
        b.handle("setup.openSaved", () => ({ kind: "passphrase" }));
        b.handle("setup.unlockWithPassphrase", unlock);
      },
    });
  }

  it("unlocks only with a passphrase typed, sending it as typed", async () => {
    await passphraseForm(() => {
      ledgerOpened(app!.bridge);
      return { kind: "opened" };
    });
    expect(buttonByText(document, "Unlock Database")?.disabled).toBe(true);
    await submit($("form"));
    expect(callsOf(app!, "setup.unlockWithPassphrase")).toHaveLength(0);

    await typeInto(passphraseField(), " old secret ");
    expect(buttonByText(document, "Unlock Database")?.disabled).toBe(false);
    await submit($("form"));
    expect(callsOf(app!, "setup.unlockWithPassphrase")[0]?.args).toEqual({ passphrase: " old secret " });
    await settle();
    expect(app!.route()).toBe("/");
  });

  it("says 'Unlocking…' and shows a failure in the form", async () => {
    const unlocking = later<OpenOutcome>();
    await passphraseForm(() => unlocking.promise);
    await typeInto(passphraseField(), "wrong");
    await submit($("form"));
    expect(buttonByText(document, "Unlocking…")?.disabled).toBe(true);
    const message = "That passphrase did not unlock the file. Check it and try again.";
    await answer(unlocking, { kind: "error", message });
    expect(errorText()).toBe(message);
    expect(passphraseField()?.value).toBe("wrong");
  });

  it("shows and hides the passphrase", async () => {
    await passphraseForm();
    await click($('[aria-controls="setup-passphrase"]'));
    expect(passphraseField()?.type).toBe("text");
    await click($('[aria-controls="setup-passphrase"]'));
    expect(passphraseField()?.type).toBe("password");
  });

  it("goes back to the default view from 'Pick a different file'", async () => {
    await passphraseForm();
    await press("Pick a different file");
    expect(text()).toContain(DEFAULT_TEXT);
    expect(passphraseField()).toBeNull();
  });

  it("leads to the Create tab for a file of another account", async () => {
    await passphraseForm();
    expect(text()).toContain(
      "Belongs to a different Quavel account? Only that account can open it — create a new database instead.",
    );
    await press("create a new database");
    expect(selectedTab()).toBe("Create");
  });
});
