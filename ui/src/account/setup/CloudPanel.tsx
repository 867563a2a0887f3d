// The cloud tab of the setup screen: with a cloud copy on the server it
// connects and unlocks it at once (asking for a legacy passphrase only when
// the account key did not open it); without one it creates the account's
// cloud ledger. The core runs both flows; the panel draws how they ended.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { setup, toBridgeError, type CloudConnectOutcome, type CloudStatus } from "../../bridge";
import { PasswordField, Spinner } from "../../common/fields";
import { CheckIcon } from "../../common/icons";
import { PanelError } from "./PanelError";
import { EncryptionNote, ProfileNameField } from "./ProfileFields";
import { useHeldFlow } from "./useHeldFlow";
import "./cloudPanel.css";

export const CHECKING_CLOUD_TEXT = "Checking Quavel Cloud status…";
export const CLOUD_STATUS_FAILED_TEXT = "Could not check cloud storage status.";
export const CLOUD_UNLOCK_FAILED_TEXT = "Could not unlock cloud database.";
export const CLOUD_CREATE_FAILED_TEXT = "Could not create cloud database.";

export interface CloudPanelProps {
  userName: string;
  onEntered(): void;
}

type StatusView = { kind: "checking" } | { kind: "failed"; message: string } | { kind: "answered"; status: CloudStatus };

// " (updated Mar 4, 09:15)" in the user's locale, or nothing without a time.
export function cloudUpdatedText(lastModified: number | null): string {
  if (lastModified == null || !Number.isFinite(lastModified)) return "";
  const date = new Date(lastModified).toLocaleString(undefined, {
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
  return ` (updated ${date})`;
}

export function CloudPanel({ userName, onEntered }: CloudPanelProps): VNode {
  const [view, setView] = useState<StatusView>({ kind: "checking" });

  useEffect(() => {
    let live = true;
    setup.cloudStatus().then(
      (status) => live && setView({ kind: "answered", status }),
      (reason) => live && setView({ kind: "failed", message: toBridgeError(reason).message || CLOUD_STATUS_FAILED_TEXT }),
    );
    return () => {
      live = false;
    };
  }, []);

  if (view.kind === "checking") {
    return (
      <div class="setup-panel cloud-checking" role="status">
        <Spinner />
        <span>{CHECKING_CLOUD_TEXT}</span>
      </div>
    );
  }
  if (view.kind === "failed") {
    return (
      <div class="setup-panel">
        <PanelError message={view.message} />
      </div>
    );
  }
  return view.status.hasCloudDatabase ? (
    <CloudConnect lastModified={view.status.lastModified} onEntered={onEntered} />
  ) : (
    <CloudCreate userName={userName} onEntered={onEntered} />
  );
}

function CloudConnect({ lastModified, onEntered }: { lastModified: number | null; onEntered(): void }): VNode {
  // Shown once the account key did not open the cloud copy.
  const [passphraseShown, setPassphraseShown] = useState(false);
  const [passphrase, setPassphrase] = useState("");
  const [error, setError] = useState("");
  const flow = useHeldFlow<"connect">();
  const syncing = flow.running === "connect";

  const connect = (typed: string | null) => {
    setError("");
    flow.run("connect", () => setup.cloudConnect(typed), {
      done(outcome: CloudConnectOutcome) {
        if (outcome.kind === "opened") onEntered();
        else if (outcome.kind === "passphrase") setPassphraseShown(true);
        else setError(outcome.message || CLOUD_UNLOCK_FAILED_TEXT);
      },
      failed: (reason) => setError(reason.message || CLOUD_UNLOCK_FAILED_TEXT),
    });
  };

  // Shown with a cloud copy and no passphrase asked for yet: try the account key.
  useEffect(() => connect(null), []);

  const submit = (event: Event) => {
    event.preventDefault();
    if (syncing || (passphraseShown && passphrase === "")) return;
    connect(passphraseShown ? passphrase : null);
  };

  return (
    <form class="setup-panel" onSubmit={submit} noValidate>
      <h2 class="panel-title">
        <CheckIcon size={18} />
        Cloud Database Found
      </h2>
      <p class="panel-text" data-testid="cloud-found-text">
        Found your synced database{cloudUpdatedText(lastModified)}. Connect and sync seamlessly with this device.
      </p>
      {passphraseShown && (
        <PasswordField
          id="cloud-passphrase"
          label="Master Passphrase (Legacy File)"
          value={passphrase}
          onValue={setPassphrase}
          autoComplete="current-password"
          autoFocus
          disabled={syncing}
        />
      )}
      <PanelError message={error} />
      <button type="submit" class="btn btn-primary btn-block" disabled={syncing || (passphraseShown && passphrase === "")}>
        {syncing && <Spinner />}
        {syncing ? "Syncing…" : "Sync & Unlock Cloud Database"}
      </button>
    </form>
  );
}

function CloudCreate({ userName, onEntered }: { userName: string; onEntered(): void }): VNode {
  const [name, setName] = useState(userName);
  const [error, setError] = useState("");
  const flow = useHeldFlow<"create">();
  const creating = flow.running === "create";
  const blank = name.trim() === "";

  const create = (event: Event) => {
    event.preventDefault();
    if (creating || blank) return;
    setError("");
    flow.run("create", () => setup.createCloud(name.trim()), {
      done: onEntered,
      failed: (reason) => setError(reason.message || CLOUD_CREATE_FAILED_TEXT),
    });
  };

  return (
    <form class="setup-panel" onSubmit={create} noValidate>
      <p class="panel-text">
        Set up your new cloud database. It will be encrypted with your account key and synchronized seamlessly across
        all your devices via Cloudflare R2.
      </p>
      <PanelError message={error} />
      <ProfileNameField id="setup-cloud-name" value={name} onValue={setName} placeholder="e.g. John" disabled={creating} />
      <EncryptionNote text="Protected by zero-knowledge AES-256 cloud encryption." />
      <button type="submit" class="btn btn-primary btn-block" disabled={creating || blank}>
        {creating && <Spinner />}
        {creating ? "Creating & Syncing…" : "Create Cloud Database"}
      </button>
    </form>
  );
}
