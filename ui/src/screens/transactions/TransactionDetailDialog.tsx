// One transaction in full: its state, amount, breakdown, series, notes and
// receipt items, with what can be done to it. Every action closes the view;
// Delete asks first, so the question outlives the view it came from.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { call, recurring, toBridgeError, transactions, type TransactionDetail } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CheckIcon, CloseIcon } from "../../common/icons";
import { PencilIcon, TrashIcon } from "../common/actionIcons";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { ViewLoading } from "../common/ViewStatus";
import { ChevronDownIcon, ClockIcon, RepeatIcon, SkipIcon } from "../recurring/recurringIcons";
import "./transactions.css";

export interface TransactionDetailDialogProps {
  viewId: string;
  transactionId: string;
  onClose(): void;
  onEdit(id: string): void;
  onChanged(): void;
}

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[transactions] ${what}:`, toBridgeError(reason).message);
}

export function TransactionDetailDialog({
  viewId,
  transactionId,
  onClose,
  onEdit,
  onChanged,
}: TransactionDetailDialogProps): VNode | null {
  const [detail, setDetail] = useState<TransactionDetail | null>(null);
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    let live = true;
    transactions.detail(viewId, transactionId).then((next) => {
      if (!live) return;
      // Gone from the view meanwhile: nothing to show.
      if (next === null) onClose();
      else setDetail(next);
    }, logFailure("Could not read the transaction"));
    return () => {
      live = false;
    };
  }, [viewId, transactionId]);

  // The view closes at once; the change is read again once the core is done.
  const closeAfter = (action: Promise<unknown>, what: string) => {
    onClose();
    action.then(onChanged, logFailure(what));
  };

  if (asking && detail) {
    return (
      <ConfirmDialog
        class="transaction-dialog"
        confirmation={detail.deleteConfirmation}
        onCancel={onClose}
        onConfirm={() =>
          closeAfter(call("store.deleteTransaction", { viewId, id: detail.id }), "Could not delete the transaction")
        }
      />
    );
  }

  return (
    <Dialog labelledBy="transaction-detail-title" onClose={onClose} class="transaction-dialog transaction-detail">
      <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
        <CloseIcon />
      </button>
      {!detail ? (
        <ViewLoading />
      ) : (
        <>
          <header class="transaction-detail-header">
            <span class={`transaction-state-mark is-${detail.state}`} aria-hidden="true">
              {detail.state === "pending" ? <ClockIcon size={20} /> : <span>{detail.state === "income" ? "+" : "−"}</span>}
            </span>
            <div class="transaction-detail-names">
              <h2 id="transaction-detail-title" class="transaction-dialog-title">
                {detail.title}
                {detail.recurring && (
                  <span class="transaction-row-recurring" title="Recurring payment" aria-label="Recurring payment">
                    <RepeatIcon size={15} />
                  </span>
                )}
              </h2>
              <p class="transaction-dialog-subtitle">{detail.subtitle}</p>
            </div>
          </header>

          {detail.pending && (
            <section class="transaction-pending-block">
              <span class="transaction-pending-title">
                <ClockIcon size={15} /> Scheduled · Pending
              </span>
              <p class="transaction-pending-note">Pending payments do not impact current cleared cash balance.</p>
              <div class="transaction-pending-actions">
                <button
                  type="button"
                  class="btn btn-primary"
                  onClick={() => closeAfter(recurring.markPaid(viewId, detail.id), "Could not mark the payment paid")}
                >
                  <CheckIcon size={16} /> Mark as Paid / Cleared
                </button>
                <button
                  type="button"
                  class="btn btn-secondary"
                  onClick={() => closeAfter(recurring.skip(viewId, detail.id), "Could not skip the payment")}
                >
                  <SkipIcon /> Skip Payment
                </button>
                {detail.pending.ruleId !== null && (
                  <CancelRecurrenceButton
                    label="Cancel Recurrence"
                    onCancel={() =>
                      closeAfter(recurring.cancel(viewId, detail.pending!.ruleId!), "Could not cancel the recurrence")
                    }
                  />
                )}
              </div>
            </section>
          )}

          <div class="transaction-amount-row">
            <span class="transaction-detail-label">Amount</span>
            <span class={`transaction-detail-amount amount is-${detail.state}`}>{detail.amountText}</span>
          </div>

          {detail.breakdown && (
            <DetailBlock title="Breakdown" class="transaction-breakdown">
              <dl class="transaction-lines">
                {detail.breakdown.map((line) => (
                  <div key={line.label} class="transaction-line">
                    <dt>{line.label}</dt>
                    <dd class="tabular">{line.value}</dd>
                  </div>
                ))}
              </dl>
            </DetailBlock>
          )}

          {detail.recurringSeries && (
            <section class="transaction-series-block">
              <RepeatIcon size={18} />
              <div class="transaction-series-text">
                <span class="transaction-series-title">Active Recurring Series</span>
                <span class="transaction-series-note">Repeats automatically according to schedule</span>
              </div>
              <CancelRecurrenceButton
                label="Cancel"
                onCancel={() =>
                  closeAfter(
                    recurring.cancel(viewId, detail.recurringSeries!.ruleId),
                    "Could not cancel the recurrence",
                  )
                }
              />
            </section>
          )}

          {detail.notes && (
            <DetailBlock title="Notes" class="transaction-notes">
              <p>{detail.notes}</p>
            </DetailBlock>
          )}

          <ReceiptItems items={detail.items} count={detail.itemCount} />

          <div class="transaction-dialog-buttons">
            <button type="button" class="btn btn-danger" onClick={() => setAsking(true)}>
              <TrashIcon /> Delete
            </button>
            <button
              type="button"
              class="btn btn-primary"
              onClick={() => {
                onClose();
                onEdit(detail.id);
              }}
            >
              <PencilIcon /> Edit
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}

function DetailBlock({ title, class: className, children }: { title: string; class: string; children: ComponentChildren }) {
  return (
    <section class={`transaction-block ${className}`}>
      <h3 class="transaction-block-title">{title}</h3>
      {children}
    </section>
  );
}

function CancelRecurrenceButton({ label, onCancel }: { label: string; onCancel(): void }): VNode {
  return (
    <button type="button" class="btn transaction-cancel-recurrence" onClick={onCancel}>
      <CloseIcon size={16} /> {label}
    </button>
  );
}

function ReceiptItems({ items, count }: { items: TransactionDetail["items"]; count: number }): VNode {
  const [open, setOpen] = useState(false);
  return (
    <section class="transaction-block transaction-items">
      <button
        type="button"
        class="transaction-items-toggle"
        aria-expanded={open}
        aria-controls="transaction-items-body"
        onClick={() => setOpen((o) => !o)}
      >
        <span class="transaction-block-title">Receipt Items</span>
        <span class="transaction-items-badge">{count}</span>
        <span class={`transaction-items-chevron${open ? " is-open" : ""}`}>
          <ChevronDownIcon size={16} />
        </span>
      </button>
      {open && (
        <div id="transaction-items-body">
          {items.length === 0 ? (
            <p class="transaction-items-empty">No receipt items recorded</p>
          ) : (
            <table class="transaction-items-table">
              <thead>
                <tr>
                  <th scope="col">Item</th>
                  <th scope="col">Qty</th>
                  <th scope="col">Total</th>
                </tr>
              </thead>
              <tbody>
                {items.map((item, index) => (
                  <tr key={index}>
                    <td>{item.name}</td>
                    <td class="tabular">{item.quantityText}</td>
                    <td class="tabular">{item.totalText}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      )}
    </section>
  );
}
