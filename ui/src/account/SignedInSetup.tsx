// "/setup" until ledger setup exists: who is signed in, and the way out.
import type { VNode } from "preact";
import { useAuth } from "../app/auth";
import { AuthFrame } from "./AuthFrame";

function initialOf(name: string): string {
  return (name.trim()[0] ?? "?").toUpperCase();
}

export function SignedInSetup(): VNode {
  const { state, signOut } = useAuth();
  const name = String(state.user?.name ?? "");
  const email = String(state.user?.email ?? "");
  const avatar = typeof state.user?.avatar === "string" && state.user.avatar.startsWith("data:image/") ? state.user.avatar : "";

  return (
    <AuthFrame>
      <div class="signed-in-user" data-testid="signed-in-user">
        <span class="signed-in-avatar" aria-hidden="true">
          {avatar ? <img src={avatar} alt="" /> : initialOf(name || email)}
        </span>
        <div>
          <div class="signed-in-name">{name}</div>
          <div class="signed-in-email">{email}</div>
        </div>
      </div>
      <button type="button" class="btn btn-secondary btn-block" onClick={signOut}>
        Sign Out
      </button>
    </AuthFrame>
  );
}
