// The transactions of one month, as rows that open the detail view. The month
// comes from the address ("?year=2025&month=11") or else the Active month;
// what each row says comes from the core.
import type { VNode } from "preact";
import { useCallback, useEffect, useState } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { useActiveMonth } from "../../app/month/activeMonth";
import { useRouter } from "../../app/router";
import { toBridgeError, transactions, type ActiveMonthState, type MonthTransactions } from "../../bridge";
import { useStoreView } from "../common/useStoreView";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { RecurringManagerDialog } from "../recurring/RecurringManagerDialog";
import { RepeatIcon } from "../recurring/recurringIcons";
import { EditTransactionDialog } from "./EditTransactionDialog";
import { TransactionDetailDialog } from "./TransactionDetailDialog";
import { TransactionRow } from "./TransactionRow";
import "./transactions.css";

export const EMPTY_MONTH_TEXT = "No transactions this month";

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[transactions] ${what}:`, toBridgeError(reason).message);
}

function wholeNumber(text: string | undefined): number | null {
  if (text === undefined || !/^\d+$/.test(text)) return null;
  return Number(text);
}

// The address's month when it names one, else the Active month's; "All
// Months" (or a state not read yet) falls back to today's month.
function shownMonth(query: Record<string, string>, active: ActiveMonthState | null): { year: number; month: number } | null {
  const year = wholeNumber(query.year);
  const month = wholeNumber(query.month);
  if (year !== null && month !== null && month >= 1 && month <= 12) return { year, month };
  if (!active) return null;
  const chosen = active.activeMonth;
  if (typeof chosen.year === "number" && typeof chosen.month === "number") return { year: chosen.year, month: chosen.month };
  const today = new Date();
  return { year: today.getFullYear(), month: today.getMonth() + 1 };
}

export function TransactionsScreen(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const { location } = useRouter();
  const active = useActiveMonth();
  const target = shownMonth(location.query, active);
  const [data, setData] = useState<MonthTransactions | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [opened, setOpened] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [managing, setManaging] = useState(false);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  useEffect(() => {
    if (viewId === null || target === null) return;
    let live = true;
    transactions.month(viewId, target.year, target.month).then(
      (next) => {
        if (!live) return;
        setData(next);
        setReadError(null);
      },
      (reason) => {
        logFailure("Could not read the month")(reason);
        if (live) setReadError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, revision, target?.year, target?.month]);

  // The manager changed the ledger through its own view: read it again here.
  const managerChanged = () => void reload().catch(logFailure("Could not read the ledger again"));

  return (
    <section class="transactions-screen" aria-labelledby="transactions-title">
      <header class="transactions-header">
        <div class="transactions-headings">
          <div class="view-heading">
            <h1 id="transactions-title" class="transactions-title">
              Transactions
            </h1>
            {loading && data && <ViewRefreshing />}
          </div>
          {data && <p class="transactions-month">{data.title}</p>}
        </div>
        <button
          type="button"
          class="transactions-manage"
          title="Manage Recurring Payments"
          aria-label="Manage Recurring Payments"
          onClick={() => setManaging(true)}
        >
          <RepeatIcon size={20} />
        </button>
      </header>
      {error !== null ? (
        <ViewError what="Could not load the transactions." message={error} />
      ) : data ? (
        data.rows.length === 0 ? (
          <p class="transactions-empty">{EMPTY_MONTH_TEXT}</p>
        ) : (
          <div class="transactions-list" role="list">
            {data.rows.map((row) => (
              <div role="listitem" key={row.id}>
                <TransactionRow row={row} onOpen={setOpened} />
              </div>
            ))}
          </div>
        )
      ) : readError !== null ? (
        <ViewError what="Could not load the transactions." message={readError} />
      ) : (
        <ViewLoading />
      )}
      {opened !== null && viewId !== null && (
        <TransactionDetailDialog
          viewId={viewId}
          transactionId={opened}
          onClose={() => setOpened(null)}
          onEdit={setEditing}
          onChanged={changed}
        />
      )}
      {editing !== null && viewId !== null && (
        <EditTransactionDialog
          viewId={viewId}
          transactionId={editing}
          onClose={() => setEditing(null)}
          onSaved={changed}
        />
      )}
      {managing && <RecurringManagerDialog onClose={() => setManaging(false)} onChanged={managerChanged} />}
    </section>
  );
}
