// No day to show: the core's words, and the ways to a wider period it offers.
import type { VNode } from "preact";
import type { ListEmptyState } from "../../bridge";

export function ListEmpty({ empty, onAllYears, onAllMonths }: { empty: ListEmptyState; onAllYears(): void; onAllMonths(): void }): VNode {
  return (
    <div class="list-empty" data-testid="list-empty">
      <p class="list-empty-title">{empty.title}</p>
      <p class="list-empty-line">{empty.line}</p>
      {(empty.viewAllYears !== null || empty.viewAllMonths !== null) && (
        <div class="list-empty-actions">
          {empty.viewAllYears !== null && (
            <button type="button" class="list-empty-action" onClick={onAllYears}>
              {empty.viewAllYears}
            </button>
          )}
          {empty.viewAllMonths !== null && (
            <button type="button" class="list-empty-action" onClick={onAllMonths}>
              {empty.viewAllMonths}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
