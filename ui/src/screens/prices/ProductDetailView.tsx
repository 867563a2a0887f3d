// An opened product: its fluctuation chart, the four figures under it and the
// complete price history, newest first.
import type { VNode } from "preact";
import type { ProductDetail } from "../../bridge";
import { PlusIcon } from "../../common/icons";
import { ChangeBadge } from "./ChangeBadge";
import { FluctuationChart } from "./FluctuationChart";

function Figure({ label, value, note, tone }: { label: string; value: string; note: string; tone?: string }): VNode {
  return (
    <div class={`price-figure${tone ? ` is-${tone}` : ""}`}>
      <span class="price-figure-label">{label}</span>
      <span class="price-figure-value amount">{value}</span>
      <span class="price-figure-note">{note}</span>
    </div>
  );
}

export function ProductDetailView({ detail, onLog }: { detail: ProductDetail; onLog(): void }): VNode {
  return (
    <div class="price-detail" data-testid="product-detail">
      <FluctuationChart detail={detail} />
      <div class="price-figures">
        <Figure label="First Recorded" value={detail.first.priceText} note={detail.first.dateText} />
        <Figure label="Latest Price" value={detail.latest.priceText} note={detail.latest.dateText} />
        <Figure label="All-Time Low" value={detail.lowText} note="Best value" tone="low" />
        <Figure label="Net Fluctuation" value={detail.net.text} note={detail.net.percentText} tone={detail.net.direction} />
      </div>
      <div class="price-history-head">
        <h3 class="price-history-title">Complete Price History by Date</h3>
        <button type="button" class="btn btn-secondary price-log-new" onClick={onLog}>
          <PlusIcon size={16} />
          Log New Price
        </button>
      </div>
      <table class="price-history">
        <thead>
          <tr>
            <th scope="col">Store</th>
            <th scope="col">Date</th>
            <th scope="col">Price</th>
            <th scope="col">
              <span class="visually-hidden">Change</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {detail.history.map((row, i) => (
            <tr key={i}>
              <td>{row.store}</td>
              <td>{row.dateText}</td>
              <td class="amount">{row.priceText}</td>
              <td>
                <ChangeBadge badge={row.badge} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
