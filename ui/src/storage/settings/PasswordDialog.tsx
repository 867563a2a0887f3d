// The password change dialog. The core checks the fields, judges the new
// password's strength and asks the account server; this dialog keeps the
// typed text and shows the answers. After "Password updated!" it closes by
// itself a moment later.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { newPasswordSegmentColour, StrengthBar } from "../../account/passwordStrength";
import { settings, type PasswordChangeStrength } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { PasswordField, Spinner } from "../../common/fields";
import { ErrorLine, failureText, SuccessLine } from "./SettingsParts";
import "../../account/auth.css";

// How long "Password updated!" stays before the dialog closes.
export const PASSWORD_UPDATED_CLOSE_MS = 1800;
const NETWORK_ERROR = "Network error. Please try again.";

// The core's judgement of the new password; an answer for text that has
// changed since is dropped.
function useChangeStrength(password: string): PasswordChangeStrength | null {
  const [strength, setStrength] = useState<PasswordChangeStrength | null>(null);
  useEffect(() => {
    if (password === "") {
      setStrength(null);
      return;
    }
    let current = true;
    settings.passwordStrength(password).then(
      (answer) => current && setStrength(answer),
      () => current && setStrength(null),
    );
    return () => {
      current = false;
    };
  }, [password]);
  return strength;
}

export function PasswordDialog({ onClose }: { onClose(): void }): VNode {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirm, setConfirm] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [updated, setUpdated] = useState(false);
  const strength = useChangeStrength(next);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    },
    [],
  );

  const submit = async (event: Event) => {
    event.preventDefault();
    if (saving || updated) return;
    setSaving(true);
    setError(null);
    try {
      const answer = await settings.changePassword(current, next, confirm);
      if (answer.error) {
        setError(answer.error);
        return;
      }
      setUpdated(true);
      closeTimer.current = setTimeout(onClose, PASSWORD_UPDATED_CLOSE_MS);
    } catch (reason) {
      setError(failureText(reason, NETWORK_ERROR));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog labelledBy="password-title" describedBy="password-subtitle" onClose={onClose} class="is-sheet settings-dialog">
      <form class="settings-dialog-form" onSubmit={submit} noValidate>
        <h2 id="password-title" class="settings-dialog-title">
          Change Password
        </h2>
        <p id="password-subtitle" class="settings-dialog-subtitle">
          Your account login password
        </p>
        <PasswordField
          id="current-password"
          label="Current password"
          placeholder="Current password"
          autoComplete="current-password"
          value={current}
          onValue={setCurrent}
          autoFocus
        />
        <PasswordField
          id="new-password"
          label="New password"
          placeholder="New password"
          autoComplete="new-password"
          value={next}
          onValue={setNext}
        >
          {strength && (
            <StrengthBar level={strength.lit} segments={4} colour={newPasswordSegmentColour} label={strength.label} />
          )}
        </PasswordField>
        <PasswordField
          id="confirm-password"
          label="Confirm new password"
          placeholder="Confirm new password"
          autoComplete="new-password"
          value={confirm}
          onValue={setConfirm}
        />
        <ErrorLine text={error} />
        <SuccessLine text={updated ? "Password updated!" : null} />
        <div class="settings-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={saving || updated}>
            {saving && <Spinner />}
            {saving ? "Saving…" : "Update"}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
