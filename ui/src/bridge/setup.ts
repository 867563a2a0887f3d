// Finding or creating the ledger after sign-in.
import { call, type Done, type NoArgs } from "./transport";

// What the account server says about the account's cloud copy.
export interface CloudStatus {
  configured: boolean;
  dbInitialized: boolean;
  hasCloudDatabase: boolean;
  size: number | null;
  lastModified: number | null; // ms since 1970
  etag: string | null;
}

// How an attempt to open an existing ledger ended. "opened": the ledger is
// open and the user is signed into it; the page goes to "/".
export type OpenOutcome =
  | { kind: "opened" }
  | { kind: "reconnect"; name: string }
  | { kind: "passphrase" }
  | { kind: "error"; message: string };

export type CloudConnectOutcome = { kind: "opened" } | { kind: "passphrase" } | { kind: "error"; message: string };

export type ImportFileOutcome = { kind: "opened" } | { kind: "cancelled" } | { kind: "error"; message: string };

export interface LegacyImportCounts {
  wallets: number;
  categories: number;
  transactions: number;
  budgets: number;
  objectives: number;
  associated_titles: number;
  receipt_items: number;
}

export type SetupCommands = {
  "setup.bootRestore": { args: NoArgs; result: { restored: boolean } };
  "setup.autoRestoreCloud": { args: NoArgs; result: { restored: boolean } };
  "setup.cloudStatus": { args: NoArgs; result: CloudStatus };
  "setup.openSaved": { args: NoArgs; result: OpenOutcome };
  "setup.openFile": { args: NoArgs; result: OpenOutcome };
  "setup.reconnectSaved": { args: NoArgs; result: OpenOutcome };
  "setup.unlockWithPassphrase": { args: { passphrase: string }; result: OpenOutcome };
  "setup.createLocal": { args: { name: string; email: string }; result: Done };
  "setup.importLegacy": { args: { name: string }; result: { counts: LegacyImportCounts } };
  "setup.importFile": { args: NoArgs; result: ImportFileOutcome };
  "setup.cloudConnect": { args: { passphrase: string | null }; result: CloudConnectOutcome };
  "setup.createCloud": { args: { name: string }; result: Done };
  "setup.quickCreateCloud": { args: NoArgs; result: Done };
};

export const setup = {
  // The start-up restore (saved place, then the cloud copy).
  bootRestore: () => call("setup.bootRestore"),
  // The silent restore of the account's cloud copy.
  autoRestoreCloud: () => call("setup.autoRestoreCloud"),
  cloudStatus: () => call("setup.cloudStatus"),
  openSaved: () => call("setup.openSaved"),
  openFile: () => call("setup.openFile"),
  reconnectSaved: () => call("setup.reconnectSaved"),
  unlockWithPassphrase: (passphrase: string) => call("setup.unlockWithPassphrase", { passphrase }),
  createLocal: (name: string, email: string) => call("setup.createLocal", { name, email }),
  importLegacy: (name: string) => call("setup.importLegacy", { name }),
  importFile: () => call("setup.importFile"),
  // `passphrase`: null while the passphrase field is not shown.
  cloudConnect: (passphrase: string | null) => call("setup.cloudConnect", { passphrase }),
  createCloud: (name: string) => call("setup.createCloud", { name }),
  quickCreateCloud: () => call("setup.quickCreateCloud"),
};
