// The receipt's line items: a table of the lines as the core writes them, a
// line of inputs to add one, and a line turned into inputs to change it. What
// a typed line becomes (name, quantity, prices) is the core's answer.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { entry, toBridgeError, type ItemLine, type ItemRow } from "../../bridge";
import { CheckIcon, CloseIcon, PlusIcon } from "../../common/icons";
import { TrashIcon } from "../common/actionIcons";
import { itemKeys } from "./itemKeys";

export type ItemsUpdate = (update: (items: ItemLine[]) => ItemLine[]) => void;

// The first input of a line that opens takes the focus, once.
function useFocusOnOpen() {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  return input;
}

const logFailure = (what: string) => (reason: unknown) =>
  console.error(`[entry] ${what}:`, toBridgeError(reason).message);

export interface ItemsEditorProps {
  items: ItemLine[];
  rows: ItemRow[];
  count: number;
  subtotalText: string | null;
  onItems: ItemsUpdate;
}

export function ItemsEditor({ items, rows, count, subtotalText, onItems }: ItemsEditorProps): VNode {
  const [editing, setEditing] = useState<number | null>(null);

  const remove = (index: number) => {
    onItems((list) => list.filter((_, i) => i !== index));
    // The line being edited goes with it; a later one moves up a place.
    setEditing((open) => (open === null || open === index ? null : open > index ? open - 1 : open));
  };

  return (
    <section class="entry-card entry-items" aria-labelledby="entry-items-title">
      <div class="entry-card-head">
        <h3 id="entry-items-title" class="entry-card-title">
          Items
        </h3>
        {items.length > 0 && (
          <>
            <span class="entry-badge" data-testid="items-count">
              {count}
            </span>
            {subtotalText !== null && (
              <span class="entry-items-subtotal amount" data-testid="items-subtotal">
                {subtotalText}
              </span>
            )}
          </>
        )}
      </div>
      {rows.length > 0 && (
        <div class="entry-items-scroll">
          <table class="entry-items-table">
            <thead>
              <tr>
                <th scope="col">#</th>
                <th scope="col">Item</th>
                <th scope="col">Qty</th>
                <th scope="col">Unit</th>
                <th scope="col">Total</th>
                <th scope="col">
                  <span class="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const index = row.position - 1;
                const item = items[index];
                return editing === index && item ? (
                  <ItemEditLine
                    key={`edit-${index}`}
                    row={row}
                    item={item}
                    onStore={(changed) => {
                      onItems((list) => list.map((line) => (line === item ? changed : line)));
                      setEditing(null);
                    }}
                    onCancel={() => setEditing(null)}
                    onRemove={() => remove(index)}
                  />
                ) : (
                  <ItemLineView key={index} row={row} onOpen={() => setEditing(index)} onRemove={() => remove(index)} />
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      <NewItemLine onAdd={(line) => onItems((list) => [...list, line])} />
    </section>
  );
}

function RemoveButton({ name, onRemove }: { name: string; onRemove(): void }): VNode {
  return (
    <button
      type="button"
      class="entry-icon-button is-danger"
      aria-label={`Remove ${name}`}
      title="Remove"
      onClick={(event) => {
        // Removing a line never opens it.
        event.stopPropagation();
        onRemove();
      }}
    >
      <TrashIcon size={15} />
    </button>
  );
}

function ItemLineView({ row, onOpen, onRemove }: { row: ItemRow; onOpen(): void; onRemove(): void }): VNode {
  return (
    <tr class={`entry-item${row.discount ? " is-discount" : ""}`} onClick={onOpen}>
      <td class="entry-item-position">{row.position}</td>
      <td class="entry-item-name">
        {/* The name is the line's button for the keyboard: Enter opens it for editing. */}
        <button type="button" class="entry-item-open" aria-label={`Edit ${row.name}`}>
          {row.name}
        </button>
        {row.discount && <span class="entry-tag is-discount">discount</span>}
      </td>
      <td class="entry-item-qty">{row.quantityText}</td>
      <td class="entry-item-money amount">{row.unitText}</td>
      <td class="entry-item-money amount">{row.totalText}</td>
      <td class="entry-item-actions">
        <RemoveButton name={row.name} onRemove={onRemove} />
      </td>
    </tr>
  );
}

function ItemEditLine({
  row,
  item,
  onStore,
  onCancel,
  onRemove,
}: {
  row: ItemRow;
  item: ItemLine;
  onStore(changed: ItemLine): void;
  onCancel(): void;
  onRemove(): void;
}): VNode {
  const [name, setName] = useState(item.name);
  const [quantity, setQuantity] = useState(String(item.quantity ?? 1));
  const [unitPrice, setUnitPrice] = useState(item.unit_price === null ? "" : String(item.unit_price));
  const [total, setTotal] = useState(item.total === null ? "" : String(item.total));

  const store = () => {
    entry.editItem(item, name, quantity, unitPrice, total).then(onStore, logFailure("Could not change the item"));
  };
  const escape = itemKeys(null, onCancel);
  const first = useFocusOnOpen();

  return (
    <tr class="entry-item is-editing">
      <td class="entry-item-position">{row.position}</td>
      <td>
        <input
          class="entry-item-input"
          type="text"
          aria-label="Item name"
          value={name}
          ref={first}
          onInput={(event) => setName(event.currentTarget.value)}
          onKeyDown={itemKeys(store, onCancel)}
        />
      </td>
      <td>
        <input
          class="entry-item-input is-number"
          type="number"
          step="any"
          aria-label="Qty"
          value={quantity}
          onInput={(event) => setQuantity(event.currentTarget.value)}
          onKeyDown={escape}
        />
      </td>
      <td>
        <input
          class="entry-item-input is-number"
          type="number"
          step="0.01"
          aria-label="Unit price"
          value={unitPrice}
          onInput={(event) => setUnitPrice(event.currentTarget.value)}
          onKeyDown={escape}
        />
      </td>
      <td>
        <input
          class="entry-item-input is-number"
          type="number"
          step="0.01"
          aria-label="Total"
          value={total}
          onInput={(event) => setTotal(event.currentTarget.value)}
          onKeyDown={escape}
        />
      </td>
      <td class="entry-item-actions">
        <button type="button" class="entry-icon-button is-confirm" aria-label="Save item" title="Save item" onClick={store}>
          <CheckIcon size={15} />
        </button>
        <button type="button" class="entry-icon-button" aria-label="Cancel editing" title="Cancel" onClick={onCancel}>
          <CloseIcon size={15} />
        </button>
        <RemoveButton name={item.name} onRemove={onRemove} />
      </td>
    </tr>
  );
}

function NewItemLine({ onAdd }: { onAdd(line: ItemLine): void }): VNode {
  const [open, setOpen] = useState(false);
  if (!open) {
    return (
      <button type="button" class="entry-add-item" onClick={() => setOpen(true)}>
        <PlusIcon size={16} /> Add item
      </button>
    );
  }
  return <NewItemInputs onAdd={onAdd} onClose={() => setOpen(false)} />;
}

function NewItemInputs({ onAdd, onClose }: { onAdd(line: ItemLine): void; onClose(): void }): VNode {
  const [name, setName] = useState("");
  const [quantity, setQuantity] = useState("1");
  const [unitPrice, setUnitPrice] = useState("");
  // One add at a time: a second Enter before the answer must not add the line twice.
  const adding = useRef(false);

  const first = useFocusOnOpen();

  const add = () => {
    if (adding.current) return;
    adding.current = true;
    entry
      .addItem(name, quantity, unitPrice)
      .then((line) => {
        if (!line) return;
        // Closing drops the inputs: the next line starts empty with a quantity of 1.
        onAdd(line);
        onClose();
      }, logFailure("Could not add the item"))
      .finally(() => {
        adding.current = false;
      });
  };

  return (
    <div class="entry-new-item" data-testid="new-item">
      <input
        class="entry-item-input is-name"
        type="text"
        placeholder="Item name"
        aria-label="Item name"
        value={name}
        ref={first}
        onInput={(event) => setName(event.currentTarget.value)}
        onKeyDown={itemKeys(add, onClose)}
      />
      <input
        class="entry-item-input is-qty"
        type="number"
        step="any"
        placeholder="Qty"
        aria-label="Qty"
        value={quantity}
        onInput={(event) => setQuantity(event.currentTarget.value)}
        onKeyDown={itemKeys(null, onClose)}
      />
      <input
        class="entry-item-input is-price"
        type="number"
        step="0.01"
        placeholder="$0.00"
        aria-label="Unit price"
        value={unitPrice}
        onInput={(event) => setUnitPrice(event.currentTarget.value)}
        onKeyDown={itemKeys(add, onClose)}
      />
      <button type="button" class="entry-icon-button is-confirm" aria-label="Add" title="Add" onClick={add}>
        <PlusIcon size={15} />
      </button>
      <button type="button" class="entry-icon-button" aria-label="Close" title="Close" onClick={onClose}>
        <CloseIcon size={15} />
      </button>
    </div>
  );
}
