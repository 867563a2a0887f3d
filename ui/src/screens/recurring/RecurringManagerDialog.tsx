// "Recurring Payments & Income": every rule of the ledger, active ones with a
// Cancel each, cancelled ones dimmed. It reads through a store view of its
// own, so what the opener shows is untouched until it reads again.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { recurring, toBridgeError, type Confirmation, type RecurringManageModel } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CloseIcon } from "../../common/icons";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { useStoreView } from "../common/useStoreView";
import { ViewError, ViewLoading } from "../common/ViewStatus";
import "./recurring.css";

type ActiveEntry = RecurringManageModel["active"][number];
type CancelledEntry = RecurringManageModel["cancelled"][number];

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[recurring] ${what}:`, toBridgeError(reason).message);
}

function cancelConfirmation(entry: ActiveEntry): Confirmation {
  return {
    title: "Cancel Recurring Schedule?",
    message: entry.confirmMessage,
    confirmLabel: "Cancel Recurrence",
    cancelLabel: "Cancel",
    destructive: true,
  };
}

export function RecurringManagerDialog({ onClose, onChanged }: { onClose(): void; onChanged?(): void }): VNode {
  const { viewId, revision, error, changed } = useStoreView();
  const [model, setModel] = useState<RecurringManageModel | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [cancelling, setCancelling] = useState<ActiveEntry | null>(null);

  useEffect(() => {
    if (viewId === null) return;
    let live = true;
    recurring.manage(viewId).then(
      (next) => {
        if (!live) return;
        setModel(next);
        setReadError(null);
      },
      (reason) => {
        logFailure("Could not read the recurring payments")(reason);
        if (live) setReadError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, revision]);

  const confirmCancel = () => {
    if (viewId === null || !cancelling) return;
    const ruleId = cancelling.id;
    setCancelling(null);
    recurring.cancel(viewId, ruleId).then(() => {
      changed();
      onChanged?.();
    }, logFailure("Could not cancel the recurrence"));
  };

  const failure = error ?? readError;
  return (
    <>
      <Dialog labelledBy="recurring-manager-title" onClose={onClose} class="recurring-manager">
        <header class="recurring-dialog-header">
          <h2 id="recurring-manager-title" class="recurring-dialog-title">
            Recurring Payments &amp; Income
          </h2>
          <p class="recurring-dialog-subline">Manage active recurring schedules &amp; upcoming queues</p>
          <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
            <CloseIcon />
          </button>
        </header>
        <div class="recurring-manager-body">
          {model ? (
            <RuleLists model={model} onCancel={setCancelling} />
          ) : failure !== null ? (
            <ViewError what="Could not load the recurring payments." message={failure} />
          ) : (
            <ViewLoading />
          )}
        </div>
        <div class="recurring-dialog-buttons">
          <button type="button" class="btn btn-primary" onClick={onClose}>
            Done
          </button>
        </div>
      </Dialog>
      {cancelling && (
        <ConfirmDialog
          class="recurring-confirm"
          confirmation={cancelConfirmation(cancelling)}
          onCancel={() => setCancelling(null)}
          onConfirm={confirmCancel}
        />
      )}
    </>
  );
}

function RuleLists({ model, onCancel }: { model: RecurringManageModel; onCancel(entry: ActiveEntry): void }): VNode {
  if (!model.hasRules) {
    return (
      <div class="recurring-empty">
        <p class="recurring-empty-text">{model.emptyText}</p>
        <p class="recurring-empty-hint">{model.emptyHint}</p>
      </div>
    );
  }
  return (
    <>
      <section class="schedule-section" aria-labelledby="recurring-active-heading">
        <h3 id="recurring-active-heading" class="schedule-section-title">
          {model.activeHeading}
        </h3>
        {model.active.length === 0 ? (
          <p class="recurring-none-active">{model.noActiveText}</p>
        ) : (
          <ul class="recurring-list">
            {model.active.map((entry) => (
              <ActiveRule key={entry.id} entry={entry} onCancel={() => onCancel(entry)} />
            ))}
          </ul>
        )}
      </section>
      {model.cancelled.length > 0 && (
        <section class="schedule-section" aria-labelledby="recurring-cancelled-heading">
          <h3 id="recurring-cancelled-heading" class="schedule-section-title">
            {model.cancelledHeading}
          </h3>
          <ul class="recurring-list">
            {model.cancelled.map((entry) => (
              <CancelledRule key={entry.id} entry={entry} />
            ))}
          </ul>
        </section>
      )}
    </>
  );
}

function ActiveRule({ entry, onCancel }: { entry: ActiveEntry; onCancel(): void }): VNode {
  return (
    <li class="recurring-entry" data-rule-id={entry.id}>
      <div class="recurring-entry-main">
        <div class="recurring-entry-top">
          <span class="recurring-entry-title">{entry.title}</span>
          <span class="recurring-entry-amount">{entry.amountText}</span>
        </div>
        <span class="recurring-entry-line">{entry.scheduleText}</span>
        <span class="recurring-entry-line">{entry.nextText}</span>
        {entry.categoryName !== null && <span class="recurring-entry-category">{entry.categoryName}</span>}
      </div>
      <button type="button" class="recurring-entry-cancel" title="Cancel recurrence" onClick={onCancel}>
        Cancel
      </button>
    </li>
  );
}

function CancelledRule({ entry }: { entry: CancelledEntry }): VNode {
  return (
    <li class="recurring-entry is-cancelled" data-rule-id={entry.id}>
      <div class="recurring-entry-main">
        <div class="recurring-entry-top">
          <span class="recurring-entry-title">{entry.title}</span>
          <span class="recurring-entry-amount">{entry.amountText}</span>
        </div>
        <span class="recurring-entry-line">Cancelled recurrence</span>
      </div>
      <span class="recurring-entry-tag">Inactive</span>
    </li>
  );
}
