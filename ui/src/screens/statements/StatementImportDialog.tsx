// "Import Statement": read a bank or card statement, review its rows, import
// the chosen ones. The close control, Escape and "Done" all drop everything
// the dialog held.
import type { VNode } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { Dialog } from "../../common/Dialog";
import { AlertIcon, CheckIcon, CloseIcon } from "../../common/icons";
import { StatementReviewList } from "./StatementReviewList";
import { StatementReading, StatementUpload } from "./StatementUpload";
import { useStatementImport } from "./useStatementImport";
import "./statements.css";

export function StatementImportDialog({ viewId, onClose }: { viewId: string; onClose(): void }): VNode {
  const work = useStatementImport(viewId);
  const body = useRef<HTMLDivElement>(null);

  // Each stage replaces the controls, the focused one too; the keyboard
  // (and Escape) must stay inside the dialog.
  const firstStage = useRef(true);
  useEffect(() => {
    if (firstStage.current) {
      firstStage.current = false;
      return;
    }
    const root = body.current;
    const panel = root?.closest<HTMLElement>(".dialog-panel");
    if (!root || !panel || panel.contains(document.activeElement)) return;
    (root.querySelector<HTMLElement>("[data-autofocus]") ?? panel).focus();
  }, [work.stage]);

  return (
    <Dialog labelledBy="statement-title" onClose={onClose} class={`is-sheet statement-dialog is-${work.stage}`}>
      <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
        <CloseIcon />
      </button>
      <h2 id="statement-title" class="statement-title">
        Import Statement
      </h2>
      <div ref={body} class="statement-body">
        {work.stage === "upload" && (
          <StatementUpload error={work.error} onDrop={work.readDropped} onChoose={work.chooseFile} />
        )}
        {work.stage === "reading" && <StatementReading fileName={work.fileName} />}
        {work.stage === "review" && <StatementReviewList viewId={viewId} work={work} />}
        {work.stage === "done" && work.outcome && (
          <div class="statement-done" role="status">
            <span class="statement-done-mark">
              <CheckIcon size={28} />
            </span>
            <p class="statement-done-heading">{work.outcome.heading}</p>
            <p class="statement-done-text">They now appear in your transaction list</p>
            {work.outcome.problem !== null && (
              <p class="form-error" role="alert">
                <AlertIcon />
                <span>{work.outcome.problem}</span>
              </p>
            )}
            <button type="button" class="btn btn-primary btn-block" data-autofocus onClick={onClose}>
              Done
            </button>
          </div>
        )}
      </div>
    </Dialog>
  );
}
