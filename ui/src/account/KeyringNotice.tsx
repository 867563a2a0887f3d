// Said wherever it matters that no keyring keeps the session and the keys:
// what is wrong, what it means, and what to do.
import type { VNode } from "preact";
import { useAuth } from "../app/auth";
import { KeyIcon } from "../common/icons";
import "./sessionNotices.css";

export const NO_KEYRING_TITLE = "No keyring available";
export const NO_KEYRING_TEXT =
  "Quavel keeps your sign-in and database keys in your desktop's keyring, and none is answering. Until one runs, you will have to sign in at every start.";
export const NO_KEYRING_ACTION = "Start a keyring service such as GNOME Keyring or KWallet, then sign in again.";

export function KeyringNotice({ class: className }: { class?: string }): VNode | null {
  const { state } = useAuth();
  if (state.keyringAvailable !== false) return null;
  return (
    <div class={className ? `keyring-notice ${className}` : "keyring-notice"} role="status" data-testid="keyring-notice">
      <KeyIcon size={18} />
      <div>
        <strong>{NO_KEYRING_TITLE}</strong>
        <p>{NO_KEYRING_TEXT}</p>
        <p>{NO_KEYRING_ACTION}</p>
      </div>
    </div>
  );
}
