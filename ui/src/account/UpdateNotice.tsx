// The notice of a newer desktop release, above every screen. The core decides
// whether there is one and forgets it once dismissed; this only draws it.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { UPDATES_CHANGED_EVENT, updates, type UpdateNotice as Notice } from "../bridge";
import { useCoreState } from "../bridge/useCoreState";
import { CloseIcon } from "../common/icons";
import { openExternalLink } from "../common/openExternalLink";
import "./updateNotice.css";

// The text always puts its own "v" before the version, published with one or not.
function shownVersion(version: string): string {
  return `v${version.replace(/^v/, "")}`;
}

export function updateNoticeText(notice: Notice): string {
  const size = notice.size ? ` (${notice.size})` : "";
  return (
    `A new version of Quavel (${shownVersion(notice.version)}) is available. ` +
    `You are currently on ${shownVersion(notice.currentVersion)}.${size}`
  );
}

export function UpdateNotice(): VNode | null {
  const state = useCoreState(updates.state, UPDATES_CHANGED_EVENT, "DesktopUpdateDetector");
  // Hidden at once on "Later"; the core's answer and event follow.
  const [dismissed, setDismissed] = useState<string | null>(null);
  const notice = state?.notice ?? null;
  if (!notice || dismissed === notice.version) return null;

  const dismiss = () => {
    setDismissed(notice.version);
    updates.dismiss().catch(() => undefined);
  };

  return (
    <section class="update-notice" role="region" aria-label="Application update available">
      <div class="update-notice-head">
        <span class="update-notice-dot" aria-hidden="true" />
        <div class="update-notice-titles">
          <h2 class="update-notice-title">Update Available</h2>
          <p class="update-notice-platform">{notice.platformName}</p>
        </div>
        <button
          type="button"
          class="update-notice-close"
          title="Dismiss"
          aria-label="Dismiss update notification"
          onClick={dismiss}
        >
          <CloseIcon size={16} />
        </button>
      </div>
      <p class="update-notice-text">{updateNoticeText(notice)}</p>
      <div class="update-notice-actions">
        <button type="button" class="btn btn-primary" onClick={() => void openExternalLink(notice.downloadUrl)}>
          Download Update
        </button>
        <button type="button" class="btn btn-secondary" onClick={dismiss}>
          Later
        </button>
      </div>
    </section>
  );
}
