// The entry form's category chooser: a button with the chosen category that
// opens the list of the form's type, ending with "New Category…" and its quick
// dialog. Categories made here are handed back to the core with each reading,
// because the form's own list learns of them only at its next load.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import {
  categories,
  toBridgeError,
  type Category,
  type CategoryFields,
  type CategoryPicker as PickerModel,
  type EntryType,
  type PickerEntry,
  type QuickCategoryDialog as QuickModel,
} from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { Spinner } from "../../common/fields";
import { CheckIcon, PlusIcon, TagIcon } from "../../common/icons";
import { ColorSwatches } from "../common/ColorSwatches";
import { EmojiIconPicker } from "../common/EmojiIconPicker";
import { IconBubble } from "./IconBubble";
import "./categories.css";

export interface CategoryPickerProps {
  viewId: string;
  type: EntryType;
  selectedId: string;
  onSelect(id: string): void;
}

const logFailure = (what: string) => (reason: unknown) =>
  console.error(`[category picker] ${what}:`, toBridgeError(reason).message);

function EntryBubble({ entry }: { entry: PickerEntry }): VNode {
  return (
    <IconBubble icon={entry.icon} iconIsEmoji={entry.iconIsEmoji} color={entry.color} fallback={<TagIcon size={14} />} size="small" />
  );
}

export function QuickCategoryDialog({
  model,
  onCreate,
  onClose,
}: {
  model: QuickModel;
  // Resolves once the core has answered; the dialog says "Saving…" until then.
  onCreate(fields: CategoryFields): Promise<void>;
  onClose(): void;
}): VNode {
  const [fields, setFields] = useState<CategoryFields>(model.fields);
  const [saving, setSaving] = useState(false);
  const set = (change: Partial<CategoryFields>) => setFields((f) => ({ ...f, ...change }));
  const canCreate = fields.name.trim() !== "" && !saving;
  const create = () => {
    if (!canCreate) return;
    setSaving(true);
    onCreate({ ...fields }).finally(() => setSaving(false));
  };

  return (
    <Dialog labelledBy="quick-category-title" onClose={saving ? undefined : onClose} class="category-dialog">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          create();
        }}
      >
        <h2 id="quick-category-title" class="category-dialog-title">
          {model.title}
        </h2>
        <p class="category-dialog-subtitle">{model.subtitle}</p>
        <div class="category-dialog-name-row">
          <EmojiIconPicker value={fields.icon} color={fields.color} onChange={(icon) => set({ icon })} />
          <input
            class="field-input category-dialog-name"
            type="text"
            placeholder="Category name"
            value={fields.name}
            data-autofocus
            onInput={(event) => set({ name: event.currentTarget.value })}
          />
        </div>
        <div class="category-dialog-label">Color</div>
        <ColorSwatches value={fields.color} onChange={(color) => set({ color })} />
        <div class="category-dialog-buttons">
          <button type="button" class="btn btn-secondary" disabled={saving} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={!canCreate}>
            {saving ? (
              <>
                <Spinner /> Saving…
              </>
            ) : (
              <>
                <PlusIcon /> Create
              </>
            )}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

export function CategoryPicker({ viewId, type, selectedId, onSelect }: CategoryPickerProps): VNode {
  const [picker, setPicker] = useState<PickerModel | null>(null);
  const [createdHere, setCreatedHere] = useState<Category[]>([]);
  const [open, setOpen] = useState(false);
  const [quick, setQuick] = useState<QuickModel | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    categories.picker(viewId, type, selectedId, createdHere).then((next) => {
      if (live) setPicker(next);
    }, logFailure("Could not read the categories"));
    return () => {
      live = false;
    };
  }, [viewId, type, selectedId, createdHere]);

  // A press anywhere outside the list closes it.
  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  const choose = (id: string) => {
    setOpen(false);
    onSelect(id);
  };

  const openQuick = () => {
    setOpen(false);
    categories.quickDialog(type).then(setQuick, logFailure("Could not open the dialog"));
  };

  const create = async (fields: CategoryFields) => {
    try {
      const made = await categories.quickCreate(viewId, type, fields);
      if (!made) return;
      setCreatedHere((list) => [...list, made]);
      setQuick(null);
      onSelect(made.id);
    } catch (reason) {
      logFailure("Could not create the category")(reason);
    }
  };

  return (
    <div class="category-picker" ref={root}>
      <button
        type="button"
        class="category-picker-button field-input"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        onKeyDown={(event) => {
          if (event.key === "Escape" && open) {
            event.stopPropagation();
            setOpen(false);
          }
        }}
      >
        {picker?.hasSelection && <EntryBubble entry={picker.selection} />}
        <span class="category-picker-label">{picker?.buttonLabel ?? ""}</span>
      </button>
      {open && picker && (
        <ul class="category-picker-list" role="listbox">
          {picker.entries.map((entry) => (
            <li key={entry.id} role="option" aria-selected={entry.selected}>
              <button
                type="button"
                class={`category-picker-entry${entry.subcategory ? " is-sub" : ""}${entry.selected ? " is-selected" : ""}`}
                onClick={() => choose(entry.id)}
              >
                {entry.subcategory && <span class="category-dot" style={{ background: entry.color }} aria-hidden="true" />}
                <EntryBubble entry={entry} />
                <span class="category-picker-name">{entry.name}</span>
                {entry.selected && <CheckIcon class="category-picker-check" />}
              </button>
            </li>
          ))}
          <li>
            <button type="button" class="category-picker-entry is-new" onClick={openQuick}>
              <PlusIcon /> New Category…
            </button>
          </li>
        </ul>
      )}
      {quick && <QuickCategoryDialog model={quick} onCreate={create} onClose={() => setQuick(null)} />}
    </div>
  );
}
