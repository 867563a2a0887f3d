// The price tracker: the price records of the ledger's receipt items grouped
// into products, their charts' figures and the "Log Price Point" dialog. The
// core reads the records (folding discount lines into the item before them and
// writing that back) and keeps them under a tracker id until the next load.
import { call, type NoArgs } from "./transport";

export type PriceSort = "scans" | "change" | "recent" | "name";

// A price against the one before it.
export interface ChangeBadge {
  text: string; // "—", " +25.0%", " -16.7%", " 0%"
  direction: "up" | "down" | "flat" | "none"; // up: warning colour, down: accent colour
}

export interface PriceTracker {
  trackerId: string;
  // "Products", "Stores", "Total Price Records"; null when there are no records.
  figures: { products: number; stores: number; records: number } | null;
  sortChoices: { key: PriceSort; label: string }[]; // "Sort: Most Scans"…
  productNames: string[]; // the log dialog's suggestions
}

export interface ProductCard {
  key: string; // the trimmed, lower-cased name: what "prices.product" is asked with
  name: string;
  scansText: string | null; // "3 scans" with two points or more
  countText: string; // "1 scan" / "3 scans": the narrow trend line's count
  storesText: string; // "Costco, Walmart"
  color: string; // "#2EE6A8" fallen, "#FF6B6B" risen, "#38BDF8" otherwise
  trend: number[] | null; // prices oldest first; null with one record ("1 scan" instead)
  min: number;
  max: number;
  latestText: string; // "$3.50"
  badge: ChangeBadge; // the latest against the previous price
}

export interface ProductList {
  stale: boolean; // the tracker id is not the last load's: load again
  products: ProductCard[];
  // No product to list: "No price history yet" (no records) or "No items match your search".
  empty: { title: string; line: string } | null;
}

export interface ChartPoint {
  price: number;
  priceText: string; // "$2.50"
  dateLabel: string | null; // "Jan 5" under the point, or null where no label is drawn
  dateText: string; // "Jan 5, 2026" (the raw text when it is no date)
  store: string;
  quantityText: string | null; // "Qty: 2" when the quantity is above 1
  extreme: boolean; // at the minimum or the maximum: carries a halo
}

export interface PriceFigure {
  priceText: string; // "$2.00"
  dateText: string; // "Jan 5"
}

export interface ProductDetail {
  key: string;
  name: string;
  color: string;
  countText: string; // "(3 records)" / "(1 record)"
  minText: string; // "$2.00", for "Range:" and the bottom guide
  maxText: string; // "$3.00", for "Range:" and the top guide
  middleText: string | null; // the middle guide's label when min and max differ
  min: number;
  max: number;
  points: ChartPoint[]; // oldest first
  first: PriceFigure; // "First Recorded"
  latest: PriceFigure; // "Latest Price"
  lowText: string; // "All-Time Low"
  net: { text: string; percentText: string; direction: "up" | "down" | "flat" }; // "+$0.50", "25.0%"
  // "Complete Price History by Date", newest first.
  history: { store: string; dateText: string; priceText: string; badge: ChangeBadge }[];
}

export interface PriceFields {
  name: string;
  store: string;
  price: string; // as typed
  date: string; // "yyyy-MM-dd"
  quantity: string; // as typed, "1" at first
}

export type PriceCommands = {
  // Reads (and folds) the records again: on opening, "Refresh" and after a logged point.
  "prices.load": { args: NoArgs; result: PriceTracker };
  "prices.products": { args: { trackerId: string; search: string; sort: PriceSort }; result: ProductList };
  "prices.product": { args: { trackerId: string; key: string }; result: ProductDetail | null };
  // The dialog's first fields: the name preset or empty, today's date, quantity "1".
  "prices.logDialog": { args: { presetName: string | null }; result: PriceFields };
  // `error` ("Please enter a product name", "Please enter a valid price",
  // "Failed to save record"…) keeps the dialog open; saved: load again.
  "prices.logPrice": { args: { fields: PriceFields }; result: { saved: boolean; error: string | null } };
};

export const prices = {
  load: () => call("prices.load"),
  products: (trackerId: string, search: string, sort: PriceSort) =>
    call("prices.products", { trackerId, search, sort }),
  product: (trackerId: string, key: string) => call("prices.product", { trackerId, key }),
  logDialog: (presetName: string | null) => call("prices.logDialog", { presetName }),
  logPrice: (fields: PriceFields) => call("prices.logPrice", { fields }),
};
