// "New Category" from a review row: the core checks the name and makes the
// category at once; the page keeps the typed fields, asks which parents the
// chosen type offers, and hands the new id back to the row.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { statements, toBridgeError, type EntryType, type ParentChoices } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { AlertIcon, CloseIcon } from "../../common/icons";
import { TypeSwitch } from "../categories/CategoryDialog";
import "../common/moneyCards.css";
import "./statements.css";

export interface NewCategoryDialogProps {
  viewId: string;
  type: EntryType;
  onCreated(categoryId: string): void;
  onClose(): void;
}

export function NewCategoryDialog({ viewId, type: startType, onCreated, onClose }: NewCategoryDialogProps): VNode {
  const [type, setType] = useState(startType);
  const [name, setName] = useState("");
  const [parentId, setParentId] = useState("");
  const [parents, setParents] = useState<ParentChoices | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    setParents(null);
    statements.parentChoices(viewId, type).then(
      (answer) => live && setParents(answer),
      (reason) => console.error("[statements] Could not read the parent choices:", toBridgeError(reason).message),
    );
    return () => {
      live = false;
    };
  }, [viewId, type]);

  const save = () => {
    if (saving) return;
    setSaving(true);
    statements
      .addCategory(viewId, name, type, parentId)
      .then(
        (answer) => {
          if (answer.categoryId !== null) onCreated(answer.categoryId);
          else setProblem(answer.problem);
        },
        (reason) => setProblem(toBridgeError(reason).message),
      )
      .finally(() => setSaving(false));
  };

  return (
    <Dialog labelledBy="new-category-title" onClose={onClose} class="is-sheet new-category-dialog">
      <form
        class="new-category-form"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
          <CloseIcon />
        </button>
        <h2 id="new-category-title" class="statement-title">
          New Category
        </h2>
        <TypeSwitch
          value={type}
          onChange={(next) => {
            setType(next);
            setParentId("");
          }}
        />
        <div class="field">
          <label class="field-label" for="new-category-name">
            Category name *
          </label>
          <input
            id="new-category-name"
            class="field-input"
            type="text"
            placeholder="e.g. Utilities"
            value={name}
            data-autofocus
            aria-invalid={problem !== null}
            onInput={(event) => {
              setName(event.currentTarget.value);
              setProblem(null);
            }}
          />
        </div>
        <div class="field">
          <label class="field-label" for="new-category-parent">
            Subcategory of <span class="new-category-optional">(optional)</span>
          </label>
          {parents?.note ? (
            <p class="new-category-note">{parents.note}</p>
          ) : (
            <select
              id="new-category-parent"
              class="field-input money-select"
              value={parentId}
              onChange={(event) => setParentId(event.currentTarget.value)}
            >
              <option value="">— None (top-level) —</option>
              {parents?.parents.map((parent) => (
                <option key={parent.id} value={parent.id}>
                  {parent.label}
                </option>
              ))}
            </select>
          )}
        </div>
        {problem !== null && (
          <p class="form-error" role="alert">
            <AlertIcon />
            <span>{problem}</span>
          </p>
        )}
        <div class="statement-dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={saving} aria-busy={saving}>
            {saving && <span class="button-spinner" aria-hidden="true" />}
            Save
          </button>
        </div>
      </form>
    </Dialog>
  );
}
