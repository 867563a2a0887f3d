import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PasswordChangeResult, RestoreFile } from "../../bridge";
import { advance, click, deferred, pressKey, settle, submit, typeInto, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import {
  button,
  callsOf,
  dialog,
  LOCAL_PLACE,
  mountSettings,
  rowButton,
  section,
  storageState,
} from "./settingsHarness";
import { PASSWORD_UPDATED_CLOSE_MS } from "./PasswordDialog";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const field = (id: string) => document.getElementById(id) as HTMLInputElement | null;
const dialogError = () => dialog()?.querySelector(".form-error")?.textContent;

describe("settings backup", () => {
  it.each([
    ["saved", () => ({ saved: true, fileName: "quavel-backup-20261215.sqlite" }), "Backup saved as quavel-backup-20261215.sqlite", null],
    ["cancelled", () => ({ saved: false, fileName: "quavel-backup-20261215.sqlite" }), null, null],
    [
      "failed",
      () => {
        throw hostError("StorageError", "");
      },
      null,
      "Backup failed — the database is not open.",
    ],
  ])("a backup %s shows its line in the Data section", async (_, answer, success, error) => {
    app = await mountSettings({ setup: (b) => b.handle("settings.backup", answer) });
    await click(rowButton("Backup Data"));
    await settle();
    expect(section("data")?.querySelector(".form-success")?.textContent ?? null).toBe(success);
    expect(section("data")?.querySelector(".form-error")?.textContent ?? null).toBe(error);
  });
});

describe("settings restore dialog", () => {
  const ENCRYPTED: RestoreFile = { name: "quavel-backup-20261201.sqlite", encrypted: true, protection: "AES-256 Encrypted" };
  const PLAIN: RestoreFile = { name: "old-ledger.sqlite", encrypted: false, protection: "None" };

  async function openRestore(file: RestoreFile | null, restore: () => unknown = () => ({ restored: true })) {
    app = await mountSettings({
      setup(b) {
        b.handle("settings.chooseRestoreFile", () => ({ file }));
        b.handle("settings.restore", restore);
        b.handle("settings.cancelRestore", () => ({}));
      },
    });
    await click(rowButton("Restore Backup"));
    await settle();
    return app;
  }

  it("opens nothing when the chooser is cancelled", async () => {
    await openRestore(null);
    expect(dialog()).toBeNull();
    expect(section("data")?.querySelector(".form-error")).toBeNull();
  });

  it.each([
    ["an encrypted file", ENCRYPTED, true],
    ["a plain file", PLAIN, false],
  ])("for %s shows the file, its protection and the passphrase field only when encrypted", async (_, file, offersPassphrase) => {
    await openRestore(file);
    const shown = dialog();
    expect(shown?.querySelector("h2")?.textContent).toBe("Restore Backup");
    expect(shown?.textContent).toContain("This will overwrite your current data");
    expect(shown?.querySelector('[data-testid="restore-file"]')?.textContent).toBe(file.name);
    expect(shown?.querySelector('[data-testid="restore-protection"]')?.textContent).toBe(file.protection);
    const passphrase = field("restore-passphrase");
    expect(passphrase !== null).toBe(offersPassphrase);
    if (passphrase) {
      expect(shown?.textContent).toContain("Legacy Passphrase");
      expect(shown?.textContent).toContain("(optional — only for older manual passphrases)");
      expect(passphrase.placeholder).toBe("Leave blank if encrypted with your account key");
      expect(passphrase.type).toBe("password");
      expect(document.activeElement).toBe(passphrase);
    } else {
      expect(document.activeElement).toBe(button(shown, "Restore"));
    }
  });

  it("sends the typed passphrase, shows Restoring… and closes once restored", async () => {
    const answer = deferred<{ restored: true }>();
    await openRestore(ENCRYPTED, () => answer.promise);
    await typeInto(field("restore-passphrase"), "old secret");
    await submit(dialog()?.querySelector("form") ?? null);
    expect(callsOf(app!, "settings.restore")).toEqual([{ passphrase: "old secret" }]);
    expect(button(dialog(), "Restoring…")?.disabled).toBe(true);
    await act(async () => answer.resolve({ restored: true }));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "settings.cancelRestore")).toEqual([]);
  });

  it("sends no passphrase for a plain file", async () => {
    await openRestore(PLAIN);
    await click(button(dialog(), "Restore"));
    await settle();
    expect(callsOf(app!, "settings.restore")).toEqual([{}]);
  });

  it.each([
    ["its own text", "Could not decrypt backup file. If it was created with a custom passphrase, please enter it.", "Could not decrypt backup file. If it was created with a custom passphrase, please enter it."],
    ["the fallback", "", "Restore failed. Please try again."],
  ])("keeps the dialog open with %s after a failed restore, and Cancel clears it", async (_, message, shown) => {
    await openRestore(ENCRYPTED, () => {
      throw hostError("RestoreError", message);
    });
    await click(button(dialog(), "Restore"));
    await settle();
    expect(dialog()).not.toBeNull();
    expect(dialogError()).toBe(shown);
    expect(section("data")?.querySelector(".form-error")?.textContent).toBe(shown);
    expect(button(dialog(), "Restore")?.disabled).toBe(false);

    await click(button(dialog(), "Cancel"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "settings.cancelRestore")).toHaveLength(1);
    expect(section("data")?.querySelector(".form-error")).toBeNull();
  });

  it("cancels with Escape", async () => {
    await openRestore(PLAIN);
    await pressKey(dialog(), "Escape");
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "settings.cancelRestore")).toHaveLength(1);
  });
});

describe("settings password dialog", () => {
  async function openPassword(change: (args: Record<string, string>) => unknown) {
    app = await mountSettings({
      setup(b) {
        b.handle("settings.passwordStrength", ({ password }) => ({
          lit: Math.min(4, Math.floor(password.length / 3)),
          label: password.length < 6 ? "Too short" : password.length < 9 ? "Fair" : password.length < 12 ? "Good" : "Strong",
        }));
        b.handle("settings.changePassword", change);
      },
    });
    await click(rowButton("Change Password"));
    await settle();
  }

  async function fill(current: string, next: string, confirm: string) {
    await typeInto(field("current-password"), current);
    await typeInto(field("new-password"), next);
    await typeInto(field("confirm-password"), confirm);
    await settle();
  }

  it("opens with its texts and the focus in the current password", async () => {
    await openPassword(() => ({}));
    const shown = dialog();
    expect(shown?.querySelector("h2")?.textContent).toBe("Change Password");
    expect(shown?.textContent).toContain("Your account login password");
    expect(["current-password", "new-password", "confirm-password"].map((id) => field(id)?.placeholder)).toEqual([
      "Current password",
      "New password",
      "Confirm new password",
    ]);
    expect(document.activeElement).toBe(field("current-password"));
    expect(button(shown, "Cancel")).toBeDefined();
    expect(button(shown, "Update")).toBeDefined();
  });

  it.each([
    ["abcd", 1, "Too short"],
    ["abcdefghij", 3, "Good"],
    ["abcdefghijklm", 4, "Strong"],
  ])("draws the core's strength for %s", async (password, lit, label) => {
    await openPassword(() => ({}));
    await typeInto(field("new-password"), password);
    await settle();
    const bar = dialog()?.querySelector('[data-testid="strength"]');
    expect(bar?.querySelectorAll(".strength-segment.amber, .strength-segment.green")).toHaveLength(lit);
    expect(bar?.querySelector(".strength-label")?.textContent).toBe(label);
  });

  it.each([
    ["the core's check", () => ({ error: "Passwords do not match." }), "Passwords do not match."],
    ["the server's text", () => ({ error: "Current password is incorrect" }), "Current password is incorrect"],
    [
      "a rejected call",
      () => {
        throw hostError("NetworkError", "");
      },
      "Network error. Please try again.",
    ],
  ])("shows %s and stays open", async (_, change, shown) => {
    await openPassword(change);
    await fill("old-pass", "new-pass-1", "new-pass-2");
    await submit(dialog()?.querySelector("form") ?? null);
    await settle();
    expect(dialogError()).toBe(shown);
    await advance(PASSWORD_UPDATED_CLOSE_MS * 2);
    expect(dialog()).not.toBeNull();
  });

  it("sends the three fields, says Password updated! and closes a moment later", async () => {
    const answer = deferred<PasswordChangeResult>();
    await openPassword(() => answer.promise);
    await fill("old-pass", "new-pass-1", "new-pass-1");
    await submit(dialog()?.querySelector("form") ?? null);
    expect(button(dialog(), "Saving…")?.disabled).toBe(true);
    expect(callsOf(app!, "settings.changePassword")).toEqual([
      { currentPassword: "old-pass", newPassword: "new-pass-1", confirmPassword: "new-pass-1" },
    ]);
    await act(async () => answer.resolve({}));
    await settle();
    expect(dialog()?.querySelector(".form-success")?.textContent).toBe("Password updated!");
    await advance(PASSWORD_UPDATED_CLOSE_MS - 1);
    expect(dialog()).not.toBeNull();
    await advance(1);
    expect(dialog()).toBeNull();
  });

  it("closes with Escape without sending", async () => {
    await openPassword(() => ({}));
    await pressKey(field("current-password"), "Escape");
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "settings.changePassword")).toEqual([]);
  });
});

describe("settings path label editor", () => {
  async function openEditor(setLabel: (text: string) => unknown = (text) => ({
    shown: text.trim() || "quavel.sqlite",
    badge: text.trim() && text.trim() !== "quavel.sqlite" ? "Custom Path" : "Local",
    editText: text.trim(),
    location: { ...LOCAL_PLACE, path: text.trim() || "quavel.sqlite" },
  })) {
    app = await mountSettings({
      storage: storageState(LOCAL_PLACE),
      setup: (b) => b.handle("settings.setPathLabel", ({ text }) => setLabel(text)),
    });
    await click(section("storage")?.querySelector('[title="Edit local file path label"]'));
  }
  const editor = () => section("storage")?.querySelector<HTMLInputElement>(".settings-path-editor input") ?? null;
  const pathLabel = () => section("storage")?.querySelector('[data-testid="path-label"]')?.textContent;
  const badge = () => section("storage")?.querySelector(".settings-badge")?.textContent;

  it("opens prefilled with the core's edit text, focused, with its help", async () => {
    await openEditor();
    expect(editor()?.value).toBe(LOCAL_PLACE.path);
    expect(editor()?.placeholder).toMatch(/^C:\\.*\\quavel\.sqlite$/);
    expect(document.activeElement).toBe(editor());
    expect(section("storage")?.textContent).toContain(
      "Label your storage location to easily identify which folder or drive your database is kept in.",
    );
  });

  it.each([
    ["Enter", "D:\\Dropbox\\Money\\quavel.sqlite", "D:\\Dropbox\\Money\\quavel.sqlite", "Custom Path"],
    ["Enter", "   ", "quavel.sqlite", "Local"],
    ["Save", "/mnt/usb/quavel.sqlite", "/mnt/usb/quavel.sqlite", "Custom Path"],
  ])("stores the label on %s and shows the core's answer", async (how, typed, shown, shownBadge) => {
    await openEditor();
    await typeInto(editor(), typed);
    if (how === "Enter") await pressKey(editor(), "Enter");
    else await click(button(section("storage"), "Save"));
    await settle();
    expect(callsOf(app!, "settings.setPathLabel")).toEqual([{ text: typed }]);
    expect(editor()).toBeNull();
    expect(pathLabel()).toBe(shown);
    expect(badge()).toBe(shownBadge);
  });

  it.each(["Escape", "Cancel"])("closes on %s without storing", async (how) => {
    await openEditor();
    await typeInto(editor(), "something else");
    if (how === "Escape") await pressKey(editor(), "Escape");
    else await click(button(section("storage"), "Cancel"));
    expect(editor()).toBeNull();
    expect(pathLabel()).toBe(LOCAL_PLACE.path);
    expect(callsOf(app!, "settings.setPathLabel")).toEqual([]);
  });

  it("keeps the field open with the failure in the section", async () => {
    await openEditor(() => {
      throw hostError("StorageError", "The settings store cannot be written.");
    });
    await pressKey(editor(), "Enter");
    await settle();
    expect(editor()).not.toBeNull();
    expect(section("storage")?.querySelector(".form-error")?.textContent).toBe("The settings store cannot be written.");
  });
});

describe("settings cloud replacement dialog", () => {
  async function openReplacement(lastModified: number | null) {
    app = await mountSettings({
      setup(b) {
        b.handle("storage.enableCloudSync", ({ confirmedReplacement }) =>
          confirmedReplacement
            ? { kind: "enabled", message: "Cloud Sync enabled! Your database is now syncing across all your devices." }
            : { kind: "confirmReplace", lastModified },
        );
      },
    });
    await click(rowButton("Enable Cloud Sync"));
    await settle();
  }

  it.each([
    ["a known date", Date.UTC(2026, 10, 3, 14, 5), `Your account already has a synced database, last updated ${new Date(Date.UTC(2026, 10, 3, 14, 5)).toLocaleString()}.`],
    ["no date", null, "Your account already has a synced database."],
  ])("with %s asks before replacing, and uploads nothing before Replace cloud copy", async (_, lastModified, opening) => {
    await openReplacement(lastModified);
    const shown = dialog();
    expect(shown?.querySelector("h2")?.textContent).toBe("A cloud database already exists");
    expect(shown?.querySelector("#replace-text")?.textContent).toBe(
      `${opening} Enabling sync here replaces it with the database open on this device.`,
    );
    expect(shown?.querySelector(".settings-warning")?.textContent).toBe(
      "Continue only if this device holds the data you want to keep. If your real finances are on another device, cancel and enable sync there instead.",
    );
    expect(callsOf(app!, "storage.enableCloudSync")).toEqual([{ confirmedReplacement: false }]);
    expect(section("storage")?.querySelector(".form-success")).toBeNull();

    await click(button(shown, "Replace cloud copy"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "storage.enableCloudSync")).toEqual([{ confirmedReplacement: false }, { confirmedReplacement: true }]);
    expect(section("storage")?.querySelector(".form-success")?.textContent).toBe(
      "Cloud Sync enabled! Your database is now syncing across all your devices.",
    );
  });

  it.each(["Cancel", "Escape"])("%s leaves the local place in use", async (how) => {
    await openReplacement(null);
    if (how === "Escape") await pressKey(dialog(), "Escape");
    else await click(button(dialog(), "Cancel"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "storage.enableCloudSync")).toEqual([{ confirmedReplacement: false }]);
    expect(section("storage")?.querySelector(".form-success")).toBeNull();
  });
});
