// Shipping, tax and a discount on top of the items (expenses only), the
// summary the core adds up from them, and the one way the amount is changed
// for the user: the mismatch button.
import type { VNode } from "preact";
import type { EntryFigures, EntryForm } from "../../bridge";

type Extra = "shipping" | "tax" | "discount";

const EXTRAS: { field: Extra; label: string; sign: string }[] = [
  { field: "shipping", label: "Shipping", sign: "$" },
  { field: "tax", label: "Tax", sign: "$" },
  { field: "discount", label: "Discount / credit", sign: "\u2212$" },
];

export interface ExtrasCardProps {
  values: Pick<EntryForm, Extra>;
  summary: EntryFigures["summary"];
  mismatch: EntryFigures["mismatch"];
  onChange(change: Partial<Pick<EntryForm, Extra | "amount">>): void;
}

export function ExtrasCard({ values, summary, mismatch, onChange }: ExtrasCardProps): VNode {
  return (
    <section class="entry-card entry-extras" aria-labelledby="entry-extras-title">
      <h3 id="entry-extras-title" class="entry-card-title">
        Shipping, Tax &amp; Discount
      </h3>
      <div class="entry-extras-fields">
        {EXTRAS.map(({ field, label, sign }) => (
          <label key={field} class="entry-extra">
            <span class="entry-extra-label">{label}</span>
            <span class="entry-money-input">
              <span class="entry-money-sign" aria-hidden="true">
                {sign}
              </span>
              <input
                class="field-input"
                type="number"
                inputMode="decimal"
                min="0"
                step="0.01"
                placeholder="0.00"
                name={field}
                value={values[field]}
                onInput={(event) => onChange({ [field]: event.currentTarget.value })}
              />
            </span>
          </label>
        ))}
      </div>
      {summary && summary.length > 0 && (
        <dl class="entry-summary">
          {summary.map((line, index) => (
            // The total closes the summary.
            <div key={line.label} class={`entry-summary-line${index === summary.length - 1 ? " is-total" : ""}`}>
              <dt>{line.label}</dt>
              <dd class="amount">{line.value}</dd>
            </div>
          ))}
        </dl>
      )}
      {mismatch && (
        <button type="button" class="entry-mismatch" onClick={() => onChange({ amount: mismatch.amount })}>
          {mismatch.text}
        </button>
      )}
    </section>
  );
}
