// The invitation to put the local ledger in the cloud, until the user keeps
// it local.
import type { VNode } from "preact";
import { CloudIcon } from "./settingsIcons";

export function CloudInviteCard({
  busy,
  onEnable,
  onKeepLocal,
}: {
  busy: boolean;
  onEnable(): void;
  onKeepLocal(): void;
}): VNode {
  return (
    <section class="settings-invite" aria-labelledby="invite-title" data-testid="cloud-invite">
      <span class="settings-invite-icon">
        <CloudIcon size={22} />
      </span>
      <div class="settings-invite-body">
        <h2 id="invite-title" class="settings-invite-title">
          Your data lives on this device
        </h2>
        <p class="settings-invite-text">
          Your database is stored on this device only. Upload it to Quavel Cloud so your phones, tablets and computers
          can read it and stay in sync.
        </p>
        <div class="settings-invite-buttons">
          <button type="button" class="btn btn-primary" disabled={busy} onClick={onEnable}>
            Upload &amp; Enable Cloud Sync
          </button>
          <button type="button" class="btn btn-secondary" disabled={busy} onClick={onKeepLocal}>
            Keep Local
          </button>
        </div>
      </div>
    </section>
  );
}
