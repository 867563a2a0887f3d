// "Restore Backup": what the chosen file is and, for an encrypted one, the
// optional legacy passphrase. A failed restore keeps the dialog open with its
// line, so another passphrase can be tried.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { RestoreFile } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { PasswordField, Spinner } from "../../common/fields";
import { ErrorLine } from "./SettingsParts";

export function RestoreDialog({
  file,
  restoring,
  error,
  onRestore,
  onCancel,
}: {
  file: RestoreFile;
  restoring: boolean;
  error: string | null;
  onRestore(passphrase: string): void;
  onCancel(): void;
}): VNode {
  const [passphrase, setPassphrase] = useState("");
  const submit = (event: Event) => {
    event.preventDefault();
    if (!restoring) onRestore(passphrase);
  };
  return (
    <Dialog
      labelledBy="restore-title"
      describedBy="restore-subtitle"
      onClose={restoring ? undefined : onCancel}
      class="is-sheet settings-dialog"
    >
      <form class="settings-dialog-form" onSubmit={submit} noValidate>
        <h2 id="restore-title" class="settings-dialog-title">
          Restore Backup
        </h2>
        <p id="restore-subtitle" class="settings-dialog-subtitle is-warning">
          This will overwrite your current data
        </p>
        <dl class="settings-facts">
          <div class="settings-fact">
            <dt>File</dt>
            <dd data-testid="restore-file">{file.name}</dd>
          </div>
          <div class="settings-fact">
            <dt>Protection</dt>
            <dd data-testid="restore-protection" class={file.encrypted ? "is-good" : undefined}>
              {file.protection}
            </dd>
          </div>
        </dl>
        {file.encrypted && (
          <PasswordField
            id="restore-passphrase"
            label="Legacy Passphrase"
            placeholder="Leave blank if encrypted with your account key"
            autoComplete="off"
            value={passphrase}
            onValue={setPassphrase}
            autoFocus
          >
            <span class="settings-field-note">(optional — only for older manual passphrases)</span>
          </PasswordField>
        )}
        <ErrorLine text={error} />
        <div class="settings-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel} disabled={restoring}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" data-autofocus={file.encrypted ? undefined : true} disabled={restoring}>
            {restoring && <Spinner />}
            {restoring ? "Restoring…" : "Restore"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
