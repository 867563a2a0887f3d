// One product of the list: its head (a button that opens or closes it) and,
// opened, its detail.
import type { VNode } from "preact";
import type { ProductCard, ProductDetail } from "../../bridge";
import { ChangeBadge } from "./ChangeBadge";
import { ProductDetailView } from "./ProductDetailView";
import { TrendLine } from "./TrendLine";

interface Props {
  card: ProductCard;
  wide: boolean;
  open: boolean;
  // The opened product's detail once the core has answered.
  detail: ProductDetail | null;
  onToggle(): void;
  onLog(): void;
}

// With one record there is no line to draw: the count stands in its place.
function Trend({ card }: { card: ProductCard }): VNode {
  return card.trend ? (
    <TrendLine prices={card.trend} min={card.min} max={card.max} color={card.color} />
  ) : (
    <span class="price-card-count">{card.countText}</span>
  );
}

export function ProductCardView({ card, wide, open, detail, onToggle, onLog }: Props): VNode {
  const detailId = `price-detail-${card.key.replace(/[^a-z0-9]+/gi, "-")}`;
  return (
    <article class={`price-card${open ? " is-open" : ""}`} data-key={card.key}>
      <button type="button" class="price-card-head" aria-expanded={open} aria-controls={detailId} onClick={onToggle}>
        <span class="price-card-names">
          <span class="price-card-name">{card.name}</span>
          {card.scansText !== null && <span class="price-card-scans">{card.scansText}</span>}
          <span class="price-card-stores">{card.storesText}</span>
        </span>
        {wide && (
          <span class="price-card-trend">
            <Trend card={card} />
          </span>
        )}
        <span class="price-card-latest">
          <span class="price-card-price amount">{card.latestText}</span>
          <ChangeBadge badge={card.badge} />
        </span>
      </button>
      {!wide && (
        <div class="price-card-trend-line">
          <span class="price-card-trend-label">Trend:</span>
          {card.trend && <TrendLine prices={card.trend} min={card.min} max={card.max} color={card.color} />}
          <span class="price-card-count">{card.countText}</span>
        </div>
      )}
      {open && (
        <div id={detailId} class="price-card-body">
          {detail ? <ProductDetailView detail={detail} onLog={onLog} /> : <div class="price-card-wait" />}
        </div>
      )}
    </article>
  );
}
