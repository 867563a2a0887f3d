// The words of the options view that change with the selected tab and with
// whether the account never had a ledger.
import type { SetupTab } from "./setupState";

export const TAB_LABELS: Record<SetupTab, string> = {
  open: "Open",
  create: "Create",
  cloud: "Cloud",
  import: "Import",
};

export function optionsHeading(firstTime: boolean): string {
  return firstTime ? "Set up your database" : "Your data, your control";
}

export function tabSubtitle(tab: SetupTab, firstTime: boolean): string {
  switch (tab) {
    case "cloud":
      return "Multi-device sync with zero-knowledge encryption.";
    case "open":
      return "Reconnect the database file you already have.";
    case "import":
      return "Bring your Quavel cloud data into a new local file.";
    case "create":
      return firstTime
        ? "Choose where your encrypted finances live. You can change this later in Settings."
        : "Set up a new encrypted database on this device.";
  }
}

export const ENCRYPTION_NOTE = "Zero-knowledge AES-256 database encryption active.";
