// Where the ledger is stored.
import { call, type Done, type NoArgs } from "./transport";

export interface StorageLocation {
  providerId: string;
  label: string;
  path: string;
  fileName: string;
}

// "storage.getLocation": the place in use, the place saved for this user, and
// whether the open ledger holds changes not yet stored.
export interface StorageState {
  location: StorageLocation | null;
  savedLocation: StorageLocation | null;
  lastModified: number | null;
  dirty: boolean;
  cloudInviteDismissed: boolean;
}

export type EnableCloudOutcome =
  // A cloud copy exists: ask before replacing it (nothing was uploaded).
  | { kind: "confirmReplace"; lastModified: number | null }
  | { kind: "enabled"; message: string };

export type StorageCommands = {
  "storage.getLocation": { args: NoArgs; result: StorageState };
  "storage.flush": { args: NoArgs; result: { dirty: boolean } };
  "storage.enableCloudSync": { args: { confirmedReplacement?: boolean }; result: EnableCloudOutcome };
  "storage.switchToLocalFile": { args: NoArgs; result: StorageState & { message: string } };
  "storage.disconnectCloud": { args: NoArgs; result: Done };
  "storage.dismissCloudInvite": { args: NoArgs; result: Done };
  "storage.reconnect": { args: NoArgs; result: StorageState };
  "storage.forgetLocation": { args: NoArgs; result: Done };
  "storage.disconnect": { args: NoArgs; result: Done };
};

export const storage = {
  getLocation: () => call("storage.getLocation"),
  flush: () => call("storage.flush"),
  enableCloudSync: (confirmedReplacement = false) => call("storage.enableCloudSync", { confirmedReplacement }),
  switchToLocalFile: () => call("storage.switchToLocalFile"),
  disconnectCloud: () => call("storage.disconnectCloud"),
  dismissCloudInvite: () => call("storage.dismissCloudInvite"),
};
