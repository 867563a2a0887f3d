// The review stage: the summary with "Change file", the select-all header,
// one line per row and the import footer, every text from the core's review.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import type { EntryType, StatementRowFigures } from "../../bridge";
import { AlertIcon } from "../../common/icons";
import { NewCategoryDialog } from "./NewCategoryDialog";
import { StatementRowLine } from "./StatementRowLine";
import type { StatementImport } from "./useStatementImport";

export function StatementReviewList({ viewId, work }: { viewId: string; work: StatementImport }): VNode {
  const [newCategoryFor, setNewCategoryFor] = useState<{ key: string; type: EntryType } | null>(null);
  const openNewCategory = useCallback((key: string, type: EntryType) => setNewCategoryFor({ key, type }), []);
  const review = work.review;
  if (review === null) return <div class="statement-review-waiting" aria-busy="true" />;

  const figuresByKey = new Map<string, StatementRowFigures>(review.rows.map((row) => [row.key, row]));
  return (
    <div class="statement-review">
      <div class="statement-summary">
        <p class="statement-summary-text">
          <span class="statement-file-name">{review.fileName}</span>
          {" · "}
          <span>{review.foundText}</span>
          {review.incomeText !== null && <span class="statement-income-count">{review.incomeText}</span>}
          {review.duplicatesText !== null && (
            <span class="statement-duplicate-count">
              <span aria-hidden="true">⚠ </span>
              {review.duplicatesText}
            </span>
          )}
        </p>
        <button type="button" class="link-button" onClick={work.changeFile}>
          Change file
        </button>
      </div>

      <label class="statement-select-all">
        <input type="checkbox" class="statement-check" checked={review.allSelected} onChange={work.toggleAll} />
        <span>{review.selectedText}</span>
      </label>

      <ul class="statement-rows">
        {work.rows.map((row) => (
          <StatementRowLine
            key={row.key}
            row={row}
            figures={figuresByKey.get(row.key)}
            choices={review.choices}
            onChange={work.changeRow}
            onNewCategory={openNewCategory}
          />
        ))}
      </ul>

      {work.error !== null && (
        <p class="form-error" role="alert">
          <AlertIcon />
          <span>{work.error}</span>
        </p>
      )}
      <footer class="statement-footer">
        <span class="statement-footer-text">{review.footerText}</span>
        <button
          type="button"
          class="btn btn-primary"
          disabled={!review.canImport || work.importing}
          aria-busy={work.importing}
          onClick={work.importRows}
        >
          {work.importing && <span class="button-spinner" aria-hidden="true" />}
          {review.importLabel}
        </button>
      </footer>

      {newCategoryFor && (
        <NewCategoryDialog
          viewId={viewId}
          type={newCategoryFor.type}
          onClose={() => setNewCategoryFor(null)}
          onCreated={(categoryId) => {
            work.categoryCreated(newCategoryFor.key, categoryId);
            setNewCategoryFor(null);
          }}
        />
      )}
    </div>
  );
}
