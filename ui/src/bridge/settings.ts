// The settings screen: the avatar, the password change, the backup file, the
// restore of a backup, and the label of a local storage path. The cloud and
// disconnect actions of the screen's storage section are in storage.ts, the
// update check in updates.ts.
import type { StorageLocation } from "./storage";
import { call, type NoArgs } from "./transport";

// "settings.chooseAvatar": the native image chooser; the chosen picture is
// shrunk to an avatar, stored on the signed-in user (the "auth.changed" event
// follows) and returned as a data address. `avatar` null: cancelled. A
// picture that cannot be read rejects with the text to show.
export interface AvatarChoice {
  avatar: string | null;
}

// "settings.backup": the ledger in its stored form, written where the user
// chose in the save dialog (suggested "quavel-backup-YYYYMMDD.sqlite", UTC).
// `saved` false: the dialog was cancelled. Failure rejects with "Backup
// failed — the database is not open."
export interface BackupOutcome {
  saved: boolean;
  fileName: string;
}

// A backup chosen for restore, held by the core until "settings.restore" or
// "settings.cancelRestore".
export interface RestoreFile {
  name: string;
  encrypted: boolean; // the dialog's "Legacy Passphrase" field is offered
  protection: string; // "AES-256 Encrypted" or "None"
}

// "settings.chooseRestoreFile": `file` null when the chooser was cancelled.
export interface RestoreChoice {
  file: RestoreFile | null;
}

// The password dialog's strength bar: `lit` segments of four (segments 1–2
// gold, 3–4 green) and the label under it.
export interface PasswordChangeStrength {
  lit: number;
  label: "Too short" | "Fair" | "Good" | "Strong";
}

// "settings.changePassword": `error` is the line the dialog shows (a form
// check, the server's text, "Failed to update password." or "Network error.
// Please try again."); none means "Password updated!".
export interface PasswordChangeResult {
  error?: string;
}

// The local storage row's path label.
export interface PathLabel {
  shown: string; // the saved path, else the file name, else "quavel.sqlite"
  badge: "Custom Path" | "Local";
  editText: string; // the edit field's prefill: the path when it differs from the file name, else ""
}

export type SettingsCommands = {
  "settings.chooseAvatar": { args: NoArgs; result: AvatarChoice };
  "settings.backup": { args: NoArgs; result: BackupOutcome };
  "settings.chooseRestoreFile": { args: NoArgs; result: RestoreChoice };
  // Decrypt (typed passphrase, then the account key), open in place of the
  // current ledger, store at once. Rejects with the text to show; the held
  // file stays for another try. Resolves once the restored ledger is stored
  // (or, when storing failed after opening, is open and dirty).
  "settings.restore": { args: { passphrase?: string }; result: { restored: true } };
  "settings.cancelRestore": { args: NoArgs; result: Record<string, never> };
  "settings.passwordStrength": { args: { password: string }; result: PasswordChangeStrength };
  "settings.changePassword": {
    args: { currentPassword: string; newPassword: string; confirmPassword: string };
    result: PasswordChangeResult;
  };
  "settings.pathLabel": { args: NoArgs; result: PathLabel };
  // Stores the new label (only the label changes; the file is not moved).
  "settings.setPathLabel": { args: { text: string }; result: PathLabel & { location: StorageLocation } };
};

export const settings = {
  chooseAvatar: () => call("settings.chooseAvatar"),
  backup: () => call("settings.backup"),
  chooseRestoreFile: () => call("settings.chooseRestoreFile"),
  restore: (passphrase?: string) => call("settings.restore", passphrase ? { passphrase } : {}),
  cancelRestore: () => call("settings.cancelRestore"),
  passwordStrength: (password: string) => call("settings.passwordStrength", { password }),
  changePassword: (currentPassword: string, newPassword: string, confirmPassword: string) =>
    call("settings.changePassword", { currentPassword, newPassword, confirmPassword }),
  pathLabel: () => call("settings.pathLabel"),
  setPathLabel: (text: string) => call("settings.setPathLabel", { text }),
};
