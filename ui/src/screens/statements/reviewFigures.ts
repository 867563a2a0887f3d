// A review may hold hundreds of rows and is asked again on every change, so a
// new answer keeps the objects of the last one wherever nothing changed: the
// rows that did not change are then skipped by the list's memo.
import type { CategoryChoice, StatementReview, StatementRowFigures } from "../../bridge";

const sameFigures = (a: StatementRowFigures, b: StatementRowFigures) =>
  a.dateText === b.dateText && a.typeLabel === b.typeLabel && a.amountText === b.amountText;

const sameChoices = (a: CategoryChoice[], b: CategoryChoice[]) =>
  a.length === b.length && a.every((choice, i) => choice.id === b[i].id && choice.label === b[i].label);

export function keepUnchanged(previous: StatementReview | null, next: StatementReview): StatementReview {
  if (previous === null) return next;
  const before = new Map(previous.rows.map((row) => [row.key, row]));
  const expense = sameChoices(previous.choices.expense, next.choices.expense)
    ? previous.choices.expense
    : next.choices.expense;
  const income = sameChoices(previous.choices.income, next.choices.income) ? previous.choices.income : next.choices.income;
  const choicesKept = expense === previous.choices.expense && income === previous.choices.income;
  return {
    ...next,
    rows: next.rows.map((row) => {
      const old = before.get(row.key);
      return old && sameFigures(old, row) ? old : row;
    }),
    choices: choicesKept ? previous.choices : { expense, income },
  };
}
