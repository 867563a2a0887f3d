// "Storage & Multi-Device": where the ledger is kept and the actions that
// move it between this device and the cloud.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { PathLabelEditor, usePathLabel } from "./PathLabelEditor";
import { ErrorLine, SettingsRow, SettingsSection, SuccessLine } from "./SettingsParts";
import { CloudIcon, DriveIcon, UnlinkIcon, UploadIcon } from "./settingsIcons";
import type { StorageSettings } from "./useStorageSettings";

function CloudRows({ store }: { store: StorageSettings }): VNode {
  return (
    <>
      <SettingsRow
        icon={<CloudIcon />}
        title="Storage Mode"
        subtitle="Quavel Cloud Sync (R2) — Multi-device active"
        testId="storage-mode"
      />
      <SettingsRow
        icon={<DriveIcon />}
        title="Switch to Local File"
        subtitle="Save database locally on this device only"
        disabled={store.busy}
        onClick={store.switchToLocalFile}
      />
      <SettingsRow
        icon={<UnlinkIcon />}
        title="Disconnect Cloud Sync"
        subtitle="Stop syncing with Quavel Cloud on this device"
        danger
        disabled={store.busy}
        onClick={store.disconnectCloud}
      />
    </>
  );
}

function LocalRows({ store, onLabelError }: { store: StorageSettings; onLabelError(text: string | null): void }): VNode {
  // Read again whenever the place shown changes.
  const [label, setLabel] = usePathLabel(store.shown);
  return (
    <>
      <SettingsRow
        icon={<DriveIcon />}
        title="Storage Mode"
        testId="storage-mode"
        subtitle={
          <>
            <span>Local Device Storage — Kept on this device</span>
            {label && (
              <PathLabelEditor
                label={label}
                onSaved={(saved) => {
                  setLabel(saved);
                  onLabelError(null);
                }}
                onError={onLabelError}
              />
            )}
          </>
        }
        end={label && <span class="settings-badge">{label.badge}</span>}
      />
      <SettingsRow
        icon={<UploadIcon />}
        title="Enable Cloud Sync"
        subtitle="Upload & sync seamlessly across all your devices"
        disabled={store.busy}
        onClick={() => store.enableCloudSync()}
      />
      <SettingsRow
        icon={<UnlinkIcon />}
        title="Disconnect"
        subtitle="Forget the current database file location"
        danger
        disabled={store.busy}
        onClick={store.disconnectLocal}
      />
    </>
  );
}

export function StorageSection({ store }: { store: StorageSettings }): VNode {
  const [labelError, setLabelError] = useState<string | null>(null);
  return (
    <SettingsSection id="storage" title="Storage & Multi-Device">
      <SuccessLine text={store.success} />
      {store.state &&
        (store.cloud ? <CloudRows store={store} /> : <LocalRows store={store} onLabelError={setLabelError} />)}
      <ErrorLine text={store.error ?? labelError} />
    </SettingsSection>
  );
}
