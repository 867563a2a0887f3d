// Shown instead of the suggestions while the ledger has too few transactions
// for the coach: what is missing, and the way to the add-transaction screen.
// Every text, badge and the bar's fill come from the core's figures.
import type { VNode } from "preact";
import { useRouter } from "../app/router";
import type { CoachFigures, CoachPrerequisite } from "../bridge";
import { CheckIcon, PlusIcon } from "../common/icons";
import { ADD_ROUTE } from "../app/layout/navigation";

function Prerequisite({
  name,
  title,
  note,
  item,
  progress,
}: {
  name: string;
  title: string;
  note: string;
  item: CoachPrerequisite;
  progress?: number;
}): VNode {
  return (
    <li class={`coach-prerequisite${item.met ? " is-met" : ""}`} data-prerequisite={name}>
      <span class="coach-prerequisite-mark" aria-label={item.met ? "Done" : "Not yet"} role="img">
        {item.met && <CheckIcon size={14} />}
      </span>
      <div class="coach-prerequisite-body">
        <div class="coach-prerequisite-head">
          <span class="coach-prerequisite-title">{title}</span>
          <span class="coach-badge">{item.badge}</span>
        </div>
        {progress !== undefined && (
          <div class="coach-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
            <span style={{ width: `${progress}%` }} />
          </div>
        )}
        <p class="coach-prerequisite-note">{note}</p>
      </div>
    </li>
  );
}

export function MinimumDataCard({ figures }: { figures: CoachFigures }): VNode {
  const { navigate } = useRouter();
  const { card, minimum } = figures;
  return (
    <section class="coach-card" data-testid="coach-minimum-card" aria-labelledby="coach-card-title">
      <h3 id="coach-card-title" class="coach-card-title">
        {card.title}
      </h3>
      <p class="coach-card-text">{card.text}</p>
      <h4 class="coach-card-heading">Prerequisites for AI Analysis</h4>
      <ul class="coach-prerequisites">
        <Prerequisite
          name="transactions"
          title={`Record at least ${minimum} transactions`}
          note="Provides income and spending patterns so the coach can calculate totals, averages, and cash flow."
          item={card.transactions}
          progress={card.progress}
        />
        <Prerequisite
          name="categories"
          title="Categorize your expenses"
          note="Group spending (Groceries, Bills, Dining) so the coach can highlight where to cut costs."
          item={card.categories}
        />
        <Prerequisite
          name="budgets"
          title="Set category budgets (optional)"
          note="Set spending limits so the coach can detect when you are on pace to overspend."
          item={card.budgets}
        />
      </ul>
      <div class="coach-card-actions">
        <button type="button" class="btn btn-primary" onClick={() => navigate(ADD_ROUTE)}>
          <PlusIcon size={16} />
          Add a transaction
        </button>
        <button type="button" class="btn btn-secondary" onClick={() => navigate(ADD_ROUTE)}>
          Scan or Import
        </button>
      </div>
    </section>
  );
}
