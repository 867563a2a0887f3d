// The frame of the setup screen: the brand and who is signed in above, the
// way to another account and the product line below.
import type { ComponentChildren, VNode } from "preact";
import { useAuth } from "../../app/auth";
import { APP_VERSION, PRODUCT_NAME, PRODUCT_TAGLINE } from "../../app/brand";
import { KeyringNotice } from "../KeyringNotice";
import "../auth.css";
import "./setup.css";

function SignedInAs(): VNode {
  const { state, signOut } = useAuth();
  const name = String(state.user?.name ?? "").trim();
  const email = String(state.user?.email ?? "").trim();
  return (
    <div class="setup-user">
      <div class="setup-user-text" data-testid="signed-in-user">
        <span class="setup-user-label">Signed in as</span>
        <span class="setup-user-name">{name || email}</span>
        {name && email && <span class="setup-user-email">{email}</span>}
      </div>
      <button type="button" class="btn btn-secondary setup-sign-out" onClick={() => void signOut("logout")}>
        Sign Out
      </button>
    </div>
  );
}

function SwitchAccount(): VNode {
  const { signOut } = useAuth();
  const switchAccount = () => void signOut("switch");
  return (
    <p class="setup-switch">
      Need to sign in as a different user?
      <button type="button" class="link-button" onClick={switchAccount}>
        Switch Account
      </button>
    </p>
  );
}

export function SetupFrame({ children }: { children: ComponentChildren }): VNode {
  return (
    <div class="setup-page">
      <header class="setup-header">
        <div class="setup-brand">
          <img class="setup-logo" src="/logo.png" alt="" width="44" height="44" />
          <div>
            <div class="setup-product display">{PRODUCT_NAME}</div>
            <div class="setup-tagline">{PRODUCT_TAGLINE}</div>
          </div>
        </div>
        <SignedInAs />
      </header>
      <KeyringNotice class="setup-keyring" />
      <main class="setup-main">{children}</main>
      <footer class="setup-footer">
        <SwitchAccount />
        <p class="setup-product-line">
          {PRODUCT_NAME} · {PRODUCT_TAGLINE} · v{APP_VERSION}
        </p>
      </footer>
    </div>
  );
}
