// The budgets screen: for the active month, how much of each budget's limit
// has been spent, and the New, Edit and Delete dialogs. The core computes every
// figure and text and decides what each dialog starts with and changes; this
// file draws them, follows the active month and keeps the fields while the
// user types.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import { PULL_EXCLUDED_ATTRIBUTE } from "../../app/layout/pullToRefresh";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { MonthStrip } from "../../app/month/MonthStrip";
import {
  budgets,
  month,
  toBridgeError,
  type BudgetDialog,
  type BudgetFields,
  type BudgetsScreen as BudgetsScreenData,
  type Confirmation,
} from "../../bridge";
import { PlusIcon } from "../../common/icons";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { MoneyEmpty } from "../common/MoneyEmpty";
import type { SwipeMove } from "../common/monthSwipe";
import { useActiveMonth } from "../common/useActiveMonth";
import { useMonthSwipe } from "../common/useMonthSwipe";
import { useKeptAddDialog } from "../common/useKeptAddDialog";
import { useStoreView } from "../common/useStoreView";
import { useViewFigures } from "../common/useViewFigures";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { BudgetCardView } from "./BudgetCardView";
import { BudgetForm } from "./BudgetForm";
import { TrendingDownIcon } from "./budgetIcons";
import "../common/moneyCards.css";
import "./budgets.css";

// A budget's month ends at December and starts at "All Months": the swipe
// does not go on into the neighbouring year.
const STAYS_IN_YEAR = { wrapsYears: false };

// The list takes sideways drags for the month, so a pull there is no reload.
const PULL_EXCLUDED = { [PULL_EXCLUDED_ATTRIBUTE]: "" };

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[budgets] ${what}:`, toBridgeError(reason).message);
}

export function BudgetsScreen(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const activeMonth = useActiveMonth();
  const active = activeMonth.state;
  const [editing, setEditing] = useState<{ dialog: BudgetDialog; iconIsEmoji: boolean } | null>(null);
  const [deleting, setDeleting] = useState<{ budgetId: string; confirmation: Confirmation } | null>(null);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  const year = active?.selectedYear;
  const monthIndex = active?.activeIdx;
  const { figures: screen, readError } = useViewFigures<BudgetsScreenData>(
    viewId,
    revision,
    (id) => (year === undefined || monthIndex === undefined ? null : budgets.screen(id, year, monthIndex)),
    logFailure("Could not read the budgets"),
    [year, monthIndex],
  );

  const goToMonth = (index: number) => activeMonth.move(() => month.goToMonth(index));
  const swipe = useMonthSwipe(active, STAYS_IN_YEAR, (move: SwipeMove) => {
    if (move.to === "month") goToMonth(move.index);
  });

  // A blank name keeps the New dialog's fields for the next open.
  const adding = useKeptAddDialog<BudgetFields, BudgetDialog>({
    ask: () => (viewId === null ? null : budgets.newDialog(viewId)),
    send: (fields) =>
      viewId === null
        ? null
        : budgets.create(viewId, fields).then((answer) => ({ created: answer.budgetId !== "", fields: answer.fields })),
    onCreated: changed,
    onAskFailure: logFailure("Could not open the New dialog"),
    onSendFailure: logFailure("Could not create the budget"),
  });

  const openEdit = (budgetId: string, iconIsEmoji: boolean) => {
    if (viewId === null) return;
    budgets.editDialog(viewId, budgetId).then((dialog) => {
      if (dialog) setEditing({ dialog, iconIsEmoji });
    }, logFailure("Could not open the Edit dialog"));
  };

  const save = (fields: BudgetFields) => {
    const budgetId = editing?.dialog.budgetId;
    setEditing(null);
    if (viewId === null || !budgetId) return;
    budgets.save(viewId, budgetId, fields).then((answer) => {
      if (answer.done) changed();
    }, logFailure("Could not save the budget"));
  };

  const askDelete = (budgetId: string) => {
    budgets.deleteConfirmation().then(
      (confirmation) => setDeleting({ budgetId, confirmation }),
      logFailure("Could not ask to delete the budget"),
    );
  };

  const confirmDelete = () => {
    if (viewId === null || !deleting) return;
    const budgetId = deleting.budgetId;
    setDeleting(null);
    budgets.delete(viewId, budgetId).then(changed, logFailure("Could not delete the budget"));
  };

  return (
    <section class="money-screen budgets-screen" aria-labelledby="budgets-title">
      <header class="money-header">
        <div class="view-heading">
          <h1 id="budgets-title" class="money-title">
            {screen?.heading ?? "Budgets"}
          </h1>
          {loading && screen && <ViewRefreshing />}
        </div>
        <button type="button" class="money-add" aria-label="Add budget" title="Add budget" onClick={adding.open}>
          <PlusIcon size={20} />
        </button>
      </header>
      {active && (
        <MonthStrip months={active.MONTHS} activeIdx={active.activeIdx} dragX={swipe.dragX} onSelect={goToMonth} />
      )}
      {error !== null ? (
        <ViewError what="Could not load the budgets." message={error} />
      ) : screen ? (
        <>
          <p class="budgets-caption">
            <TrendingDownIcon size={16} />
            <span>{screen.caption}</span>
          </p>
          <div
            class={`budgets-list${swipe.dragX !== 0 ? " is-swiping" : ""}`}
            style={{ transform: swipe.dragX !== 0 ? `translateX(${swipe.dragX}px)` : undefined }}
            {...PULL_EXCLUDED}
            {...swipe.handlers}
          >
            {screen.empty ? (
              <MoneyEmpty empty={screen.empty} />
            ) : (
              screen.budgets.map((card) => (
                <BudgetCardView
                  key={card.id}
                  card={card}
                  onEdit={() => openEdit(card.id, card.iconIsEmoji)}
                  onDelete={() => askDelete(card.id)}
                />
              ))
            )}
          </div>
        </>
      ) : readError !== null || activeMonth.error !== null ? (
        <ViewError what="Could not load the budgets." message={readError ?? activeMonth.error ?? ""} />
      ) : (
        <ViewLoading />
      )}
      {adding.shown && <BudgetForm dialog={adding.shown} onCancel={adding.close} onConfirm={adding.create} />}
      {editing && (
        <BudgetForm
          dialog={editing.dialog}
          iconIsEmoji={editing.iconIsEmoji}
          onCancel={() => setEditing(null)}
          onConfirm={save}
        />
      )}
      {deleting && (
        <ConfirmDialog
          class="budget-dialog"
          confirmation={deleting.confirmation}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        />
      )}
    </section>
  );
}
