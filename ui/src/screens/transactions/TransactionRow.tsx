// One booked transaction in a list: its category's colour and mark, title,
// chips and signed amount, all as the core words them. A click, Enter or
// Space opens it.
import type { VNode } from "preact";
import type { TransactionRow as Row } from "../../bridge";
import { ClockIcon, RepeatIcon } from "../recurring/recurringIcons";
import "./transactions.css";

const BADGE_TEXT: Record<Row["badge"], string> = { pending: "Pending", expense: "Expense", income: "Income" };

export function TransactionRow({ row, onOpen }: { row: Row; onOpen(id: string): void }): VNode {
  return (
    <div
      class={`transaction-row${row.pending ? " is-pending" : ""}`}
      role="button"
      tabIndex={0}
      data-transaction-id={row.id}
      style={{ "--row-color": row.color }}
      onClick={() => onOpen(row.id)}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onOpen(row.id);
        }
      }}
    >
      <span class="transaction-row-bar" aria-hidden="true" />
      <span class="transaction-row-avatar" aria-hidden="true">
        {row.avatar.isEmoji ? row.avatar.icon : row.avatar.letter}
        <span class={`transaction-row-badge is-${row.badge}`} title={BADGE_TEXT[row.badge]} />
      </span>
      <span class="transaction-row-main">
        <span class="transaction-row-title-line">
          <span class="transaction-row-title">{row.title}</span>
          {row.recurring && (
            <span class="transaction-row-recurring" title="Recurring" aria-label="Recurring">
              <RepeatIcon size={13} />
            </span>
          )}
        </span>
        <span class="transaction-row-meta">
          {row.categoryChip !== null && <span class="transaction-chip">{row.categoryChip}</span>}
          {row.pending && (
            <span class="transaction-chip is-pending">
              <ClockIcon size={11} /> Pending
            </span>
          )}
          {row.time !== "" && <span class="transaction-row-time">{row.time}</span>}
        </span>
      </span>
      <span class={`transaction-row-amount amount is-${row.badge}`}>{row.amountText}</span>
    </div>
  );
}
