// "Data": the backup file and the restore of one. The core shows the native
// save and open dialogs, reads and decrypts the file and opens it in place
// of the ledger; this section shows the outcome.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { settings, type RestoreFile } from "../../bridge";
import { RestoreDialog } from "./RestoreDialog";
import { ErrorLine, failureText, SettingsRow, SettingsSection, SuccessLine } from "./SettingsParts";
import { DownloadIcon, UploadIcon } from "./settingsIcons";

const BACKUP_FAILED = "Backup failed — the database is not open.";
const RESTORE_FAILED = "Restore failed. Please try again.";

export function DataSection(): VNode {
  const [busy, setBusy] = useState(false);
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [restoreFile, setRestoreFile] = useState<RestoreFile | null>(null);
  const [restoring, setRestoring] = useState(false);

  const startAction = () => {
    setBusy(true);
    setSuccess(null);
    setError(null);
  };

  const backup = () => {
    startAction();
    settings
      .backup()
      .then(
        (outcome) => outcome.saved && setSuccess(`Backup saved as ${outcome.fileName}`),
        (reason) => setError(failureText(reason, BACKUP_FAILED)),
      )
      .finally(() => setBusy(false));
  };

  const chooseRestore = () => {
    startAction();
    settings
      .chooseRestoreFile()
      .then(
        (choice) => setRestoreFile(choice.file),
        (reason) => setError(failureText(reason, RESTORE_FAILED)),
      )
      .finally(() => setBusy(false));
  };

  const restore = (passphrase: string) => {
    setRestoring(true);
    setError(null);
    settings
      .restore(passphrase)
      .then(
        () => {
          setRestoreFile(null);
          setSuccess("Backup restored.");
        },
        (reason) => setError(failureText(reason, RESTORE_FAILED)),
      )
      .finally(() => setRestoring(false));
  };

  const cancelRestore = () => {
    setRestoreFile(null);
    setError(null);
    settings.cancelRestore().catch(() => undefined);
  };

  return (
    <SettingsSection id="data" title="Data">
      <SettingsRow
        icon={<DownloadIcon />}
        title="Backup Data"
        subtitle="Download your database as a .sqlite file"
        disabled={busy}
        onClick={backup}
      />
      <SettingsRow
        icon={<UploadIcon />}
        title="Restore Backup"
        subtitle="Replace your data with a .sqlite backup"
        disabled={busy}
        onClick={chooseRestore}
      />
      <SuccessLine text={success} />
      <ErrorLine text={error} />
      {restoreFile && (
        <RestoreDialog
          file={restoreFile}
          restoring={restoring}
          error={error}
          onRestore={restore}
          onCancel={cancelRestore}
        />
      )}
    </SettingsSection>
  );
}
