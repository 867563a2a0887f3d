// One review row: whether it is imported, its figures from the core, and the
// three things the user may change (type, description, category). Drawn again
// only when its own row, figures or category choices changed.
import type { VNode } from "preact";
import { memo } from "preact/compat";
import type { CategoryChoice, EntryType, StatementReview, StatementRow, StatementRowFigures } from "../../bridge";
import type { RowChange } from "./useStatementImport";
import "../common/moneyCards.css";

const NEW_CATEGORY = "+new";

export interface StatementRowLineProps {
  row: StatementRow;
  figures: StatementRowFigures | undefined;
  choices: StatementReview["choices"];
  onChange(key: string, change: RowChange): void;
  onNewCategory(key: string, type: EntryType): void;
}

// The row's type's choices. A category kept from before a type switch is
// still the row's category, so it stays offered rather than the list showing
// another one as chosen.
function choicesFor(row: StatementRow, choices: StatementReview["choices"]): CategoryChoice[] {
  const own = choices[row.type];
  if (row.categoryId === "" || own.some((choice) => choice.id === row.categoryId)) return own;
  const kept = choices[row.type === "expense" ? "income" : "expense"].find((choice) => choice.id === row.categoryId);
  return kept ? [kept, ...own] : own;
}

function StatementRowLineView({ row, figures, choices, onChange, onNewCategory }: StatementRowLineProps): VNode {
  const { key } = row;
  const problemId = `statement-row-problem-${key}`;
  return (
    <li class={`statement-row${row.selected ? "" : " is-unselected"}`}>
      <div class="statement-row-head">
        <input
          type="checkbox"
          class="statement-check"
          checked={row.selected}
          disabled={row.dateProblem !== null}
          aria-label={row.description}
          aria-describedby={row.dateProblem !== null ? problemId : undefined}
          onChange={(event) => onChange(key, { selected: event.currentTarget.checked })}
        />
        {row.duplicate && (
          <span class="statement-duplicate" aria-hidden="true">
            ⚠
          </span>
        )}
        <span class="statement-date">{figures?.dateText}</span>
        <button
          type="button"
          class={`statement-type is-${row.type}`}
          title="Tap to toggle"
          onClick={() => onChange(key, { type: row.type === "expense" ? "income" : "expense" })}
        >
          {figures?.typeLabel}
        </button>
        <span class={`statement-amount is-${row.type}`}>{figures?.amountText}</span>
      </div>
      {row.dateProblem !== null && (
        <p id={problemId} class="statement-row-problem">
          {row.dateProblem}
        </p>
      )}
      <div class="statement-row-fields">
        <input
          type="text"
          class="field-input statement-description"
          placeholder="Merchant / description"
          aria-label="Merchant / description"
          value={row.description}
          onInput={(event) => onChange(key, { description: event.currentTarget.value })}
        />
        <select
          class="field-input money-select statement-category"
          aria-label="Category"
          value={row.categoryId}
          onChange={(event) => {
            const picked = event.currentTarget.value;
            if (picked === NEW_CATEGORY) {
              // The choice stays as it was until a category is made.
              event.currentTarget.value = row.categoryId;
              onNewCategory(key, row.type);
            } else onChange(key, { categoryId: picked });
          }}
        >
          {row.categoryId === "" && <option value="">— category —</option>}
          {choicesFor(row, choices).map((choice) => (
            <option key={choice.id} value={choice.id}>
              {choice.label}
            </option>
          ))}
          <option value={NEW_CATEGORY}>＋ New category…</option>
        </select>
      </div>
    </li>
  );
}

export const StatementRowLine = memo(StatementRowLineView);
