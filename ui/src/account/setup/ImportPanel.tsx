// The account's older per-table cloud data, downloaded into a new local
// ledger. The ledger is open before the counts are shown, so the panel holds
// the setup route until the user continues (or reads why it failed: a failed
// table leaves the tables before it in a ledger that is open but not stored).
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useSetupHold, type ReleaseHold } from "../../app/setupHold";
import { setup, type LegacyImportCounts } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { Spinner } from "../../common/fields";
import { CheckIcon } from "../../common/icons";
import { EncryptionNote, ProfileNameField } from "./ProfileFields";
import { PanelError } from "./PanelError";
import { useHeldFlow } from "./useHeldFlow";

export const IMPORT_FAILED_TEXT = "Import failed.";

// The counts shown, in this order; the associated titles are not listed.
export const SHOWN_COUNTS: ReadonlyArray<readonly [keyof LegacyImportCounts, string]> = [
  ["wallets", "Wallets"],
  ["categories", "Categories"],
  ["transactions", "Transactions"],
  ["budgets", "Budgets"],
  ["objectives", "Goals"],
  ["receipt_items", "Receipt items"],
];

export interface ImportPanelProps {
  userName: string;
  userEmail: string;
  onEntered(): void;
}

function ImportComplete({ counts, onContinue }: { counts: LegacyImportCounts; onContinue(): void }): VNode {
  const continueButton = useRef<HTMLButtonElement>(null);
  useEffect(() => continueButton.current?.focus(), []);
  return (
    <div class="setup-panel import-complete">
      <h2 class="panel-title">
        <CheckIcon size={20} />
        Import complete
      </h2>
      <dl class="import-counts">
        {SHOWN_COUNTS.map(([key, label]) => (
          <div key={key} class="import-count">
            <dt>{label}</dt>
            <dd class="tabular">{counts[key]}</dd>
          </div>
        ))}
      </dl>
      <button ref={continueButton} type="button" class="btn btn-primary btn-block" onClick={onContinue}>
        Continue
      </button>
    </div>
  );
}

interface ConfirmImportProps {
  importing: boolean;
  onConfirm(): void;
  onCancel(): void;
}

function ConfirmImport({ importing, onConfirm, onCancel }: ConfirmImportProps): VNode {
  return (
    <Dialog labelledBy="import-confirm-text" onClose={importing ? undefined : onCancel}>
      <p id="import-confirm-text" class="dialog-question">
        This fills a new local database with all your cloud data. Continue?
      </p>
      <div class="dialog-buttons">
        <button type="button" class="btn btn-secondary" disabled={importing} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="btn btn-primary" data-autofocus disabled={importing} onClick={onConfirm}>
          {importing && <Spinner />}
          {importing ? "Importing…" : "Yes, Import"}
        </button>
      </div>
    </Dialog>
  );
}

export function ImportPanel({ userName, userEmail, onEntered }: ImportPanelProps): VNode {
  const [name, setName] = useState(userName);
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState("");
  const [counts, setCounts] = useState<LegacyImportCounts | null>(null);
  const flow = useHeldFlow<"import">();
  const hold = useSetupHold();
  const outcomeHold = useRef<ReleaseHold | null>(null);
  const importing = flow.running === "import";
  const blank = name.trim() === "";

  // Keeps the outcome on screen even though the ledger may be open by now.
  const keepOutcomeShown = () => {
    outcomeHold.current ??= hold.acquire();
  };
  const letOutcomeGo = () => {
    outcomeHold.current?.();
    outcomeHold.current = null;
  };

  const ask = (event: Event) => {
    event.preventDefault();
    if (!blank && !importing) setConfirming(true);
  };

  const runImport = () => {
    setError("");
    letOutcomeGo();
    flow.run("import", () => setup.importLegacy(name), {
      done(answer) {
        keepOutcomeShown();
        setConfirming(false);
        setCounts(answer.counts);
      },
      failed(reason) {
        keepOutcomeShown();
        setConfirming(false);
        setError(reason.message || IMPORT_FAILED_TEXT);
      },
    });
  };

  if (counts) {
    return (
      <ImportComplete
        counts={counts}
        onContinue={() => {
          onEntered();
          letOutcomeGo();
        }}
      />
    );
  }

  return (
    <>
      <form class="setup-panel" onSubmit={ask} noValidate>
        <p class="panel-text">
          Download your data from the Quavel cloud into a new local database on this device. You're signed in as{" "}
          <strong>{userEmail || userName}</strong>
        </p>
        <PanelError message={error} />
        <ProfileNameField id="setup-import-name" value={name} onValue={setName} disabled={importing} />
        <EncryptionNote />
        <button type="submit" class="btn btn-primary btn-block" disabled={blank || importing}>
          Import My Cloud Data
        </button>
      </form>
      {confirming && (
        <ConfirmImport importing={importing} onConfirm={runImport} onCancel={() => setConfirming(false)} />
      )}
    </>
  );
}
