import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PriceFields, PriceTracker, ProductCard, ProductDetail, ProductList } from "../../bridge";
import {
  buttonByText,
  click,
  deferred,
  mountApp,
  pressKey,
  settle,
  signedIn,
  submit,
  typeInto,
  type MountedApp,
} from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";

const SORTS: PriceTracker["sortChoices"] = [
  { key: "scans", label: "Sort: Most Scans" },
  { key: "change", label: "Sort: Biggest Fluctuation" },
  { key: "recent", label: "Sort: Most Recent" },
  { key: "name", label: "Sort: Product Name" },
];

const tracker = (id: string): PriceTracker => ({
  trackerId: id,
  figures: { products: 2, stores: 3, records: 4 },
  sortChoices: SORTS,
  productNames: ["Milk", "Eggs"],
});

const MILK: ProductCard = {
  key: "milk",
  name: "Milk",
  scansText: "3 scans",
  countText: "3 scans",
  storesText: "Costco, Walmart",
  color: "#FF6B6B",
  trend: [2, 3, 2.5],
  min: 2,
  max: 3,
  latestText: "$2.50",
  badge: { text: " -16.7%", direction: "down" },
};

const EGGS: ProductCard = {
  key: "eggs",
  name: "Eggs",
  scansText: null,
  countText: "1 scan",
  storesText: "Store",
  color: "#38BDF8",
  trend: null,
  min: 4,
  max: 4,
  latestText: "$4.00",
  badge: { text: "—", direction: "none" },
};

const MILK_DETAIL: ProductDetail = {
  key: "milk",
  name: "Milk",
  color: "#FF6B6B",
  countText: "(3 records)",
  minText: "$2.00",
  maxText: "$3.00",
  middleText: "$2.50",
  min: 2,
  max: 3,
  points: [
    { price: 2, priceText: "$2.00", dateLabel: "Jan 5", dateText: "Jan 5, 2026", store: "Costco", quantityText: null, extreme: true },
    { price: 3, priceText: "$3.00", dateLabel: "Feb 1", dateText: "Feb 1, 2026", store: "Walmart", quantityText: "Qty: 2", extreme: true },
    { price: 2.5, priceText: "$2.50", dateLabel: "Mar 9", dateText: "Mar 9, 2026", store: "Costco", quantityText: null, extreme: false },
  ],
  first: { priceText: "$2.00", dateText: "Jan 5" },
  latest: { priceText: "$2.50", dateText: "Mar 9" },
  lowText: "$2.00",
  net: { text: "+$0.50", percentText: "25.0%", direction: "up" },
  history: [
    { store: "Costco", dateText: "Mar 9, 2026", priceText: "$2.50", badge: { text: " -16.7%", direction: "down" } },
    { store: "Walmart", dateText: "Feb 1, 2026", priceText: "$3.00", badge: { text: " +50.0%", direction: "up" } },
    { store: "Costco", dateText: "Jan 5, 2026", priceText: "$2.00", badge: { text: "—", direction: "none" } },
  ],
};

const EGGS_DETAIL: ProductDetail = {
  ...MILK_DETAIL,
  key: "eggs",
  name: "Eggs",
  color: "#38BDF8",
  countText: "(1 record)",
  minText: "$4.00",
  maxText: "$4.00",
  middleText: null,
  min: 4,
  max: 4,
  points: [{ price: 4, priceText: "$4.00", dateLabel: "Mar 1", dateText: "Mar 1, 2026", store: "Store", quantityText: null, extreme: true }],
  net: { text: "0.00", percentText: "0%", direction: "flat" },
  history: [{ store: "Store", dateText: "Mar 1, 2026", priceText: "$4.00", badge: { text: "—", direction: "none" } }],
};

const FIELDS: PriceFields = { name: "", store: "", price: "", date: "2026-12-14", quantity: "1" };

let app: MountedApp | undefined;
let list: ProductList;

function setViewport(width: number): void {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 800,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  setViewport(1280);
  list = { stale: false, products: [MILK, EGGS], empty: null };
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountPrices(extra?: (bridge: FakeBridge) => void): Promise<MountedApp> {
  let loads = 0;
  app = await mountApp({
    route: "/prices",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("prices.load", () => tracker(`t${++loads}`));
      bridge.handle("prices.products", () => list);
      bridge.handle("prices.product", ({ key }) => ({ milk: MILK_DETAIL, eggs: EGGS_DETAIL })[key] ?? null);
      bridge.handle("prices.logDialog", ({ presetName }) => ({ ...FIELDS, name: presetName ?? "" }));
      extra?.(bridge);
    },
  });
  await settle();
  return app;
}

const screen = () => document.querySelector(".prices-screen") as HTMLElement;
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name).map((c) => c.args);
const card = (key: string) => screen().querySelector(`.price-card[data-key="${key}"]`) as HTMLElement;
const head = (key: string) => card(key).querySelector(".price-card-head") as HTMLElement;
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');

describe("price tracker list", () => {
  it("loads, then lists the products under the tracker id with the search and sort", async () => {
    await mountPrices();
    expect(app!.bridge.calls.map((c) => c.name).filter((n) => n.startsWith("prices."))).toEqual(["prices.load", "prices.products"]);
    expect(callsOf("prices.products")).toEqual([{ trackerId: "t1", search: "", sort: "scans" }]);
    expect(screen().querySelector(".prices-title")?.textContent).toBe("Price Tracker");
    expect(screen().querySelector(".prices-subtitle")?.textContent).toBe(
      "Visualize how product prices fluctuate across stores and dates",
    );
    expect([...screen().querySelectorAll(".prices-figure")].map((f) => f.textContent)).toEqual([
      "2Products",
      "3Stores",
      "4Total Price Records",
    ]);
    expect(screen().querySelector<HTMLInputElement>(".prices-search")?.placeholder).toBe("Search products or stores…");
    expect([...screen().querySelectorAll(".prices-sort option")].map((o) => o.textContent)).toEqual(SORTS.map((s) => s.label));

    const milk = card("milk");
    expect(milk.querySelector(".price-card-name")?.textContent).toBe("Milk");
    expect(milk.querySelector(".price-card-scans")?.textContent).toBe("3 scans");
    expect(milk.querySelector(".price-card-stores")?.textContent).toBe("Costco, Walmart");
    expect(milk.querySelector(".price-card-price")?.textContent).toBe("$2.50");
    expect(milk.querySelector(".change-badge")?.textContent).toBe(" -16.7%");
    expect(milk.querySelector(".change-badge")?.className).toContain("is-down");
    expect(milk.querySelector(".change-badge svg")).not.toBeNull();
    expect(milk.querySelector('[data-testid="trend-line"] .trend-path')?.getAttribute("stroke")).toBe("#FF6B6B");
    expect(milk.querySelector(".trend-halo")).not.toBeNull();
  });

  it("shows \"1 scan\" instead of the trend line of a one-record product", async () => {
    await mountPrices();
    const eggs = card("eggs");
    expect(eggs.querySelector(".price-card-scans")).toBeNull();
    expect(eggs.querySelector('[data-testid="trend-line"]')).toBeNull();
    expect(eggs.querySelector(".price-card-count")?.textContent).toBe("1 scan");
    expect(eggs.querySelector(".change-badge")?.textContent).toBe("—");
    expect(eggs.querySelector(".change-badge svg")).toBeNull();
  });

  it("asks again with each search text and sort", async () => {
    await mountPrices();
    await typeInto(screen().querySelector(".prices-search"), "costco");
    await settle();
    const select = screen().querySelector<HTMLSelectElement>(".prices-sort")!;
    await act(async () => {
      select.value = "name";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(callsOf("prices.products")).toEqual([
      { trackerId: "t1", search: "", sort: "scans" },
      { trackerId: "t1", search: "costco", sort: "scans" },
      { trackerId: "t1", search: "costco", sort: "name" },
    ]);
  });

  it("loads again when the list is stale, and lists under the new tracker id", async () => {
    let answers = 0;
    await mountPrices((bridge) =>
      bridge.handle("prices.products", ({ trackerId }) =>
        ++answers === 1 ? { stale: true, products: [], empty: null } : { ...list, products: trackerId === "t2" ? [EGGS] : [] },
      ),
    );
    await settle();
    expect(callsOf("prices.load")).toHaveLength(2);
    expect(callsOf("prices.products").map((a) => a.trackerId)).toEqual(["t1", "t2"]);
    expect([...screen().querySelectorAll(".price-card")].map((c) => c.getAttribute("data-key"))).toEqual(["eggs"]);
  });

  it.each([
    ["No price history yet", "Scan receipts in Add Transaction or click below to log your first price point."],
    ["No items match your search", "Try a different search keyword or clear the search input."],
  ])("shows the empty state \"%s\" with its own Add Price Point", async (title, line) => {
    list = { stale: false, products: [], empty: { title, line } };
    await mountPrices();
    const empty = screen().querySelector('[data-testid="prices-empty"]')!;
    expect(empty.querySelector("h2")?.textContent).toBe(title);
    expect(empty.querySelector("p")?.textContent).toBe(line);
    await click(buttonByText(empty, "Add Price Point"));
    await settle();
    expect(callsOf("prices.logDialog")).toEqual([{ presetName: null }]);
    expect(dialog()).not.toBeNull();
  });

  it("shows the loading line while Refresh reads the records, turning its mark", async () => {
    const pending = deferred<PriceTracker>();
    await mountPrices();
    app!.bridge.handle("prices.load", () => pending.promise);
    await click(buttonByText(screen(), "Refresh"));
    expect(screen().querySelector(".prices-loading")?.textContent).toBe("Loading price fluctuations…");
    expect(screen().querySelector(".prices-refresh svg")?.getAttribute("class")).toContain("is-turning");
    expect(screen().querySelector(".prices-figures")).toBeNull();
    await act(async () => pending.resolve(tracker("t9")));
    await settle();
    expect(screen().querySelector(".prices-loading")).toBeNull();
    expect(callsOf("prices.products").at(-1)).toEqual({ trackerId: "t9", search: "", sort: "scans" });
  });

  it("says the narrow subtitle and puts the trend under the head in the narrow layout", async () => {
    setViewport(420);
    await mountPrices();
    expect(screen().querySelector(".prices-subtitle")?.textContent).toBe("Track item prices & fluctuations over time");
    expect(card("milk").querySelector(".price-card-head [data-testid='trend-line']")).toBeNull();
    expect(card("milk").querySelector(".price-card-trend-line")?.textContent).toBe("Trend:3 scans");
    expect(card("milk").querySelector(".price-card-trend-line [data-testid='trend-line']")).not.toBeNull();
    expect(card("eggs").querySelector(".price-card-trend-line")?.textContent).toBe("Trend:1 scan");
  });
});

describe("price tracker product card", () => {
  it("opens one card at a time, asking for its product", async () => {
    await mountPrices();
    await click(head("milk"));
    await settle();
    expect(callsOf("prices.product")).toEqual([{ trackerId: "t1", key: "milk" }]);
    expect(head("milk").getAttribute("aria-expanded")).toBe("true");
    expect(card("milk").querySelector('[data-testid="product-detail"]')).not.toBeNull();

    await click(head("eggs"));
    await settle();
    expect(callsOf("prices.product").at(-1)).toEqual({ trackerId: "t1", key: "eggs" });
    expect(card("milk").querySelector('[data-testid="product-detail"]')).toBeNull();
    expect(head("milk").getAttribute("aria-expanded")).toBe("false");
    expect(card("eggs").querySelector('[data-testid="product-detail"]')).not.toBeNull();

    await click(head("eggs"));
    expect(screen().querySelector('[data-testid="product-detail"]')).toBeNull();
  });

  it("keeps the opened product open across a reload, asking under the new tracker id", async () => {
    await mountPrices();
    await click(head("milk"));
    await settle();
    await click(buttonByText(screen(), "Refresh"));
    await settle();
    expect(callsOf("prices.product")).toEqual([
      { trackerId: "t1", key: "milk" },
      { trackerId: "t2", key: "milk" },
    ]);
    expect(card("milk").querySelector('[data-testid="product-detail"]')).not.toBeNull();
  });

  it("draws the opened product's chart, figures and history", async () => {
    await mountPrices();
    await click(head("milk"));
    await settle();
    const detail = card("milk").querySelector('[data-testid="product-detail"]') as HTMLElement;
    expect(detail.querySelector(".fluctuation-title")?.textContent).toBe("Price Fluctuation by Date (3 records)");
    expect(detail.querySelector(".fluctuation-range")?.textContent).toBe("Range: $2.00 to $3.00");
    expect([...detail.querySelectorAll(".fluctuation-guide text")].map((t) => t.textContent)).toEqual(["$3.00", "$2.50", "$2.00"]);
    expect([...detail.querySelectorAll(".fluctuation-date")].map((t) => t.textContent)).toEqual(["Jan 5", "Feb 1", "Mar 9"]);
    expect(detail.querySelector(".fluctuation-line")?.getAttribute("stroke-width")).toBe("2.5");
    expect(detail.querySelector(".fluctuation-line")?.getAttribute("filter")).toMatch(/^url\(#fluctuation-shadow-/);
    expect(detail.querySelector(".fluctuation-single")).toBeNull();
    expect(detail.querySelectorAll(".fluctuation-halo")).toHaveLength(2);
    expect([...detail.querySelectorAll(".price-figure")].map((f) => f.textContent)).toEqual([
      "First Recorded$2.00Jan 5",
      "Latest Price$2.50Mar 9",
      "All-Time Low$2.00Best value",
      "Net Fluctuation+$0.5025.0%",
    ]);
    expect(detail.querySelector(".price-history-title")?.textContent).toBe("Complete Price History by Date");
    expect([...detail.querySelectorAll(".price-history thead th")].map((t) => t.textContent)).toEqual(["Store", "Date", "Price", "Change"]);
    expect([...detail.querySelectorAll(".price-history tbody tr")].map((r) => r.textContent)).toEqual([
      "CostcoMar 9, 2026$2.50 -16.7%",
      "WalmartFeb 1, 2026$3.00 +50.0%",
      "CostcoJan 5, 2026$2.00—",
    ]);
    expect([...detail.querySelectorAll(".price-history .change-badge")].map((b) => b.getAttribute("data-direction"))).toEqual([
      "down",
      "up",
      "none",
    ]);
  });

  it("shows a point's tooltip under the pointer, and keeps it for a clicked point until clicked again", async () => {
    await mountPrices();
    await click(head("milk"));
    await settle();
    const point = (i: number) => card("milk").querySelector(`.fluctuation-point[data-index="${i}"]`) as HTMLElement;
    const tooltip = () => card("milk").querySelector('[data-testid="chart-tooltip"]');
    const marker = (i: number) => point(i).querySelector(".fluctuation-marker")!.getAttribute("r");

    const send = (i: number, type: string) =>
      act(async () => {
        point(i).dispatchEvent(new MouseEvent(type, { bubbles: type === "click" }));
      });
    await send(1, "mouseenter");
    expect(tooltip()?.textContent).toBe("Feb 1, 2026$3.00WalmartQty: 2");
    expect(marker(1)).toBe("6");
    expect(marker(0)).toBe("4");
    await send(1, "mouseleave");
    expect(tooltip()).toBeNull();

    await send(0, "click");
    expect(tooltip()?.textContent).toBe("Jan 5, 2026$2.00Costco");
    expect(point(0).getAttribute("aria-pressed")).toBe("true");
    await send(0, "click");
    expect(tooltip()).toBeNull();
    await act(async () => {
      point(2).dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    expect(tooltip()?.textContent).toBe("Mar 9, 2026$2.50Costco");
  });

  it("draws a one-record product as one point in the middle with a dashed line across", async () => {
    await mountPrices();
    await click(head("eggs"));
    await settle();
    const detail = card("eggs").querySelector('[data-testid="product-detail"]') as HTMLElement;
    expect(detail.querySelector(".fluctuation-count")?.textContent).toBe("(1 record)");
    expect(detail.querySelector(".fluctuation-line")).toBeNull();
    expect(detail.querySelector(".fluctuation-area")).toBeNull();
    expect(detail.querySelector(".fluctuation-single")?.getAttribute("stroke-dasharray")).not.toBeNull();
    // No middle guide when the lowest and highest price are one.
    expect([...detail.querySelectorAll(".fluctuation-guide text")].map((t) => t.textContent)).toEqual(["$4.00", "$4.00"]);
    const marker = detail.querySelector(".fluctuation-marker")!;
    expect([marker.getAttribute("cx"), marker.getAttribute("cy")]).toEqual(["252", "68"]);
  });
});

describe("log price point dialog", () => {
  const field = (id: string) => dialog()!.querySelector<HTMLInputElement>(`#log-price-${id}`)!;

  it("starts from the core's fields and offers the product names", async () => {
    await mountPrices();
    await click(buttonByText(screen(), "Add Price Point"));
    await settle();
    expect(dialog()!.querySelector("h2")?.textContent).toBe("Log Price Point");
    expect(dialog()!.querySelector(".price-dialog-subtitle")?.textContent).toBe("Record a price fluctuation for an item");
    expect(
      ["name", "store", "price", "date", "quantity"].map((id) => [
        dialog()!.querySelector(`label[for="log-price-${id}"]`)?.textContent,
        field(id).value,
        field(id).placeholder,
      ]),
    ).toEqual([
      ["Product Name", "", "e.g. Milk 1 Gal, Eggs, Picanha..."],
      ["Store", "", "e.g. Costco, Walmart..."],
      ["Unit Price ($)", "", "0.00"],
      ["Date", "2026-12-14", ""],
      ["Quantity", "1", ""],
    ]);
    expect([field("price").type, field("price").min, field("price").step]).toEqual(["number", "0", "0.01"]);
    expect([field("quantity").type, field("quantity").min, field("quantity").step]).toEqual(["number", "1", "1"]);
    expect(field("date").type).toBe("date");
    expect([...dialog()!.querySelectorAll("#log-price-names option")].map((o) => o.getAttribute("value"))).toEqual(["Milk", "Eggs"]);
    expect(document.activeElement).toBe(field("name"));
  });

  it("presets the product's name from Log New Price, and closes on Escape", async () => {
    await mountPrices();
    await click(head("milk"));
    await settle();
    await click(buttonByText(card("milk"), "Log New Price"));
    await settle();
    expect(callsOf("prices.logDialog")).toEqual([{ presetName: "Milk" }]);
    expect(field("name").value).toBe("Milk");
    await pressKey(field("name"), "Escape");
    expect(dialog()).toBeNull();
  });

  it("stays open with the core's error, then closes and loads again once saved", async () => {
    const answer = deferred<{ saved: boolean; error: string | null }>();
    const answers = [
      Promise.resolve({ saved: false, error: "Please enter a valid price" }),
      answer.promise,
    ];
    await mountPrices((bridge) => bridge.handle("prices.logPrice", () => answers.shift()));
    await click(buttonByText(screen(), "Add Price Point"));
    await settle();
    await typeInto(field("name"), "Eggs");
    await typeInto(field("store"), "Costco");
    await submit(dialog()!.querySelector("form"));
    await settle();
    expect(dialog()!.querySelector('[data-testid="log-price-error"]')?.textContent).toBe("Please enter a valid price");
    expect(callsOf("prices.load")).toHaveLength(1);

    await typeInto(field("price"), "3.5");
    await submit(dialog()!.querySelector("form"));
    // The error line goes at once; the button says it is saving.
    expect(dialog()!.querySelector('[data-testid="log-price-error"]')).toBeNull();
    expect(dialog()!.querySelector<HTMLButtonElement>('button[type="submit"]')?.textContent).toBe("Saving…");
    await act(async () => answer.resolve({ saved: true, error: null }));
    await settle();
    expect(callsOf("prices.logPrice").map((a) => a.fields)).toEqual([
      { name: "Eggs", store: "Costco", price: "", date: "2026-12-14", quantity: "1" },
      { name: "Eggs", store: "Costco", price: "3.5", date: "2026-12-14", quantity: "1" },
    ]);
    expect(dialog()).toBeNull();
    expect(callsOf("prices.load")).toHaveLength(2);
  });

  it("shows the words of a failing save and stays open", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mountPrices((bridge) =>
      bridge.handle("prices.logPrice", () => {
        throw new Error("");
      }),
    );
    await click(buttonByText(screen(), "Add Price Point"));
    await settle();
    await submit(dialog()!.querySelector("form"));
    await settle();
    expect(dialog()!.querySelector('[data-testid="log-price-error"]')?.textContent).toBe("Failed to save record");
    expect(buttonByText(dialog()!, "Save Price Point")).toBeDefined();
  });
});
