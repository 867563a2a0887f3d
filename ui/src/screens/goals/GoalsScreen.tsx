// The goals screen ("Financial Goals"): a card per goal with its progress, and
// the New Goal, Add Progress and Delete dialogs. The core computes every figure,
// text and accent and decides what each dialog starts with and changes; this
// file draws them and keeps the fields while the user types.
import type { VNode } from "preact";
import { useCallback, useEffect, useState } from "preact/hooks";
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
import { useStoreView } from "../common/useStoreView";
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
  const [screen, setScreen] = useState<GoalsScreenData | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  // The New dialog's fields outlive its closing: a blank name keeps them.
  const [adding, setAdding] = useState<NewGoalDialog | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [progress, setProgress] = useState<ProgressDialog | null>(null);
  const [deleting, setDeleting] = useState<{ goalId: string; confirmation: Confirmation } | null>(null);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  useEffect(() => {
    if (viewId === null) return;
    let live = true;
    goals.screen(viewId).then(
      (next) => {
        if (!live) return;
        setScreen(next);
        setReadError(null);
      },
      (reason) => {
        logFailure("Could not read the goals")(reason);
        if (live) setReadError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, revision]);

  const openAdd = () => {
    if (adding) {
      setAddOpen(true);
      return;
    }
    goals.newDialog().then((dialog) => {
      setAdding(dialog);
      setAddOpen(true);
    }, logFailure("Could not open the New Goal dialog"));
  };

  const create = (fields: GoalFields) => {
    setAddOpen(false);
    if (viewId === null || !adding) return;
    setAdding({ ...adding, fields });
    goals.create(viewId, fields).then((answer) => {
      setAdding((current) => (current ? { ...current, fields: answer.fields } : current));
      if (answer.goalId !== "") changed();
    }, logFailure("Could not create the goal"));
  };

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
        <button type="button" class="money-add" aria-label="Add goal" title="Add goal" onClick={openAdd}>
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
      {addOpen && adding && <NewGoalForm dialog={adding} onCancel={() => setAddOpen(false)} onCreate={create} />}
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
