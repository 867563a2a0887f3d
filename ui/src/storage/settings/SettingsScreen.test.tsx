import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PlatformKinds, UpdateCheckResult } from "../../bridge";
import { click, deferred, settle, signedIn, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import {
  button,
  callsOf,
  CLOUD_PLACE,
  LINUX_DESKTOP,
  LOCAL_PLACE,
  mountSettings,
  rowButton,
  rowTitles,
  screenRoot,
  section,
  storageState,
} from "./settingsHarness";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const sectionTitles = () => [...screenRoot().querySelectorAll(".settings-section-title")].map((e) => e.textContent);
const subtitleOf = (title: string) =>
  [...document.querySelectorAll(".settings-row")]
    .find((row) => row.querySelector(".settings-row-title")?.textContent === title)
    ?.querySelector(".settings-row-subtitle")?.textContent;

describe("settings screen layout", () => {
  it.each([
    [1280, "Settings"],
    [420, "More"],
  ])("at %i px wide is headed %s", async (width, heading) => {
    app = await mountSettings({ width });
    expect(screenRoot().querySelector("h1")?.textContent).toBe(heading);
  });

  it("draws the sections in order with their rows and texts, without a biometric row", async () => {
    app = await mountSettings();
    expect(sectionTitles()).toEqual([
      "Account",
      "Quick Access",
      "Data",
      "Storage & Multi-Device",
      "Session",
      "Desktop Application",
    ]);
    const profile = document.querySelector('[data-testid="profile-card"]');
    expect(profile?.querySelector(".settings-profile-name")?.textContent).toBe("Avery Lindqvist");
    expect(profile?.querySelector(".settings-profile-email")?.textContent).toBe("avery@example.com");
    expect(profile?.querySelector(".avatar-initial")?.textContent).toBe("A");
    expect(profile?.textContent).toContain("Tap photo to change avatar");

    expect(rowTitles(section("account"))).toEqual(["Change Password", "Database Security", "Profile"]);
    expect(subtitleOf("Change Password")).toBe("Update your account login password");
    expect(subtitleOf("Database Security")).toBe("Zero-knowledge AES-256 encryption active");
    expect(section("account")?.textContent).toContain("Protected");
    expect(section("account")?.textContent).toContain("Avery Lindqvist");
    expect(app.text()).not.toContain("Biometric");

    expect(rowTitles(section("data"))).toEqual(["Backup Data", "Restore Backup"]);
    expect(subtitleOf("Backup Data")).toBe("Download your database as a .sqlite file");
    expect(subtitleOf("Restore Backup")).toBe("Replace your data with a .sqlite backup");

    expect(rowTitles(section("session"))).toEqual(["Log Out"]);
    expect(subtitleOf("Log Out")).toBe("Sign out of your account");
    expect(rowButton("Log Out")?.classList.contains("is-danger")).toBe(true);

    const footer = screenRoot().querySelector(".settings-footer");
    expect(footer?.textContent).toBe("QuavelFinancial Instinctsv1.0.4");
  });

  it.each([
    ["Wallets", "/wallets"],
    ["Budgets", "/budgets"],
    ["Categories", "/categories"],
    ["Goals", "/goals"],
    ["Transactions", "/transactions"],
    ["Prices", "/prices"],
  ])("quick access tile %s leads to %s", async (label, route) => {
    app = await mountSettings({ setup: (b) => b.handle("store.open", () => new Promise(() => undefined)) });
    await click(button(section("quick"), label));
    expect(app.route()).toBe(route);
  });

  it("logs out and shows the sign-in screen", async () => {
    app = await mountSettings({ setup: (b) => b.handle("auth.logout", () => ({ signedOut: true })) });
    await click(rowButton("Log Out"));
    await settle();
    expect(callsOf(app, "auth.logout")).toHaveLength(1);
    expect(app.route()).toMatch(/^\/login/);
  });
});

describe("settings storage section", () => {
  it("in local mode shows the place with its label, the invitation, and the local rows", async () => {
    app = await mountSettings();
    const storageSection = section("storage");
    expect(rowTitles(storageSection)).toEqual(["Storage Mode", "Enable Cloud Sync", "Disconnect"]);
    expect(subtitleOf("Storage Mode")).toContain("Local Device Storage — Kept on this device");
    expect(storageSection?.querySelector('[data-testid="path-label"]')?.textContent).toBe(LOCAL_PLACE.path);
    expect(storageSection?.querySelector(".settings-badge")?.textContent).toBe("Custom Path");
    expect(subtitleOf("Enable Cloud Sync")).toBe("Upload & sync seamlessly across all your devices");
    expect(subtitleOf("Disconnect")).toBe("Forget the current database file location");
    const invite = document.querySelector('[data-testid="cloud-invite"]');
    expect(button(invite, "Upload & Enable Cloud Sync")).toBeDefined();
    expect(button(invite, "Keep Local")).toBeDefined();
  });

  it("in cloud mode shows the cloud rows and no invitation or path label", async () => {
    app = await mountSettings({ storage: storageState(CLOUD_PLACE) });
    expect(rowTitles(section("storage"))).toEqual(["Storage Mode", "Switch to Local File", "Disconnect Cloud Sync"]);
    expect(subtitleOf("Storage Mode")).toBe("Quavel Cloud Sync (R2) — Multi-device active");
    expect(subtitleOf("Switch to Local File")).toBe("Save database locally on this device only");
    expect(subtitleOf("Disconnect Cloud Sync")).toBe("Stop syncing with Quavel Cloud on this device");
    expect(document.querySelector('[data-testid="cloud-invite"]')).toBeNull();
    expect(document.querySelector('[data-testid="path-label"]')).toBeNull();
    expect(callsOf(app, "settings.pathLabel")).toEqual([]);
  });

  it("follows the saved place over the one in use", async () => {
    app = await mountSettings({ storage: storageState(LOCAL_PLACE, { savedLocation: CLOUD_PLACE }) });
    expect(rowTitles(section("storage"))).toContain("Switch to Local File");
  });

  it("hides the invitation once dismissed, and Keep Local dismisses it", async () => {
    let state = storageState(LOCAL_PLACE);
    app = await mountSettings({
      setup(b) {
        b.handle("storage.getLocation", () => state);
        b.handle("storage.dismissCloudInvite", () => {
          state = { ...state, cloudInviteDismissed: true };
          return {};
        });
      },
    });
    await click(button(document.querySelector('[data-testid="cloud-invite"]'), "Keep Local"));
    await settle();
    expect(callsOf(app, "storage.dismissCloudInvite")).toHaveLength(1);
    expect(document.querySelector('[data-testid="cloud-invite"]')).toBeNull();
    expect(rowTitles(section("storage"))).toContain("Enable Cloud Sync");
  });

  it.each([
    ["the invitation", () => button(document.querySelector('[data-testid="cloud-invite"]'), "Upload & Enable Cloud Sync")],
    ["the row", () => rowButton("Enable Cloud Sync")],
  ])("enables cloud sync from %s, shows the success and reads the place again", async (_, opener) => {
    let state = storageState(LOCAL_PLACE);
    app = await mountSettings({
      setup(b) {
        b.handle("storage.getLocation", () => state);
        b.handle("storage.enableCloudSync", () => {
          state = storageState(CLOUD_PLACE);
          return { kind: "enabled", message: "Cloud Sync enabled! Your database is now syncing across all your devices." };
        });
      },
    });
    await click(opener());
    await settle();
    expect(callsOf(app, "storage.enableCloudSync")).toEqual([{ confirmedReplacement: false }]);
    expect(section("storage")?.querySelector(".form-success")?.textContent).toBe(
      "Cloud Sync enabled! Your database is now syncing across all your devices.",
    );
    expect(rowTitles(section("storage"))).toEqual(["Storage Mode", "Switch to Local File", "Disconnect Cloud Sync"]);
  });

  it.each([
    ["Enable Cloud Sync", "Quavel Cloud is unreachable", "Quavel Cloud is unreachable", "storage.enableCloudSync", LOCAL_PLACE],
    ["Enable Cloud Sync", "", "Could not sync to Quavel Cloud.", "storage.enableCloudSync", LOCAL_PLACE],
    ["Switch to Local File", "", "Could not switch to local storage.", "storage.switchToLocalFile", CLOUD_PLACE],
    ["Disconnect Cloud Sync", "", "Could not disconnect.", "storage.disconnectCloud", CLOUD_PLACE],
    ["Disconnect", "Disk is full", "Disk is full", "storage.disconnect", LOCAL_PLACE],
  ] as const)('%s failing with "%s" shows "%s" in the section and stays', async (row, message, shown, command, place) => {
    app = await mountSettings({
      storage: storageState(place),
      setup: (b) =>
        b.handle(command, () => {
          throw hostError("StorageError", message);
        }),
    });
    await click(rowButton(row));
    await settle();
    expect(section("storage")?.querySelector(".form-error")?.textContent).toBe(shown);
    expect(app.route()).toBe("/settings");
  });

  it("leaves both lines empty when the save dialog of Switch to Local File is closed", async () => {
    app = await mountSettings({
      storage: storageState(CLOUD_PLACE),
      setup: (b) =>
        b.handle("storage.switchToLocalFile", () => {
          throw hostError("FilePickerCancelledError", "File selection cancelled");
        }),
    });
    await click(rowButton("Switch to Local File"));
    await settle();
    expect(section("storage")?.querySelector(".form-error")).toBeNull();
    expect(section("storage")?.querySelector(".form-success")).toBeNull();
    expect(rowTitles(section("storage"))).toEqual(["Storage Mode", "Switch to Local File", "Disconnect Cloud Sync"]);
  });

  it("switches to a local file and shows the core's text", async () => {
    let state = storageState(CLOUD_PLACE);
    app = await mountSettings({
      setup(b) {
        b.handle("storage.getLocation", () => state);
        b.handle("storage.switchToLocalFile", () => {
          state = storageState(LOCAL_PLACE);
          return { ...state, message: "Switched to Local Device Storage." };
        });
      },
    });
    await click(rowButton("Switch to Local File"));
    await settle();
    expect(section("storage")?.querySelector(".form-success")?.textContent).toBe("Switched to Local Device Storage.");
    expect(rowTitles(section("storage"))).toEqual(["Storage Mode", "Enable Cloud Sync", "Disconnect"]);
  });

  it.each([
    ["Disconnect", LOCAL_PLACE, "storage.disconnect"],
    ["Disconnect Cloud Sync", CLOUD_PLACE, "storage.disconnectCloud"],
  ])("%s forgets the place and goes to the setup screen", async (row, place, command) => {
    app = await mountSettings({
      storage: storageState(place),
      setup(b) {
        // The core closes the ledger before it answers.
        b.handle(command as "storage.disconnect", () => {
          b.emit("auth.changed", signedIn({ isDatabaseOpen: false }));
          return {};
        });
      },
    });
    await click(rowButton(row));
    await settle();
    expect(callsOf(app, command)).toHaveLength(1);
    expect(app.route()).toBe("/setup");
  });
});

describe("settings desktop application", () => {
  it.each([
    ["other", "Quavel for Linux"],
    ["darwin", "Quavel for macOS (iMac)"],
    ["win32", "Quavel for Windows"],
  ])("on %s reads %s with the installed version", async (desktopPlatformName, title) => {
    app = await mountSettings({ platform: { ...LINUX_DESKTOP, desktopPlatformName } });
    expect(section("desktop")?.querySelector(".settings-row-title")?.textContent).toBe(title);
    expect(section("desktop")?.querySelector(".settings-row-subtitle")?.textContent).toBe("Installed Version: v1.0.4");
  });

  it("is left out outside the desktop app", async () => {
    const browser: PlatformKinds = { ...LINUX_DESKTOP, isDesktopHost: false, isPackagedApp: false, isDesktopApp: false };
    app = await mountSettings({ platform: browser });
    expect(section("desktop")).toBeNull();
    expect(screenRoot().querySelector(".settings-footer-version")?.textContent).toBe("v1.0.4");
  });

  const NEWER: UpdateCheckResult = {
    newer: true,
    failed: false,
    version: "1.0.6",
    message: "New version v1.0.6 is available!",
    downloadUrl: "https://quavel.app/#download",
  };
  const LATEST: UpdateCheckResult = {
    newer: false,
    failed: false,
    version: "1.0.4",
    message: "You are running the latest version of Quavel.",
    downloadUrl: "https://quavel.app/#download",
  };
  const FAILED: UpdateCheckResult = {
    newer: false,
    failed: true,
    version: null,
    message: "Could not reach the update server.",
    downloadUrl: null,
  };

  it.each([
    ["a newer release", NEWER, "New version v1.0.6 is available!", true],
    ["the latest release", LATEST, "You are running the latest version of Quavel.", false],
    ["a failed check", FAILED, "Could not reach the update server.", false],
  ])("after %s shows its line", async (_, result, line, offersDownload) => {
    const answer = deferred<UpdateCheckResult>();
    app = await mountSettings({
      setup(b) {
        b.handle("updates.check", () => answer.promise);
        b.handle("host.openUrl", () => ({}));
      },
    });
    await click(button(section("desktop"), "Check Updates"));
    expect(button(section("desktop"), "Checking…")?.disabled).toBe(true);
    answer.resolve(result);
    await settle();
    const shown = section("desktop")?.querySelector('[data-testid="update-result"]');
    expect(shown?.querySelector("span")?.textContent).toBe(line);
    expect(button(section("desktop"), "Check Updates")?.disabled).toBe(false);
    const download = button(section("desktop"), "Download Update");
    expect(download !== undefined).toBe(offersDownload);
    if (download) {
      await click(download);
      expect(callsOf(app, "host.openUrl")).toEqual([{ url: "https://quavel.app/#download" }]);
    }
  });

  it("shows a rejected check's own text, never the latest-version line", async () => {
    app = await mountSettings({
      setup: (b) =>
        b.handle("updates.check", () => {
          throw hostError("NetworkError", "Could not connect to the server.");
        }),
    });
    await click(button(section("desktop"), "Check Updates"));
    await settle();
    expect(section("desktop")?.querySelector('[data-testid="update-result"]')?.textContent).toBe(
      "Could not connect to the server.",
    );
    expect(app.text()).not.toContain("latest version");
  });
});
