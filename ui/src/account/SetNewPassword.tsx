// The temporary password was used: a permanent one must be set first.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { auth } from "../bridge";
import { FormError, PasswordField, Spinner } from "../common/fields";
import { AlertIcon, KeyIcon } from "../common/icons";
import { AuthHeading } from "./AuthFrame";
import { newPasswordSegmentColour, StrengthBar, usePasswordStrength } from "./passwordStrength";

export const UPDATE_FAILED_TEXT = "Failed to update password. Please try again.";

export function SetNewPassword({ username }: { username: string }): VNode {
  const { navigate } = useAuth();
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const strength = usePasswordStrength(password);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setError(null);
    try {
      const result = await auth.setNewPassword(username, password, confirm);
      if (result.error) {
        setError(result.error);
        setSaving(false);
        return;
      }
      navigate(result.next ?? "/setup", { replace: true });
    } catch {
      setError(UPDATE_FAILED_TEXT);
      setSaving(false);
    }
  };

  return (
    <>
      <span class="auth-icon-badge warning">
        <KeyIcon size={22} />
      </span>
      <AuthHeading
        title="Set New Password"
        subtitle="Your temporary password was used. Please set a permanent password to continue."
      />
      <form class="auth-form" onSubmit={submit}>
        {error && (
          <FormError>
            <AlertIcon />
            <span>{error}</span>
          </FormError>
        )}
        <PasswordField
          id="new-password"
          label="New Password"
          value={password}
          onValue={setPassword}
          autoComplete="new-password"
          autoFocus
        >
          <StrengthBar level={strength.newPasswordLevel} segments={4} colour={newPasswordSegmentColour} />
        </PasswordField>
        <PasswordField
          id="new-password-confirm"
          label="Confirm Password"
          value={confirm}
          onValue={setConfirm}
          autoComplete="new-password"
        />
        <button type="submit" class="btn btn-primary btn-block" disabled={saving}>
          {saving && <Spinner />}
          {saving ? "Saving…" : "Set Password & Continue"}
        </button>
      </form>
    </>
  );
}
