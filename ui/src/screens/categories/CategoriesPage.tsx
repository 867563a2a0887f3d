// The categories page: one section per type, a card per main category with
// its subcategories folded away, and the dialogs that add, change and remove
// them. Every count, text and rule comes from the core with the page.
import type { VNode } from "preact";
import { useCallback, useEffect, useState } from "preact/hooks";
import {
  categories,
  toBridgeError,
  type CategoriesPage as PageModel,
  type CategoryCard,
  type CategoryDialog as DialogModel,
  type CategoryFields,
  type CategoryLine,
  type Confirmation,
  type EntryType,
} from "../../bridge";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { ChevronRightIcon, PlusIcon } from "../../common/icons";
import { PencilIcon, TrashIcon } from "../common/actionIcons";
import { useStoreView } from "../common/useStoreView";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { CategoryDialog } from "./CategoryDialog";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { IconBubble } from "./IconBubble";
import "./categories.css";

const logFailure = (what: string) => (reason: unknown) =>
  console.error(`[categories] ${what}:`, toBridgeError(reason).message);

interface Deleting {
  categoryId: string;
  confirmation: Confirmation;
}

function LineActions({
  line,
  onEdit,
  onDelete,
}: {
  line: CategoryLine;
  onEdit(id: string): void;
  onDelete(id: string): void;
}): VNode {
  return (
    <>
      <button type="button" class="category-action" aria-label={`Edit ${line.name}`} title="Edit" onClick={() => onEdit(line.id)}>
        <PencilIcon />
      </button>
      <button
        type="button"
        class="category-action is-danger"
        aria-label={`Delete ${line.name}`}
        title="Delete"
        onClick={() => onDelete(line.id)}
      >
        <TrashIcon />
      </button>
    </>
  );
}

function Card({
  card,
  expanded,
  onToggle,
  onAddSubcategory,
  onEdit,
  onDelete,
}: {
  card: CategoryCard;
  expanded: boolean;
  onToggle(): void;
  onAddSubcategory(parentId: string): void;
  onEdit(id: string): void;
  onDelete(id: string): void;
}): VNode {
  const c = card.category;
  return (
    <li class="category-card" data-testid="category-card" data-category-id={c.id}>
      <div class="category-card-head">
        <IconBubble icon={c.icon} iconIsEmoji={c.iconIsEmoji} color={c.color} fallback={c.initial} />
        <div class="category-card-text">
          <div class="category-name">{c.name}</div>
          <div class="category-summary">{card.summary}</div>
        </div>
        <div class="category-actions">
          <button
            type="button"
            class="category-action"
            aria-label="Add subcategory"
            title="Add subcategory"
            onClick={() => onAddSubcategory(c.id)}
          >
            <PlusIcon />
          </button>
          <LineActions line={c} onEdit={onEdit} onDelete={onDelete} />
          {card.subcategoryCount > 0 && (
            <button
              type="button"
              class={`category-action category-expand${expanded ? " is-expanded" : ""}`}
              aria-expanded={expanded}
              aria-label={expanded ? "Hide subcategories" : "Show subcategories"}
              onClick={onToggle}
            >
              <ChevronRightIcon />
            </button>
          )}
        </div>
      </div>
      {expanded && (
        <ul class="category-subcategories">
          {card.subcategories.map((sub) => (
            <li key={sub.id} class="category-subcategory" data-testid="subcategory" data-category-id={sub.id}>
              <span class="category-dot" style={{ background: sub.color }} aria-hidden="true" />
              <IconBubble icon={sub.icon} iconIsEmoji={sub.iconIsEmoji} color={sub.color} fallback={sub.initial} size="small" />
              <div class="category-card-text">
                <div class="category-name">{sub.name}</div>
                <div class="category-summary">{sub.countText}</div>
              </div>
              <div class="category-actions">
                <LineActions line={sub} onEdit={onEdit} onDelete={onDelete} />
              </div>
            </li>
          ))}
          <li>
            <button type="button" class="category-add-row" onClick={() => onAddSubcategory(c.id)}>
              <PlusIcon /> Add subcategory
            </button>
          </li>
        </ul>
      )}
    </li>
  );
}

export function CategoriesPage(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const [page, setPage] = useState<PageModel | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [dialog, setDialog] = useState<DialogModel | null>(null);
  const [deleting, setDeleting] = useState<Deleting | null>(null);
  const [lastType, setLastType] = useState<EntryType>("expense");

  useEffect(() => {
    if (viewId === null) return;
    let live = true;
    categories.page(viewId).then(
      (next) => {
        if (!live) return;
        setPage(next);
        setReadError(null);
      },
      (reason) => {
        logFailure("Could not read the page")(reason);
        if (live) setReadError(toBridgeError(reason).message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, revision]);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not refresh")), [reload]));

  const expand = (id: string) => setExpanded((s) => new Set(s).add(id));
  const toggle = (id: string) =>
    setExpanded((s) => {
      const next = new Set(s);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const openNew = () => categories.newDialog(lastType).then(setDialog, logFailure("Could not open the dialog"));
  const openSubcategory = (parentId: string) => {
    if (viewId === null) return;
    categories.newSubcategoryDialog(viewId, parentId).then(setDialog, logFailure("Could not open the dialog"));
  };
  const openEdit = (id: string) => {
    if (viewId === null) return;
    categories.editDialog(viewId, id).then(setDialog, logFailure("Could not open the dialog"));
  };
  const askDelete = (id: string) => {
    if (viewId === null) return;
    categories.deleteConfirmation(viewId, id).then(
      (confirmation) => setDeleting(confirmation ? { categoryId: id, confirmation } : null),
      logFailure("Could not ask about the deletion"),
    );
  };

  const save = (fields: CategoryFields) => {
    if (viewId === null || dialog === null) return;
    const current = dialog;
    setDialog(null);
    if (current.kind === "newCategory") setLastType(fields.type);
    categories.save(viewId, current, fields).then((saved) => {
      if (saved.expandCategoryId) expand(saved.expandCategoryId);
      changed();
    }, logFailure("Could not save the category"));
  };

  const confirmDelete = () => {
    if (viewId === null || deleting === null) return;
    const { categoryId } = deleting;
    setDeleting(null);
    categories.delete(viewId, categoryId).then(changed, logFailure("Could not delete the category"));
  };

  return (
    <div class="categories-page" data-testid="categories-page">
      <header class="categories-header">
        <div class="view-heading">
          <h1 class="categories-title">Categories</h1>
          {loading && page && <ViewRefreshing />}
        </div>
        <button type="button" class="categories-add" aria-label="New Category" title="New Category" onClick={openNew}>
          <PlusIcon />
        </button>
      </header>
      {error !== null && <ViewError what="Could not load the categories." message={error} />}
      {error === null && !page && readError !== null && (
        <ViewError what="Could not load the categories." message={readError} />
      )}
      {error === null && !page && readError === null && <ViewLoading />}
      {page?.sections.map((section) => (
        <section key={section.type} class="categories-section" data-testid={`section-${section.type}`}>
          <h2 class="categories-section-label">{section.label}</h2>
          <ul class="categories-cards">
            {section.cards.map((card) => (
              <Card
                key={card.category.id}
                card={card}
                expanded={expanded.has(card.category.id)}
                onToggle={() => toggle(card.category.id)}
                onAddSubcategory={openSubcategory}
                onEdit={openEdit}
                onDelete={askDelete}
              />
            ))}
          </ul>
        </section>
      ))}
      {dialog && <CategoryDialog key={`${dialog.kind}:${dialog.categoryId}:${dialog.parentId}`} dialog={dialog} onSave={save} onClose={() => setDialog(null)} />}
      {deleting && (
        <ConfirmDialog class="category-dialog" confirmation={deleting.confirmation} onConfirm={confirmDelete} onCancel={() => setDeleting(null)} />
      )}
    </div>
  );
}
