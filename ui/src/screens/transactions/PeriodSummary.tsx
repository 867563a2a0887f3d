// The period's totals, the type switch and the pending toggle above the days.
import type { VNode } from "preact";
import type { StatusFilter, TransactionList, TypeFilter } from "../../bridge";

const TYPES: { value: TypeFilter; label: string }[] = [
  { value: "all", label: "All" },
  { value: "expense", label: "Expense" },
  { value: "income", label: "Income" },
];

export function PeriodTotals({ list }: { list: TransactionList }): VNode {
  const cards = [
    { label: "Expense", text: list.expenseText, tone: "expense" },
    { label: "Income", text: list.incomeText, tone: "income" },
    { label: "Balance", text: list.balanceText, tone: list.balanceBelowZero ? "below-zero" : "balance" },
  ];
  return (
    <div class="period-totals">
      {cards.map((card) => (
        <div key={card.label} class={`period-total is-${card.tone}`}>
          <span class="period-total-label">{card.label}</span>
          <span class="period-total-value amount">{card.text}</span>
        </div>
      ))}
    </div>
  );
}

export interface ListSwitchesProps {
  type: TypeFilter;
  status: StatusFilter;
  pendingCount: number;
  onType(type: TypeFilter): void;
  onStatus(status: StatusFilter): void;
}

export function ListSwitches({ type, status, pendingCount, onType, onStatus }: ListSwitchesProps): VNode {
  return (
    <div class="list-switches">
      <div class="type-switch" role="group" aria-label="Transaction type">
        {TYPES.map((choice) => (
          <button
            key={choice.value}
            type="button"
            class={`type-switch-choice${type === choice.value ? " is-active" : ""}`}
            aria-pressed={type === choice.value}
            onClick={() => onType(choice.value)}
          >
            {choice.label}
          </button>
        ))}
      </div>
      {pendingCount > 0 && (
        <button
          type="button"
          class={`pending-toggle${status === "pending" ? " is-active" : ""}`}
          aria-pressed={status === "pending"}
          onClick={() => onStatus(status === "pending" ? "all" : "pending")}
        >
          Pending ({pendingCount})
        </button>
      )}
    </div>
  );
}
