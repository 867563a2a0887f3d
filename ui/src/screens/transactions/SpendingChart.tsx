// The "Spending by Category" card: a ring per type the core chose to draw,
// folded away on request.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { Ring } from "../../bridge";
import { ChevronDownIcon } from "../recurring/recurringIcons";
import { CategoryRing } from "./CategoryRing";

export function SpendingChart({ rings }: { rings: { expense: Ring | null; income: Ring | null } }): VNode {
  const [open, setOpen] = useState(true);
  return (
    <section class={`spending-chart${open ? " is-open" : ""}`} aria-labelledby="spending-chart-title">
      <button type="button" class="spending-chart-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span id="spending-chart-title">Spending by Category</span>
        <ChevronDownIcon size={16} />
      </button>
      {open && (
        <div class="spending-chart-rings">
          {rings.expense && <CategoryRing ring={rings.expense} />}
          {rings.income && <CategoryRing ring={rings.income} />}
        </div>
      )}
    </section>
  );
}
