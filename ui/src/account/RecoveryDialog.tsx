// "Forgot password?": the server e-mails the user name and a temporary password.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { NETWORK_ERROR_TEXT } from "../app/auth";
import { auth } from "../bridge";
import { Dialog } from "../common/Dialog";
import { FormError, Spinner, TextField } from "../common/fields";
import { AlertIcon, CloseIcon, MailIcon } from "../common/icons";

type RecoveryState = { kind: "idle" } | { kind: "sending" } | { kind: "failed"; error: string } | { kind: "sent"; email: string };

export function RecoveryDialog({ onClose }: { onClose: () => void }): VNode {
  const [email, setEmail] = useState("");
  const [status, setStatus] = useState<RecoveryState>({ kind: "idle" });
  const sending = status.kind === "sending";

  const edit = (value: string) => {
    setEmail(value);
    if (status.kind !== "sending") setStatus({ kind: "idle" });
  };

  const send = async (event: Event) => {
    event.preventDefault();
    const address = email.trim();
    if (sending || address === "") return;
    setStatus({ kind: "sending" });
    try {
      const result = await auth.requestAccountRecovery(address);
      setStatus(result.error ? { kind: "failed", error: result.error } : { kind: "sent", email: address });
    } catch {
      setStatus({ kind: "failed", error: NETWORK_ERROR_TEXT });
    }
  };

  return (
    <Dialog labelledBy="recovery-title" onClose={onClose}>
      <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
        <CloseIcon />
      </button>
      {status.kind === "sent" ? (
        <div>
          <span class="auth-icon-badge">
            <MailIcon size={22} />
          </span>
          <div class="dialog-heading">
            <h2 id="recovery-title">Check your inbox</h2>
            <p>If an account exists for {status.email}, you'll receive your login details shortly.</p>
          </div>
          <button type="button" class="btn btn-primary btn-block" data-autofocus onClick={onClose}>
            Back to Login
          </button>
        </div>
      ) : (
        <form class="auth-form" onSubmit={send}>
          <div class="dialog-heading">
            <h2 id="recovery-title">Account Recovery</h2>
            <p>We'll email your username and a temporary password</p>
          </div>
          {status.kind === "failed" && (
            <FormError>
              <AlertIcon />
              <span>{status.error}</span>
            </FormError>
          )}
          <TextField
            id="recovery-email"
            label="Email address"
            type="email"
            inputMode="email"
            value={email}
            onValue={edit}
            placeholder="you@example.com"
            autoComplete="email"
            autoFocus
          />
          <div class="dialog-buttons">
            <button type="button" class="btn btn-secondary" onClick={onClose}>
              Cancel
            </button>
            <button type="submit" class="btn btn-primary" disabled={sending || email.trim() === ""}>
              {sending && <Spinner />}
              {sending ? "Sending…" : "Send Recovery Email"}
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
