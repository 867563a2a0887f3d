// Asked before enabling sync would replace the account's existing cloud
// copy. Nothing is uploaded until "Replace cloud copy".
import type { VNode } from "preact";
import { Dialog } from "../../common/Dialog";
import { AlertIcon } from "../../common/icons";

export function ReplaceCloudDialog({
  lastModified,
  onReplace,
  onCancel,
}: {
  lastModified: number | null;
  onReplace(): void;
  onCancel(): void;
}): VNode {
  const when = lastModified !== null ? new Date(lastModified).toLocaleString() : null;
  return (
    <Dialog labelledBy="replace-title" describedBy="replace-text" onClose={onCancel} class="is-sheet settings-dialog">
      <h2 id="replace-title" class="settings-dialog-title">
        A cloud database already exists
      </h2>
      <p id="replace-text" class="settings-dialog-text">
        {when ? (
          <>
            Your account already has a synced database, last updated <strong>{when}</strong>.
          </>
        ) : (
          "Your account already has a synced database."
        )}{" "}
        Enabling sync here replaces it with the database open on this device.
      </p>
      <p class="settings-warning">
        <AlertIcon size={16} />
        <span>
          Continue only if <strong>this</strong> device holds the data you want to keep. If your real finances are on
          another device, cancel and enable sync there instead.
        </span>
      </p>
      <div class="settings-dialog-buttons">
        <button type="button" class="btn btn-secondary" data-autofocus onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="btn btn-danger" onClick={onReplace}>
          Replace cloud copy
        </button>
      </div>
    </Dialog>
  );
}
