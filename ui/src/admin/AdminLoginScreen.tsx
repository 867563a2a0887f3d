// The console's own sign-in, apart from the user's: the core trims and
// lower-cases the address, sends it and keeps the token.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { useRouter } from "../app/router";
import { admin, toBridgeError } from "../bridge";
import { FormError, PasswordField, Spinner, TextField } from "../common/fields";
import { AlertIcon, ShieldIcon } from "../common/icons";
import { CONSOLE_HOME } from "./adminState";
import "./admin.css";

export function AdminLoginScreen(): VNode {
  const { navigate } = useRouter();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy) return;
    setError(null);
    setBusy(true);
    let failure: string | null;
    try {
      failure = (await admin.login(email, password)).error;
    } catch (reason) {
      failure = toBridgeError(reason).message;
    }
    setBusy(false);
    if (failure) setError(failure);
    else navigate(CONSOLE_HOME, { replace: true });
  };

  return (
    <div class="admin-sign-in">
      <div class="admin-sign-in-card card">
        <header class="admin-sign-in-head">
          <span class="admin-shield" aria-hidden="true">
            <ShieldIcon size={28} />
          </span>
          <h1 class="admin-sign-in-title">Admin Panel</h1>
          <p class="admin-sign-in-subtitle">Quavel Control Dashboard</p>
        </header>
        <form class="admin-sign-in-form" onSubmit={submit}>
          {error && (
            <FormError>
              <AlertIcon />
              <span>{error}</span>
            </FormError>
          )}
          <TextField
            id="admin-email"
            label="Email"
            type="email"
            inputMode="email"
            value={email}
            onValue={setEmail}
            placeholder="admin@example.com"
            autoComplete="username"
            required
            autoFocus
          />
          <PasswordField
            id="admin-password"
            label="Password"
            value={password}
            onValue={setPassword}
            placeholder="••••••••"
            autoComplete="current-password"
            required
          />
          <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
            {busy && <Spinner />}
            {busy ? "Signing in…" : "Sign in"}
          </button>
        </form>
      </div>
    </div>
  );
}
