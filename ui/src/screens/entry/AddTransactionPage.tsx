// The add-transaction page: first the choice of how to add, then the entry
// form. The form lives only while the page is in form mode; going back to the
// choice drops it, after asking when something typed would be lost. A scanned
// receipt arrives as a filled form; a statement is imported in its own dialog.
import type { VNode } from "preact";
import { useCallback, useRef, useState } from "preact/hooks";
import { useRouter } from "../../app/router";
import { entry, toBridgeError, type Confirmation, type EntryForm, type NewEntry } from "../../bridge";
import { useWindowDrop } from "../../common/fileDrop";
import { ArrowLeftIcon } from "../../common/icons";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { useStoreView } from "../common/useStoreView";
import { ViewError } from "../common/ViewStatus";
import { ReceiptScanDialogs } from "../receipts/ReceiptScanDialogs";
import { useReceiptScan } from "../receipts/useReceiptScan";
import { StatementImportDialog } from "../statements/StatementImportDialog";
import { AddMethodChooser } from "./AddMethodChooser";
import { TransactionForm, type FormUpdate } from "./TransactionForm";
import { useEntryFigures } from "./useEntryFigures";
import "./entry.css";

const logFailure = (what: string) => (reason: unknown) =>
  console.error(`[entry] ${what}:`, toBridgeError(reason).message);

export function AddTransactionPage(): VNode {
  const { viewId, error } = useStoreView();
  const { navigate, back } = useRouter();
  // The form and what came with it; none while the page shows the choice.
  const [started, setStarted] = useState<Omit<NewEntry, "form"> | null>(null);
  const [form, setForm] = useState<EntryForm | null>(null);
  const [discarding, setDiscarding] = useState<Confirmation | null>(null);
  const [importing, setImporting] = useState(false);
  const figures = useEntryFigures(form);
  const opening = useRef(false);

  const update = useCallback<FormUpdate>((change) => setForm((f) => (f ? change(f) : f)), []);

  const startForm = ({ form: fresh, ...rest }: NewEntry) => {
    setStarted(rest);
    setForm(fresh);
  };

  const scan = useReceiptScan(viewId, startForm);
  // A photo dropped while the choice shows and nothing covers it is scanned.
  const choosing = viewId !== null && form === null;
  const covered = scan.dialog !== null || scan.errorDetail !== null || importing || discarding !== null;
  useWindowDrop(choosing && !covered && !scan.scanning, (file) => scan.scanBlob(file, file.name));

  const reset = () => {
    setForm(null);
    setStarted(null);
    setDiscarding(null);
  };

  const enterManually = () => {
    if (viewId === null || opening.current) return;
    opening.current = true;
    entry
      .newForm(viewId)
      .then(startForm, logFailure("Could not start a form"))
      .finally(() => {
        opening.current = false;
      });
  };

  const goBack = () => {
    if (form === null) {
      // Opened straight onto this page there is nowhere to go back to.
      if (window.history.length > 1) back();
      else navigate("/");
      return;
    }
    // Asked of the form as it is now: the drawn figures may not have caught up
    // with the last key.
    entry
      .figures(form)
      .then((now) => {
        if (!now.hasUnsavedData) {
          reset();
          return;
        }
        return entry.discardConfirmation().then(setDiscarding);
      })
      .catch(logFailure("Could not leave the form"));
  };

  return (
    <section class="entry-page" aria-labelledby="entry-title">
      <header class="entry-header">
        <button type="button" class="entry-back" aria-label="Back" title="Back" onClick={goBack}>
          <ArrowLeftIcon size={20} />
        </button>
        <h1 id="entry-title" class="entry-title">
          Add Transaction
        </h1>
      </header>
      {error !== null ? (
        <ViewError what="Could not open the ledger." message={error} />
      ) : form && started && viewId !== null ? (
        <TransactionForm viewId={viewId} started={started} form={form} figures={figures} update={update} />
      ) : (
        <AddMethodChooser
          disabled={viewId === null}
          scanning={scan.scanning}
          onScan={() => scan.openDialog("choice")}
          onCamera={() => scan.choosePhoto("camera")}
          onUpload={() => scan.choosePhoto("upload")}
          onImport={() => setImporting(true)}
          onManual={enterManually}
        />
      )}
      <ReceiptScanDialogs scan={scan} />
      {importing && viewId !== null && <StatementImportDialog viewId={viewId} onClose={() => setImporting(false)} />}
      {discarding && (
        <ConfirmDialog
          class="entry-dialog"
          confirmation={discarding}
          onCancel={() => setDiscarding(null)}
          onConfirm={reset}
        />
      )}
    </section>
  );
}
