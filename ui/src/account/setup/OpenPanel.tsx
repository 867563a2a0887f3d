// Opening a ledger file that already exists: the saved place is tried on
// show; the core answers how each attempt ended and the panel shows the view
// that follows from it (the file picker, reconnecting the saved file, or the
// passphrase of an older file).
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { setup, type OpenOutcome } from "../../bridge";
import { PasswordField, Spinner } from "../../common/fields";
import { PanelError } from "./PanelError";
import { useHeldFlow } from "./useHeldFlow";

export const OPEN_FAILED_TEXT = "Could not open the database file.";

type OpenView = { kind: "default" } | { kind: "reconnect"; name: string } | { kind: "passphrase" };
type OpenFlow = "open" | "reconnect" | "unlock";

export interface OpenPanelProps {
  hasSavedLocation: boolean;
  onOpened(): void;
  onCreateInstead(): void;
}

function CreateInsteadLink({ onClick, children }: { onClick(): void; children: string }): VNode {
  return (
    <button type="button" class="link-button" onClick={onClick}>
      {children}
    </button>
  );
}

export function OpenPanel({ hasSavedLocation, onOpened, onCreateInstead }: OpenPanelProps): VNode {
  const [view, setView] = useState<OpenView>({ kind: "default" });
  const [error, setError] = useState("");
  const [passphrase, setPassphrase] = useState("");
  const flow = useHeldFlow<OpenFlow>();
  const busy = flow.running !== null;

  const attempt = (kind: OpenFlow, work: () => Promise<OpenOutcome>) => {
    setError("");
    flow.run(kind, work, {
      done(outcome) {
        switch (outcome.kind) {
          case "opened":
            onOpened();
            return;
          case "reconnect":
            setView({ kind: "reconnect", name: outcome.name });
            return;
          case "passphrase":
            setPassphrase("");
            setView({ kind: "passphrase" });
            return;
          case "error":
            setError(outcome.message || OPEN_FAILED_TEXT);
            return;
        }
      },
      failed(reason) {
        setError(reason.message || OPEN_FAILED_TEXT);
      },
    });
  };

  const openFile = () => attempt("open", setup.openFile);

  useEffect(() => {
    if (hasSavedLocation) attempt("open", setup.openSaved);
  }, []);

  if (view.kind === "passphrase") {
    const unlock = (event: Event) => {
      event.preventDefault();
      if (busy || passphrase === "") return;
      attempt("unlock", () => setup.unlockWithPassphrase(passphrase));
    };
    return (
      <form class="setup-panel" onSubmit={unlock}>
        <p class="panel-text">This file is not sealed with your account key — enter the passphrase it was created with.</p>
        <PanelError message={error} />
        <PasswordField
          id="setup-passphrase"
          label="Passphrase"
          value={passphrase}
          onValue={setPassphrase}
          placeholder="••••••••"
          autoComplete="off"
          autoFocus
          disabled={busy}
        />
        <button type="submit" class="btn btn-primary btn-block" disabled={busy || passphrase === ""}>
          {flow.running === "unlock" && <Spinner />}
          {flow.running === "unlock" ? "Unlocking…" : "Unlock Database"}
        </button>
        <button
          type="button"
          class="btn btn-secondary btn-block"
          disabled={busy}
          onClick={() => {
            setError("");
            setPassphrase("");
            setView({ kind: "default" });
          }}
        >
          Pick a different file
        </button>
        <p class="panel-aside">
          Belongs to a different Quavel account? Only that account can open it —{" "}
          <CreateInsteadLink onClick={onCreateInstead}>create a new database</CreateInsteadLink> instead.
        </p>
      </form>
    );
  }

  if (view.kind === "reconnect") {
    return (
      <div class="setup-panel">
        <p class="panel-text">
          Your database is still set up on this device. Browsers ask for permission again after a refresh — reopen{" "}
          <strong>{view.name}</strong> to continue where you left off.
        </p>
        <PanelError message={error} />
        <button
          type="button"
          class="btn btn-primary btn-block"
          disabled={busy}
          onClick={() => attempt("reconnect", setup.reconnectSaved)}
        >
          {flow.running === "reconnect" && <Spinner />}
          {flow.running === "reconnect" ? "Reconnecting…" : "Reconnect Database"}
        </button>
        <button type="button" class="btn btn-secondary btn-block" disabled={busy} onClick={openFile}>
          {flow.running === "open" && <Spinner />}
          Pick the file myself
        </button>
      </div>
    );
  }

  return (
    <div class="setup-panel">
      <p class="panel-text">
        Reconnect a <strong>quavel.sqlite</strong> file you already have — a backup, a copy from another device, or one in
        your Google Drive / OneDrive / Dropbox folder. It stays on this device; only you can read it.
      </p>
      <PanelError message={error} />
      <button type="button" class="btn btn-primary btn-block" disabled={busy} onClick={openFile}>
        {flow.running === "open" && <Spinner />}
        {flow.running === "open" ? "Opening…" : "Open Database File"}
      </button>
      <p class="panel-aside">
        Nothing to open yet? <CreateInsteadLink onClick={onCreateInstead}>Create a new database</CreateInsteadLink>
      </p>
    </div>
  );
}
