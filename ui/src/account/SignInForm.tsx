import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { FormError, PasswordField, Spinner, TextField } from "../common/fields";
import { AlertIcon, KeyIcon } from "../common/icons";
import { TextWithMailLinks } from "../common/mailText";
import { AuthHeading } from "./AuthFrame";
import { KeyringNotice } from "./KeyringNotice";
import { RecoveryDialog } from "./RecoveryDialog";
import { bannedText, SESSION_ENDED_TEXT } from "./signInTexts";
import "./sessionNotices.css";

export interface SignInFormProps {
  username: string;
  onUsername: (value: string) => void;
  // The address carries banned=true: the account was just signed out for a ban.
  banned: boolean;
}

export function SignInForm({ username, onUsername, banned }: SignInFormProps): VNode {
  const { state, signIn, navigate } = useAuth();
  const supportEmail = state.supportEmail;
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  // The ban is shown until the next attempt.
  const [showBanned, setShowBanned] = useState(banned);
  const [busy, setBusy] = useState(false);
  const [recoveryOpen, setRecoveryOpen] = useState(false);

  const shownError = error ?? (showBanned ? bannedText(supportEmail) : null);
  // Asked to sign in again, the name is filled in: the password comes next.
  const [focusPassword] = useState(() => username !== "" && state.signInAgain != null);

  const submit = async (event: Event) => {
    event.preventDefault();
    // What the fields show, even when a password manager filled them and
    // submitted before the page drew again.
    const form = event.currentTarget as HTMLFormElement;
    const typedName = (form.elements.namedItem("login-username") as HTMLInputElement | null)?.value ?? username;
    const typedPassword = (form.elements.namedItem("login-password") as HTMLInputElement | null)?.value ?? password;
    if (busy || typedName === "" || typedPassword === "") return;
    onUsername(typedName);
    setBusy(true);
    setError(null);
    setShowBanned(false);
    const result = await signIn(typedName, typedPassword);
    setBusy(false);
    if (result.error) setError(result.error);
  };

  return (
    <>
      <AuthHeading title="Welcome back" subtitle="Sign in to your account" />
      <form class="auth-form" onSubmit={submit}>
        {state.signInAgain && !shownError && (
          <div class="session-notice" role="status" data-testid="sign-in-again">
            <KeyIcon size={16} />
            <span>{SESSION_ENDED_TEXT}</span>
          </div>
        )}
        <KeyringNotice />
        {shownError && (
          <FormError>
            <AlertIcon />
            <span>
              <TextWithMailLinks text={shownError} email={supportEmail} />
            </span>
          </FormError>
        )}
        <TextField
          id="login-username"
          label="Username"
          value={username}
          onValue={onUsername}
          placeholder="your username"
          autoComplete="username"
          required
          autoFocus={!focusPassword}
        />
        <PasswordField
          id="login-password"
          label="Password"
          value={password}
          onValue={setPassword}
          placeholder="••••••••"
          autoComplete="current-password"
          required
          autoFocus={focusPassword}
        />
        <div class="auth-row auth-row-end">
          <button type="button" class="link-button" onClick={() => setRecoveryOpen(true)}>
            Forgot password?
          </button>
        </div>
        <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
          {busy && <Spinner />}
          {busy ? "Signing in…" : "Log In"}
        </button>
      </form>
      <p class="auth-footer">
        Don't have an account?
        <a
          class="link-button"
          href="#/register"
          onClick={(event) => {
            event.preventDefault();
            navigate("/register");
          }}
        >
          Sign up
        </a>
      </p>
      {recoveryOpen && <RecoveryDialog onClose={() => setRecoveryOpen(false)} />}
    </>
  );
}
