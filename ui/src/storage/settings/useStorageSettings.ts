// The storage place the settings screen shows and the actions on it. The
// place is read from the core again after every action; the last action's
// success or failure is kept for the section's lines.
import { useCallback, useEffect, useState } from "preact/hooks";
import { call, storage, toBridgeError, type StorageLocation, type StorageState } from "../../bridge";
import { failureText } from "./SettingsParts";

export const CLOUD_PROVIDER_ID = "cloud_r2";

const CLOUD_SYNC_FAILED = "Could not sync to Quavel Cloud.";
const SWITCH_FAILED = "Could not switch to local storage.";
const DISCONNECT_FAILED = "Could not disconnect.";

export interface StorageSettings {
  state: StorageState | null;
  // The place shown: the saved one, else the one in use.
  shown: StorageLocation | null;
  cloud: boolean;
  busy: boolean;
  success: string | null;
  error: string | null;
  // A cloud copy exists: the replacement question, with its date when known.
  replacing: { lastModified: number | null } | null;
  enableCloudSync(confirmedReplacement?: boolean): void;
  cancelReplace(): void;
  switchToLocalFile(): void;
  disconnectCloud(): void;
  disconnectLocal(): void;
  keepLocal(): void;
  reload(): void;
}

const FILE_PICKER_CANCELLED = "FilePickerCancelledError";

export function useStorageSettings(goToSetup: () => void): StorageSettings {
  const [state, setState] = useState<StorageState | null>(null);
  const [busy, setBusy] = useState(false);
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [replacing, setReplacing] = useState<{ lastModified: number | null } | null>(null);

  const reload = useCallback(() => {
    storage.getLocation().then(setState, (reason) => setError(failureText(reason, "Could not read the storage place.")));
  }, []);
  useEffect(reload, [reload]);

  // Runs one action: clears the lines, keeps the rows disabled meanwhile, and
  // reads the place again afterwards whatever happened. Closing a file dialog
  // is the user's choice, not a failure: it leaves the lines empty.
  const run = (action: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setSuccess(null);
    setError(null);
    action()
      .catch((reason) => {
        if (toBridgeError(reason).name !== FILE_PICKER_CANCELLED) setError(failureText(reason, fallback));
      })
      .finally(() => {
        setBusy(false);
        reload();
      });
  };

  // Disconnecting closes the ledger; the setup screen takes over.
  const disconnectWith = (disconnect: () => Promise<unknown>) =>
    run(async () => {
      await disconnect();
      goToSetup();
    }, DISCONNECT_FAILED);

  const shown = state ? state.savedLocation ?? state.location : null;
  return {
    state,
    shown,
    cloud: shown?.providerId === CLOUD_PROVIDER_ID,
    busy,
    success,
    error,
    replacing,
    enableCloudSync(confirmedReplacement = false) {
      setReplacing(null);
      run(async () => {
        const outcome = await storage.enableCloudSync(confirmedReplacement);
        if (outcome.kind === "confirmReplace") setReplacing({ lastModified: outcome.lastModified });
        else setSuccess(outcome.message);
      }, CLOUD_SYNC_FAILED);
    },
    cancelReplace: () => setReplacing(null),
    switchToLocalFile() {
      run(async () => {
        const answer = await storage.switchToLocalFile();
        setSuccess(answer.message);
      }, SWITCH_FAILED);
    },
    disconnectCloud: () => disconnectWith(storage.disconnectCloud),
    disconnectLocal: () => disconnectWith(() => call("storage.disconnect")),
    keepLocal() {
      storage.dismissCloudInvite().then(reload, (reason) => setError(failureText(reason, "Could not save the choice.")));
    },
    reload,
  };
}
