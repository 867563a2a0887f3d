// A new review keeps the last one's objects where nothing changed, so the
// list's memo skips those rows; anything that changed is taken new.
import { describe, expect, it } from "vitest";
import type { StatementReview } from "../../bridge";
import { keepUnchanged } from "./reviewFigures";

const REVIEW: StatementReview = {
  fileName: "march.pdf",
  foundText: "2 found",
  incomeText: null,
  duplicatesText: null,
  allSelected: true,
  selectedText: "2 of 2 selected",
  footerText: "2 will be imported",
  importLabel: "Import 2",
  canImport: true,
  rows: [
    { key: "0-2025-03-01-10", dateText: "Mar 1, 25", typeLabel: "− Expense", amountText: "$10.00" },
    { key: "1-2025-03-02-11", dateText: "Mar 2, 25", typeLabel: "− Expense", amountText: "$11.00" },
  ],
  choices: { expense: [{ id: "g", label: "Groceries" }], income: [{ id: "s", label: "Salary" }] },
};

// The same answer as the core sends it again: equal, never the same objects.
const again = (change: (review: StatementReview) => void = () => {}): StatementReview => {
  const copy = structuredClone(REVIEW);
  change(copy);
  return copy;
};

describe("keepUnchanged", () => {
  it("takes the first answer as it is", () => {
    const first = again();
    expect(keepUnchanged(null, first)).toBe(first);
  });

  it.each([
    ["nothing changed", () => {}, [true, true], true],
    ["a row's type", (r: StatementReview) => (r.rows[1].typeLabel = "+ Income"), [true, false], true],
    ["a created category", (r: StatementReview) => r.choices.income.push({ id: "n", label: "Bonus" }), [true, true], false],
    ["a choice renamed", (r: StatementReview) => (r.choices.expense[0].label = "Food"), [true, true], false],
  ])("%s", (_case, change, rowsKept, choicesKept) => {
    const previous = again();
    const next = again(change);
    const kept = keepUnchanged(previous, next);
    expect(kept).toEqual(next);
    expect(kept.rows.map((row, i) => row === previous.rows[i])).toEqual(rowsKept);
    expect(kept.choices === previous.choices).toBe(choicesKept);
  });

  it("keeps the choices of the type that did not change", () => {
    const previous = again();
    const kept = keepUnchanged(previous, again((r) => r.choices.income.push({ id: "n", label: "Bonus" })));
    expect(kept.choices.expense).toBe(previous.choices.expense);
    expect(kept.choices.income).not.toBe(previous.choices.income);
  });
});
