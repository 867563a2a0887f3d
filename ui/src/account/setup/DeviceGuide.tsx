// Shown on a device without the account's ledger while the account has (or
// may have) one elsewhere: the cloud way first, then the file ways, each of
// which needs the e-mailed device code.
import type { VNode } from "preact";
import { Spinner } from "../../common/fields";
import type { SetupChange, SetupState } from "./setupState";

export type GuideFlow = "quickCreate" | "checkAgain" | "importFile";

export interface DeviceGuideProps {
  state: SetupState;
  change(change: SetupChange): void;
  running: GuideFlow | null;
  onQuickCreateCloud(): void;
  onCheckAgain(): void;
}

function CloudBlock({ running, onQuickCreateCloud, onCheckAgain }: Omit<DeviceGuideProps, "state" | "change">): VNode {
  const busy = running !== null;
  return (
    <section class="guide-cloud" aria-label="Cloud Database">
      <p>
        Set up your Cloud Database on this device to start syncing your finances across all your devices with
        zero-knowledge encryption.
      </p>
      <button type="button" class="btn btn-primary btn-block" disabled={busy} onClick={onQuickCreateCloud}>
        {running === "quickCreate" && <Spinner />}
        {running === "quickCreate" ? "Creating Cloud Database & Entering App…" : "Set Up Cloud Database & Enter App"}
      </button>
      <p class="guide-hint">
        Already have data on another device? Open Quavel there, go to <strong>Settings → Storage → Connect Cloud</strong>
        , then tap check again:
      </p>
      <button type="button" class="btn btn-secondary btn-block" disabled={busy} onClick={onCheckAgain}>
        {running === "checkAgain" && <Spinner />}
        {running === "checkAgain" ? "Checking…" : "Check again for cloud database"}
      </button>
    </section>
  );
}

interface FreshStartProps {
  state: SetupState;
  change: DeviceGuideProps["change"];
  busy: boolean;
}

function FreshStart({ state, change, busy }: FreshStartProps): VNode {
  if (!state.freshStartWarning) {
    return (
      <div class="guide-links">
        <button type="button" class="link-button" onClick={() => change({ kind: "showAllOptions" })}>
          View all setup options (Open, Create, Cloud, Import)
        </button>
        <button
          type="button"
          class="link-button guide-link-muted"
          onClick={() => change({ kind: "showFreshStartWarning", shown: true })}
        >
          Starting over? Create a new empty database
        </button>
      </div>
    );
  }
  return (
    <div class="guide-warning" role="alert">
      <p>
        A new database starts empty — it brings nothing over. Your existing data stays on the other device, and switching
        on Cloud Sync here would upload this empty one instead of your real finances.
      </p>
      <div class="guide-warning-buttons">
        <button
          type="button"
          class="btn btn-secondary"
          onClick={() => change({ kind: "showFreshStartWarning", shown: false })}
        >
          Cancel
        </button>
        <button
          type="button"
          class="btn btn-danger"
          disabled={busy}
          onClick={() => change({ kind: "requestDeviceAction", action: "create" })}
        >
          Start fresh anyway
        </button>
      </div>
    </div>
  );
}

export function DeviceGuide(props: DeviceGuideProps): VNode {
  const { state, change, running } = props;
  const busy = running !== null;
  return (
    <div class="setup-card card guide">
      <header class="setup-heading">
        <h1>Database on Another Device</h1>
        <p>Your local database was not found on this device.</p>
      </header>

      <div class="guide-local">
        <strong>Local Storage Active</strong>
        <p>Offline databases stay securely on your original PC or device and do not automatically sync across devices.</p>
      </div>

      {state.status !== null && <CloudBlock {...props} />}

      <h2 class="guide-subheading">Do you have your database file?</h2>
      <div class="guide-cards">
        <button
          type="button"
          class="choice-card"
          disabled={busy}
          onClick={() => change({ kind: "showAllOptions", tab: "open" })}
        >
          <span class="choice-title">Open Existing File</span>
          <span class="choice-body">Select your database file on this device</span>
        </button>
        <button
          type="button"
          class="choice-card"
          disabled={busy}
          aria-busy={running === "importFile"}
          onClick={() => change({ kind: "requestDeviceAction", action: "import" })}
        >
          <span class="choice-title">
            Import Database
            {running === "importFile" && <Spinner />}
          </span>
          <span class="choice-body">Bring your .sqlite file to this device</span>
        </button>
      </div>

      <FreshStart state={state} change={change} busy={busy} />
    </div>
  );
}
