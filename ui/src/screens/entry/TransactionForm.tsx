// The entry form: what the user types is kept here, and everything the form
// shows about it (item lines, totals, wording) is the core's answer to the
// form as it stands. Saving hands the whole form to the core, which checks
// it, books it and says where to go.
import type { VNode } from "preact";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { useRouter } from "../../app/router";
import { entry, toBridgeError, type EntryFigures, type EntryForm, type NewEntry } from "../../bridge";
import { FormError, Spinner } from "../../common/fields";
import { AlertIcon, CloseIcon } from "../../common/icons";
import { CategoryPicker } from "../categories/CategoryPicker";
import { TypeSwitch } from "../categories/CategoryDialog";
import { ExtrasCard } from "./ExtrasCard";
import { ItemsEditor, type ItemsUpdate } from "./ItemsEditor";
import { RecurringCard } from "./RecurringCard";
import { useCategorySuggestion } from "./useCategorySuggestion";

export const SAVE_FAILED = "Failed to save transaction. Please try again.";

export type FormUpdate = (update: (form: EntryForm) => EntryForm) => void;

interface SaveFailure {
  message: string;
  kept: string | null;
}

export interface TransactionFormProps {
  viewId: string;
  started: Omit<NewEntry, "form">;
  form: EntryForm;
  figures: EntryFigures | null;
  update: FormUpdate;
}

export function TransactionForm({ viewId, started, form, figures, update }: TransactionFormProps): VNode {
  const { navigate } = useRouter();
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<SaveFailure | null>(null);
  // Set at once, before the button is drawn disabled: a second click in
  // between must not start a second save.
  const savingNow = useRef(false);
  const mounted = useRef(true);
  const dateInput = useRef<HTMLInputElement>(null);
  const timeInput = useRef<HTMLInputElement>(null);
  const amountInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    amountInput.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const set = (change: Partial<EntryForm>) => update((f) => ({ ...f, ...change }));
  const setItems: ItemsUpdate = (change) => update((f) => ({ ...f, items: change(f.items) }));

  // A learned category only fills an empty choice: one picked meanwhile stays.
  const suggest = useCategorySuggestion(
    viewId,
    useCallback((categoryId: string) => update((f) => (f.categoryId === "" ? { ...f, categoryId } : f)), [update]),
  );

  const save = () => {
    if (savingNow.current) return;
    if (!dateInput.current?.reportValidity() || !timeInput.current?.reportValidity()) return;
    savingNow.current = true;
    setSaving(true);
    setFailure(null);
    const settle = (next: SaveFailure) => {
      if (!mounted.current) return;
      savingNow.current = false;
      setSaving(false);
      setFailure(next);
    };
    entry.save(viewId, started.saveToken, form).then(
      (outcome) => {
        if (outcome.saved) {
          // Leaving the page drops the form.
          if (mounted.current) navigate(outcome.route ?? "/transactions");
        } else if (outcome.problem !== null) {
          settle({ message: outcome.problem, kept: null });
        } else {
          // Saving again with the same token finishes what this one started.
          settle({ message: outcome.error ?? SAVE_FAILED, kept: outcome.kept });
        }
      },
      (reason) => {
        const message = toBridgeError(reason).message;
        console.error("[entry] Failed to save transaction:", message);
        settle({ message: message || SAVE_FAILED, kept: null });
      },
    );
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter") return;
    if (event.ctrlKey || event.metaKey) {
      event.preventDefault();
      save();
      return;
    }
    // A plain Enter in a field never sends the form; notes take it as a new line.
    const target = event.target as HTMLElement;
    if (target instanceof HTMLInputElement) event.preventDefault();
  };

  return (
    <form
      class="entry-form"
      noValidate
      onKeyDown={onKeyDown}
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      <TypeSwitch value={form.type} onChange={(type) => set({ type, categoryId: "" })} />

      {form.possibleDuplicate && (
        <div class="entry-duplicate" role="status">
          <AlertIcon />
          <div class="entry-duplicate-text">
            <strong>Possible duplicate</strong>
            <span>
              A transaction with the same date and amount already exists. Make sure you're not scanning the same receipt
              twice.
            </span>
          </div>
          <button
            type="button"
            class="entry-icon-button"
            aria-label="Dismiss"
            title="Dismiss"
            onClick={() => set({ possibleDuplicate: false })}
          >
            <CloseIcon size={15} />
          </button>
        </div>
      )}

      <div class="entry-card entry-amount">
        <label class="entry-amount-label" for="entry-amount">
          Amount
        </label>
        <div class="entry-amount-row">
          <span class="entry-amount-sign amount" aria-hidden="true">
            $
          </span>
          <input
            ref={amountInput}
            id="entry-amount"
            class="entry-amount-input amount"
            type="number"
            inputMode="decimal"
            step="0.01"
            placeholder="0.00"
            value={form.amount}
            onInput={(event) => set({ amount: event.currentTarget.value })}
          />
        </div>
        {figures?.discountNote && <p class="entry-discount-note">{figures.discountNote}</p>}
      </div>

      <div class="entry-when">
        <input
          ref={dateInput}
          class="field-input"
          type="date"
          aria-label="Date"
          required
          value={form.date}
          onInput={(event) => set({ date: event.currentTarget.value })}
        />
        <input
          ref={timeInput}
          class="field-input"
          type="time"
          aria-label="Time"
          required
          value={form.time}
          onInput={(event) => set({ time: event.currentTarget.value })}
        />
      </div>

      <input
        class="field-input"
        type="text"
        placeholder="Title"
        aria-label="Title"
        value={form.title}
        onInput={(event) => {
          const title = event.currentTarget.value;
          set({ title });
          suggest(title, form.categoryId);
        }}
      />

      <CategoryPicker
        viewId={viewId}
        type={form.type}
        selectedId={form.categoryId}
        onSelect={(categoryId) => set({ categoryId })}
      />

      {started.showWallet && (
        <select
          class="field-input entry-wallet"
          aria-label="Wallet"
          value={form.walletId}
          onChange={(event) => set({ walletId: event.currentTarget.value })}
        >
          {started.wallets.map((wallet) => (
            <option key={wallet.id} value={wallet.id}>
              {wallet.name}
            </option>
          ))}
        </select>
      )}

      <textarea
        class="field-input entry-notes"
        placeholder="Notes (optional)"
        aria-label="Notes"
        rows={2}
        value={form.notes}
        onInput={(event) => set({ notes: event.currentTarget.value })}
      />

      <ItemsEditor
        items={form.items}
        rows={figures?.itemRows ?? []}
        count={figures?.itemCount ?? form.items.length}
        subtotalText={figures?.itemsSubtotalText ?? null}
        onItems={setItems}
      />

      {figures?.showExtras && (
        <ExtrasCard values={form} summary={figures.summary} mismatch={figures.mismatch} onChange={set} />
      )}

      <RecurringCard
        startDate={form.date}
        recurringOn={form.recurringOn}
        schedule={form.recurring}
        title={figures?.recurringTitle ?? ""}
        subtitle={figures?.recurringSubtitle ?? ""}
        next={figures?.recurringNext ?? null}
        onChange={set}
      />

      {failure && (
        <FormError>
          <AlertIcon />
          <div class="entry-error-text">
            <span data-testid="save-error">{failure.message}</span>
            {failure.kept !== null && (
              <span class="entry-error-kept" data-testid="save-kept">
                {failure.kept}
              </span>
            )}
          </div>
        </FormError>
      )}

      <button type="submit" class="btn btn-primary btn-block entry-save" disabled={saving}>
        {saving ? (
          <>
            <Spinner /> Saving Transaction…
          </>
        ) : (
          "Save Transaction"
        )}
      </button>
    </form>
  );
}
