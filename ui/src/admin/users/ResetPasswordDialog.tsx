// A new password for one account; the core refuses one that is too short
// before anything is sent.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { admin, toBridgeError, type AdminUserRow } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { FormError, PasswordField, Spinner } from "../../common/fields";
import { AlertIcon } from "../../common/icons";

export function ResetPasswordDialog({
  row,
  onDone,
  onCancel,
}: {
  row: AdminUserRow;
  onDone(notice: string): void;
  onCancel(): void;
}): VNode {
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy) return;
    setError(null);
    setBusy(true);
    try {
      const result = await admin.resetPassword(row.id, password);
      if (result.error) setError(result.error);
      else onDone(result.notice ?? "");
    } catch (reason) {
      setError(toBridgeError(reason).message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog labelledBy="admin-reset-title" describedBy="admin-reset-for" onClose={onCancel} class="is-sheet admin-dialog">
      <form onSubmit={submit} class="admin-reset-form">
        <h2 id="admin-reset-title" class="confirm-dialog-title">
          Reset Password
        </h2>
        <p id="admin-reset-for" class="admin-reset-for">
          For {row.name} ({row.email})
        </p>
        {error && (
          <FormError>
            <AlertIcon />
            <span>{error}</span>
          </FormError>
        )}
        <PasswordField
          id="admin-new-password"
          label="New password"
          value={password}
          onValue={setPassword}
          placeholder="New password (min 8 chars)"
          autoComplete="new-password"
          autoFocus
        />
        <div class="confirm-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={busy}>
            {busy && <Spinner />}
            {busy ? "Saving…" : "Reset"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
