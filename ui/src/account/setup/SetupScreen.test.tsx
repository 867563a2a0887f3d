import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buttonByText, click, settle, signedIn, signedOut, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import {
  answer,
  callsOf,
  enterDeviceCode,
  heading,
  later,
  LEDGER_ELSEWHERE,
  LEDGER_IN_CLOUD,
  ledgerOpened,
  mountSetup,
  NEVER_HAD_A_LEDGER,
  press,
  SAVED_PLACE,
  selectedTab,
  selectTab,
  tabLabels,
} from "./setupTesting";

// The cloud tab's panel is its own component with its own tests.
vi.mock("./CloudPanel", () => ({
  CloudPanel: ({ userName, onEntered }: { userName: string; onEntered(): void }) => (
    <div data-testid="cloud-panel">
      {userName}
      <button type="button" onClick={onEntered}>
        Enter from cloud
      </button>
    </div>
  ),
}));

let app: MountedApp | undefined;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const loadingMessage = () => $('[data-testid="loading-message"]')?.textContent ?? null;
const text = () => document.body.textContent ?? "";
const guideShown = () => heading() === "Database on Another Device";
const cloudPanelShown = () => $('[data-testid="cloud-panel"]') !== null;
const dialogTitle = () => $('[role="dialog"] h2')?.textContent ?? null;

describe("first show", () => {
  it("with a saved location asks no status and opens the saved file on the Open tab", async () => {
    app = await mountSetup({ saved: SAVED_PLACE, setup: (b) => b.handle("setup.openSaved", () => ({ kind: "passphrase" })) });
    expect(callsOf(app, "storage.getLocation")).toHaveLength(1);
    expect(callsOf(app, "setup.cloudStatus")).toHaveLength(0);
    expect(callsOf(app, "setup.openSaved")).toHaveLength(1);
    expect(heading()).toBe("Your data, your control");
    expect(tabLabels()).toEqual(["Open", "Create", "Cloud", "Import"]);
    expect(selectedTab()).toBe("Open");
    // The help list starts closed when a saved place exists.
    expect($("#setup-help")).toBeNull();
  });

  it("shows 'Checking your vault status…' while the place and the status are looked up", async () => {
    const location = later<unknown>();
    const status = later<unknown>();
    app = await mountSetup({
      setup: (b) => {
        b.handle("storage.getLocation", () => location.promise);
        b.handle("setup.cloudStatus", () => status.promise);
      },
    });
    expect(loadingMessage()).toBe("Checking your vault status…");
    await answer(location, { location: null, savedLocation: null, lastModified: null, dirty: false, cloudInviteDismissed: false });
    expect(loadingMessage()).toBe("Checking your vault status…");
    expect(callsOf(app, "setup.cloudStatus")).toHaveLength(1);
    await answer(status, LEDGER_ELSEWHERE);
    expect($('[data-testid="loading-screen"]')).toBeNull();
    expect(guideShown()).toBe(true);
  });

  it("treats an unreadable saved place as none", async () => {
    app = await mountSetup({ setup: (b) => b.handle("storage.getLocation", () => Promise.reject(hostError("Error", "gone"))) });
    expect(callsOf(app, "setup.cloudStatus")).toHaveLength(1);
    expect(guideShown()).toBe(true);
  });

  it("restores a cloud ledger silently and enters the app", async () => {
    app = await mountSetup({
      status: LEDGER_IN_CLOUD,
      setup: (b) =>
        b.handle("setup.autoRestoreCloud", () => {
          ledgerOpened(b);
          return { restored: true };
        }),
    });
    expect(callsOf(app, "setup.autoRestoreCloud")).toHaveLength(1);
    expect(app.route()).toBe("/");
  });

  it("keeps the loading screen over the silent restore, then shows the Cloud tab when it gives none", async () => {
    const restore = later<unknown>();
    app = await mountSetup({ status: LEDGER_IN_CLOUD, setup: (b) => b.handle("setup.autoRestoreCloud", () => restore.promise) });
    expect(loadingMessage()).toBe("Checking your vault status…");
    await answer(restore, { restored: false });
    expect(app.route()).toBe("/setup");
    expect(guideShown()).toBe(false);
    expect(selectedTab()).toBe("Cloud");
    expect(cloudPanelShown()).toBe(true);
    expect($('[data-testid="cloud-panel"]')?.textContent).toContain("Avery Lindqvist");
    // The guide would not come back: no way back to it is offered.
    expect(buttonByText(document, "← Back to device guide")).toBeUndefined();
  });

  it("does not restore when the status has no cloud ledger", async () => {
    app = await mountSetup({ status: LEDGER_ELSEWHERE });
    expect(callsOf(app, "setup.autoRestoreCloud")).toHaveLength(0);
  });
});

describe("device guide", () => {
  it("is shown instead of the tabs when the account has a ledger elsewhere", async () => {
    app = await mountSetup({ status: LEDGER_ELSEWHERE });
    expect(guideShown()).toBe(true);
    expect(tabLabels()).toEqual([]);
    for (const line of [
      "Your local database was not found on this device.",
      "Local Storage Active",
      "Offline databases stay securely on your original PC or device and do not automatically sync across devices.",
      "Set up your Cloud Database on this device to start syncing your finances across all your devices with zero-knowledge encryption.",
      "Already have data on another device? Open Quavel there, go to Settings → Storage → Connect Cloud, then tap check again:",
      "Do you have your database file?",
      "Open Existing File",
      "Select your database file on this device",
      "Import Database",
      "Bring your .sqlite file to this device",
    ]) {
      expect(text()).toContain(line);
    }
    expect(buttonByText(document, "Set Up Cloud Database & Enter App")).toBeDefined();
    expect(buttonByText(document, "Check again for cloud database")).toBeDefined();
    expect(buttonByText(document, "View all setup options (Open, Create, Cloud, Import)")).toBeDefined();
    expect(buttonByText(document, "Starting over? Create a new empty database")).toBeDefined();
  });

  it("leaves the cloud block out when the status could not be asked", async () => {
    app = await mountSetup({ status: hostError("Error", "Could not check cloud storage status") });
    expect(guideShown()).toBe(true);
    expect(text()).not.toContain("Set up your Cloud Database on this device");
    expect(buttonByText(document, "Check again for cloud database")).toBeUndefined();
  });

  it("creates a cloud ledger and enters the app", async () => {
    const created = later<unknown>();
    app = await mountSetup({ setup: (b) => b.handle("setup.quickCreateCloud", () => created.promise) });
    await press("Set Up Cloud Database & Enter App");
    expect(buttonByText(document, "Creating Cloud Database & Entering App…")?.disabled).toBe(true);
    ledgerOpened(app.bridge);
    await settle();
    expect(app.route()).toBe("/setup");
    await answer(created, {});
    expect(app.route()).toBe("/");
  });

  it("shows all options on the Cloud tab when creating the cloud ledger fails", async () => {
    app = await mountSetup({
      setup: (b) => b.handle("setup.quickCreateCloud", () => Promise.reject(hostError("Error", "Server error"))),
    });
    await press("Set Up Cloud Database & Enter App");
    expect(guideShown()).toBe(false);
    expect(selectedTab()).toBe("Cloud");
    expect(tabLabels()).toEqual(["Open", "Create", "Cloud", "Import"]);
    expect(cloudPanelShown()).toBe(true);
    expect(app.route()).toBe("/setup");
  });

  describe("check again", () => {
    it("says 'Checking…' and stays on the guide without a cloud ledger", async () => {
      const status = later<unknown>();
      app = await mountSetup();
      app.bridge.handle("setup.cloudStatus", () => status.promise);
      await press("Check again for cloud database");
      expect(buttonByText(document, "Checking…")?.disabled).toBe(true);
      await answer(status, LEDGER_ELSEWHERE);
      expect(guideShown()).toBe(true);
      expect(callsOf(app, "setup.autoRestoreCloud")).toHaveLength(0);
      expect(buttonByText(document, "Check again for cloud database")?.disabled).toBe(false);
    });

    it("enters the app when the cloud ledger now restores", async () => {
      app = await mountSetup();
      app.bridge.handle("setup.cloudStatus", () => LEDGER_IN_CLOUD);
      app.bridge.handle("setup.autoRestoreCloud", () => {
        ledgerOpened(app!.bridge);
        return { restored: true };
      });
      await press("Check again for cloud database");
      expect(app.route()).toBe("/");
    });

    it("marks the cloud ledger found and shows the Cloud tab when it does not restore", async () => {
      app = await mountSetup();
      app.bridge.handle("setup.cloudStatus", () => LEDGER_IN_CLOUD);
      app.bridge.handle("setup.autoRestoreCloud", () => ({ restored: false }));
      await press("Check again for cloud database");
      expect(guideShown()).toBe(false);
      expect(selectedTab()).toBe("Cloud");
    });

    it("keeps the last status drawn when the server cannot be reached", async () => {
      app = await mountSetup();
      app.bridge.handle("setup.cloudStatus", () => Promise.reject(hostError("Error", "offline")));
      await press("Check again for cloud database");
      expect(guideShown()).toBe(true);
      expect(buttonByText(document, "Check again for cloud database")).toBeDefined();
    });
  });

  it("opens the Open tab from 'Open Existing File' and comes back", async () => {
    app = await mountSetup();
    await press("Open Existing File" + "Select your database file on this device");
    expect(selectedTab()).toBe("Open");
    expect(heading()).toBe("Your data, your control");
    expect(text()).toContain("Reconnect the database file you already have.");
    await press("← Back to device guide");
    expect(guideShown()).toBe(true);
  });

  it("shows every option from the link, on the Create tab", async () => {
    app = await mountSetup();
    await press("View all setup options (Open, Create, Cloud, Import)");
    expect(tabLabels()).toEqual(["Open", "Create", "Cloud", "Import"]);
    expect(selectedTab()).toBe("Create");
    expect(text()).toContain("Set up a new encrypted database on this device.");
  });

  describe("starting fresh", () => {
    const WARNING =
      "A new database starts empty — it brings nothing over. Your existing data stays on the other device, and switching on Cloud Sync here would upload this empty one instead of your real finances.";

    it("warns first and can be called off", async () => {
      app = await mountSetup();
      await press("Starting over? Create a new empty database");
      expect(text()).toContain(WARNING);
      expect(buttonByText(document, "View all setup options (Open, Create, Cloud, Import)")).toBeUndefined();
      await press("Cancel");
      expect(text()).not.toContain(WARNING);
      expect(buttonByText(document, "Starting over? Create a new empty database")).toBeDefined();
    });

    it("asks for the device code, then shows the Create tab", async () => {
      app = await mountSetup();
      await press("Starting over? Create a new empty database");
      await press("Start fresh anyway");
      expect(dialogTitle()).toBe("Authorize New Database");
      expect(callsOf(app, "auth.sendDeviceAuthCode")[0]?.args).toEqual({ email: "avery@example.com" });
      await enterDeviceCode("482913");
      expect(callsOf(app, "auth.verifyDeviceAuthCode")[0]?.args).toEqual({ email: "avery@example.com", code: "482913" });
      expect(dialogTitle()).toBeNull();
      expect(selectedTab()).toBe("Create");
      expect($<HTMLInputElement>("#setup-create-name")?.value).toBe("Avery Lindqvist");
    });

    it("stays on the guide when the code dialog is cancelled", async () => {
      app = await mountSetup();
      await press("Starting over? Create a new empty database");
      await press("Start fresh anyway");
      const dialog = $('[role="dialog"]');
      await click(buttonByText(dialog!, "Cancel"));
      await settle();
      expect(dialog?.isConnected).toBe(false);
      expect(callsOf(app, "auth.verifyDeviceAuthCode")).toHaveLength(0);
      expect(guideShown()).toBe(true);
    });
  });

  it("asks for no device code for a user without an e-mail", async () => {
    app = await mountSetup({
      setup: (b) => b.handle("auth.state", () => signedIn({ user: { id: 9, name: "Sam" } })),
    });
    await press("Import Database" + "Bring your .sqlite file to this device");
    expect($('[role="dialog"]')).toBeNull();
    expect(callsOf(app, "auth.sendDeviceAuthCode")).toHaveLength(0);
  });

  describe("importing a file", () => {
    async function authoriseImport() {
      await press("Import Database" + "Bring your .sqlite file to this device");
      expect(dialogTitle()).toBe("Authorize Database Import");
      await enterDeviceCode();
    }

    it("enters the app when the file opened", async () => {
      app = await mountSetup({
        setup: (b) =>
          b.handle("setup.importFile", () => {
            ledgerOpened(b);
            return { kind: "opened" };
          }),
      });
      await authoriseImport();
      expect(callsOf(app, "setup.importFile")).toHaveLength(1);
      expect(app.route()).toBe("/");
    });

    it("does nothing more when the file choice was cancelled", async () => {
      app = await mountSetup({ setup: (b) => b.handle("setup.importFile", () => ({ kind: "cancelled" })) });
      await authoriseImport();
      expect(guideShown()).toBe(true);
      expect($('[role="dialog"]')).toBeNull();
    });

    it.each([
      ["the core's text", { kind: "error", message: "That file is no longer where it used to be. It may have been moved, renamed, or deleted." }, "That file is no longer where it used to be. It may have been moved, renamed, or deleted."],
      ["the fallback text", { kind: "error", message: "" }, "Could not open the database file."],
    ])("shows a failure in an alert with %s", async (_label, outcome, message) => {
      app = await mountSetup({ setup: (b) => b.handle("setup.importFile", () => outcome) });
      await authoriseImport();
      expect($("#setup-notice-text")?.textContent).toBe(message);
      await press("OK");
      expect($("#setup-notice-text")).toBeNull();
      expect(guideShown()).toBe(true);
    });

    it("closes the alert with Escape", async () => {
      app = await mountSetup({ setup: (b) => b.handle("setup.importFile", () => Promise.reject(hostError("Error", "Disk full"))) });
      await authoriseImport();
      expect($("#setup-notice-text")?.textContent).toBe("Disk full");
      await act(async () => {
        $('[role="dialog"]')!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      });
      expect($("#setup-notice-text")).toBeNull();
    });
  });
});

describe("first time on an account without a ledger", () => {
  it("offers only Create and Cloud, with the first-time words", async () => {
    app = await mountSetup({ status: NEVER_HAD_A_LEDGER });
    expect(heading()).toBe("Set up your database");
    expect(tabLabels()).toEqual(["Create", "Cloud"]);
    expect(selectedTab()).toBe("Create");
    expect(text()).toContain("Choose where your encrypted finances live. You can change this later in Settings.");
    expect(text()).toContain(
      "To store your local file on Google Drive, OneDrive, or Dropbox, select Create and choose your local sync folder.",
    );
    expect(buttonByText(document, "← Back to device guide")).toBeUndefined();
    // The help list is open at first and has no card for opening a file.
    expect(text()).toContain("New account, or first time on this device");
    expect(text()).not.toContain("You already have a quavel.sqlite file");
  });

  it("opens every option on the Open tab from 'Open it instead'", async () => {
    app = await mountSetup({ status: NEVER_HAD_A_LEDGER, setup: (b) => b.handle("setup.openFile", () => ({ kind: "opened" })) });
    expect(text()).toContain("Already have a quavel.sqlite file?");
    await press("Open it instead");
    expect(tabLabels()).toEqual(["Open", "Create", "Cloud", "Import"]);
    expect(selectedTab()).toBe("Open");
    expect(heading()).toBe("Your data, your control");
    expect(text()).toContain("select Open or Create and choose your local sync folder.");
    expect(text()).not.toContain("Already have a quavel.sqlite file?");
  });
});

describe("options view", () => {
  it("toggles the help list, whose cards select their tab", async () => {
    app = await mountSetup({ saved: SAVED_PLACE, setup: (b) => b.handle("setup.openSaved", () => ({ kind: "reconnect", name: "quavel.sqlite" })) });
    const toggle = buttonByText(document, "Which one do I need?");
    expect(toggle?.getAttribute("aria-expanded")).toBe("false");
    await press("Which one do I need?");
    expect(toggle?.getAttribute("aria-expanded")).toBe("true");
    expect(text()).toContain(
      "Each account has its own database. A file belonging to another account will not open here — create a new one instead.",
    );
    await press("You want it on every device" + "Cloud — keeps an end-to-end encrypted copy in sync across your phone, tablet and computer.");
    expect(selectedTab()).toBe("Cloud");
    expect(text()).toContain("Multi-device sync with zero-knowledge encryption.");
    await press(
      "New account, or first time on this device" + "Create — starts a fresh encrypted file here. Nothing to import, nothing to find.",
    );
    expect(selectedTab()).toBe("Create");
    await press("Which one do I need?");
    expect($("#setup-help")).toBeNull();
  });

  it("enters the app when the cloud panel says so", async () => {
    app = await mountSetup({ saved: SAVED_PLACE, setup: (b) => b.handle("setup.openSaved", () => ({ kind: "reconnect", name: "x" })) });
    await selectTab("Cloud");
    const navigate = vi.spyOn(app.history, "navigate");
    await press("Enter from cloud");
    expect(navigate).toHaveBeenCalledWith("/", { replace: true });
  });
});

describe("header and footer", () => {
  it("names the user and the product", async () => {
    app = await mountSetup();
    const user = $('[data-testid="signed-in-user"]')?.textContent;
    expect(user).toContain("Signed in as");
    expect(user).toContain("Avery Lindqvist");
    expect($(".setup-header")?.textContent).toContain("Quavel");
    expect($(".setup-header")?.textContent).toContain("Financial Instincts");
    expect($(".setup-product-line")?.textContent).toBe("Quavel · Financial Instincts · v1.0.4");
    expect(text()).toContain("Need to sign in as a different user?");
  });

  it("names the user by e-mail when there is no name", async () => {
    app = await mountSetup({
      setup: (b) => b.handle("auth.state", () => signedIn({ user: { id: 9, email: "sam@example.com" } })),
    });
    expect($('[data-testid="signed-in-user"]')?.textContent).toBe("Signed in assam@example.com");
  });

  it.each([
    ["Sign Out", "/login?logout=true"],
    ["Switch Account", "/login?switch=true"],
  ])("%s signs out and goes to %s", async (button, route) => {
    app = await mountSetup();
    app.bridge.handle("auth.logout", () => {
      app!.bridge.emit("auth.changed", signedOut());
      return { signedOut: true };
    });
    await press(button);
    expect(callsOf(app, "auth.logout")).toHaveLength(1);
    expect(app.route()).toBe(route);
  });
});
