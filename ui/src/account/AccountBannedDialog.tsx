// The banned notice: above everything, answered only by signing out.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { Spinner } from "../common/fields";
import { BanIcon } from "../common/icons";
import { MailLink } from "../common/mailText";
import { BANNED_TEXT_LEAD } from "./signInTexts";
import "./auth.css";

export function AccountBannedDialog(): VNode {
  const { state, signOut: leave } = useAuth();
  const [leaving, setLeaving] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const email = state.supportEmail;

  useEffect(() => button.current?.focus(), []);

  const signOut = () => {
    if (leaving) return;
    setLeaving(true);
    // The core hides the notice, saves the last changes, signs out and sends
    // the page to the sign-in screen; a save that fails is asked about.
    void leave("banned").then((signedOut) => {
      if (!signedOut) setLeaving(false);
    });
  };

  return (
    <div class="banned-backdrop">
      <div
        class="banned-panel"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="banned-title"
        aria-describedby="banned-text"
        data-testid="account-banned"
        onKeyDown={(event) => {
          // Nothing else can be reached while the notice is up.
          if (event.key === "Tab") {
            event.preventDefault();
            button.current?.focus();
          }
        }}
      >
        <span class="banned-icon">
          <BanIcon size={28} />
        </span>
        <h2 id="banned-title">Account Banned</h2>
        <p class="banned-text" id="banned-text">
          {BANNED_TEXT_LEAD} <MailLink email={email} />.
        </p>
        <div class="banned-contact">
          Support Contact:
          <MailLink email={email} />
        </div>
        <button ref={button} type="button" class="btn btn-danger btn-block" onClick={signOut} disabled={leaving}>
          {leaving && <Spinner />}
          Sign Out Now
        </button>
      </div>
    </div>
  );
}
