// The price tracker at "/prices": the products of the ledger's receipt items,
// searched and sorted by the core, each with its trend and, opened, its
// fluctuation chart and history; prices can be logged by hand.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { prices, type PriceFields, type PriceSort } from "../../bridge";
import { PlusIcon, RefreshIcon } from "../../common/icons";
import { ViewError } from "../common/ViewStatus";
import { useWideLayout } from "../transactions/useWideLayout";
import { LogPriceDialog } from "./LogPriceDialog";
import { ProductCardView } from "./ProductCardView";
import { logFailure, usePriceTracker } from "./usePriceTracker";
import "../charts/charts.css";
import "./prices.css";

const SUBTITLE_NARROW = "Track item prices & fluctuations over time";
const SUBTITLE_WIDE = "Visualize how product prices fluctuate across stores and dates";

function AddPricePoint({ onClick }: { onClick(): void }): VNode {
  return (
    <button type="button" class="btn btn-primary prices-add" onClick={onClick}>
      <PlusIcon size={16} />
      Add Price Point
    </button>
  );
}

export function PriceTrackerScreen(): VNode {
  const wide = useWideLayout();
  const state = usePriceTracker();
  const { tracker, loading, list } = state;
  const [logFields, setLogFields] = useState<PriceFields | null>(null);

  useLayoutRefresh(useCallback(() => state.load(), [state.load]));

  const openLog = (presetName: string | null) => {
    prices.logDialog(presetName).then(setLogFields, logFailure("Could not open the Log Price Point dialog"));
  };

  const figures = !loading && tracker?.figures ? tracker.figures : null;
  return (
    <section class="prices-screen" aria-labelledby="prices-title">
      <header class="prices-header">
        <div class="prices-titles">
          <h1 id="prices-title" class="prices-title">
            Price Tracker
          </h1>
          <p class="prices-subtitle">{wide ? SUBTITLE_WIDE : SUBTITLE_NARROW}</p>
        </div>
        <div class="prices-header-actions">
          <AddPricePoint onClick={() => openLog(null)} />
          <button type="button" class="btn btn-secondary prices-refresh" onClick={state.load}>
            <RefreshIcon size={16} class={loading ? "is-turning" : undefined} />
            Refresh
          </button>
        </div>
      </header>

      {figures && (
        <div class="prices-figures">
          {(
            [
              ["Products", figures.products],
              ["Stores", figures.stores],
              ["Total Price Records", figures.records],
            ] as const
          ).map(([label, value]) => (
            <div key={label} class="prices-figure">
              <span class="prices-figure-value amount">{value}</span>
              <span class="prices-figure-label">{label}</span>
            </div>
          ))}
        </div>
      )}

      <div class="prices-tools">
        <input
          class="field-input prices-search"
          type="search"
          aria-label="Search products or stores"
          placeholder="Search products or stores…"
          spellcheck={false}
          value={state.search}
          onInput={(event) => state.setSearch((event.currentTarget as HTMLInputElement).value)}
        />
        {tracker && (
          <select
            class="field-input prices-sort"
            aria-label="Sort"
            value={state.sort}
            onChange={(event) => state.setSort((event.currentTarget as HTMLSelectElement).value as PriceSort)}
          >
            {tracker.sortChoices.map((choice) => (
              <option key={choice.key} value={choice.key}>
                {choice.label}
              </option>
            ))}
          </select>
        )}
      </div>

      {loading ? (
        <p class="prices-loading" role="status">
          Loading price fluctuations…
        </p>
      ) : state.loadError !== null && !tracker ? (
        <ViewError what="Could not read the price records." message={state.loadError} />
      ) : list?.empty ? (
        <div class="prices-empty" data-testid="prices-empty">
          <h2 class="prices-empty-title">{list.empty.title}</h2>
          <p class="prices-empty-line">{list.empty.line}</p>
          <AddPricePoint onClick={() => openLog(null)} />
        </div>
      ) : (
        <div class="prices-list">
          {list?.products.map((card) => (
            <ProductCardView
              key={card.key}
              card={card}
              wide={wide}
              open={state.openKey === card.key}
              detail={state.openKey === card.key ? state.detail : null}
              onToggle={() => state.toggle(card.key)}
              onLog={() => openLog(card.name)}
            />
          ))}
        </div>
      )}

      {logFields && (
        <LogPriceDialog
          initial={logFields}
          productNames={tracker?.productNames ?? []}
          onCancel={() => setLogFields(null)}
          onSaved={() => {
            setLogFields(null);
            state.load();
          }}
        />
      )}
    </section>
  );
}
