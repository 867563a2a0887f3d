// The goals screen ("Financial Goals"): a card per goal with its progress, and
// the New Goal, Add Progress and Delete dialogs. The core computes every figure,
// text and accent and decides what each dialog starts with and changes; this
// file draws them and keeps the fields while the user types.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import {
  goals,
  toBridgeError,
  type Confirmation,
  type GoalFields,
  type GoalsScreen as GoalsScreenData,
  type NewGoalDialog,
  type ProgressDialog,
} from "../../bridge";
import { PlusIcon } from "../../common/icons";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { MoneyEmpty } from "../common/MoneyEmpty";
import { useKeptAddDialog } from "../common/useKeptAddDialog";
import { useStoreView } from "../common/useStoreView";
import { useViewFigures } from "../common/useViewFigures";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { GoalCardView } from "./GoalCardView";
import { NewGoalForm, ProgressForm } from "./GoalDialogs";
import "../common/moneyCards.css";
import "./goals.css";

export const GOALS_TITLE = "Financial Goals";

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[goals] ${what}:`, toBridgeError(reason).message);
}

export function GoalsScreen(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const [progress, setProgress] = useState<ProgressDialog | null>(null);
  const [deleting, setDeleting] = useState<{ goalId: string; confirmation: Confirmation } | null>(null);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  const { figures: screen, readError } = useViewFigures<GoalsScreenData>(
    viewId,
    revision,
    (id) => goals.screen(id),
    logFailure("Could not read the goals"),
  );

  // A blank name keeps the New dialog's fields for the next open.
  const adding = useKeptAddDialog<GoalFields, NewGoalDialog>({
    ask: () => goals.newDialog(),
    send: (fields) =>
      viewId === null
        ? null
        : goals.create(viewId, fields).then((answer) => ({ created: answer.goalId !== "", fields: answer.fields })),
    onCreated: changed,
    onAskFailure: logFailure("Could not open the New Goal dialog"),
    onSendFailure: logFailure("Could not create the goal"),
  });

  const openProgress = (goalId: string) => {
    if (viewId === null) return;
    goals.progressDialog(viewId, goalId).then((dialog) => {
      if (dialog) setProgress(dialog);
    }, logFailure("Could not open the Add Progress dialog"));
  };

  const addProgress = (amount: string) => {
    const goalId = progress?.goalId;
    setProgress(null);
    if (viewId === null || !goalId) return;
    goals.addProgress(viewId, goalId, amount).then((answer) => {
      if (answer.done) changed();
    }, logFailure("Could not add the progress"));
  };

  const askDelete = (goalId: string) => {
    goals.deleteConfirmation().then(
      (confirmation) => setDeleting({ goalId, confirmation }),
      logFailure("Could not ask to delete the goal"),
    );
  };

  const confirmDelete = () => {
    if (viewId === null || !deleting) return;
    const goalId = deleting.goalId;
    setDeleting(null);
    goals.delete(viewId, goalId).then(changed, logFailure("Could not delete the goal"));
  };

  return (
    <section class="money-screen goals-screen" aria-labelledby="goals-title">
      <header class="money-header">
        <div class="view-heading">
          <h1 id="goals-title" class="money-title">
            {GOALS_TITLE}
          </h1>
          {loading && screen && <ViewRefreshing />}
        </div>
        <button type="button" class="money-add" aria-label="Add goal" title="Add goal" onClick={adding.open}>
          <PlusIcon size={20} />
        </button>
      </header>
      {error !== null ? (
        <ViewError what="Could not load the goals." message={error} />
      ) : screen ? (
        screen.empty ? (
          <MoneyEmpty empty={screen.empty} />
        ) : (
          <div class="goals-grid">
            {screen.goals.map((card) => (
              <GoalCardView
                key={card.id}
                card={card}
                onAddProgress={() => openProgress(card.id)}
                onDelete={() => askDelete(card.id)}
              />
            ))}
          </div>
        )
      ) : readError !== null ? (
        <ViewError what="Could not load the goals." message={readError} />
      ) : (
        <ViewLoading />
      )}
      {adding.shown && <NewGoalForm dialog={adding.shown} onCancel={adding.close} onCreate={adding.create} />}
      {progress && <ProgressForm dialog={progress} onCancel={() => setProgress(null)} onAdd={addProgress} />}
      {deleting && (
        <ConfirmDialog
          class="goal-dialog"
          confirmation={deleting.confirmation}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        />
      )}
    </section>
  );
}
