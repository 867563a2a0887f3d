import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ListLine, ListQuery, TransactionList, TransactionRow, YearChoice } from "../../bridge";
import {
  buttonByText,
  advance,
  click,
  deferred,
  mountApp,
  settle,
  signedIn,
  submit,
  typeInto,
  type MountedApp,
} from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import { activeMonthState, dayLine, daysOf, detail, editDialog, row, transactionList } from "./testFixtures";

// The active month as the core keeps it: every move answers the new state and
// announces it, the announcement travelling on its own.
function activeMonthModel(bridge: FakeBridge, start: { year: YearChoice; index: number }) {
  let year = start.year;
  let index = start.index;
  const answer = () => {
    const state = activeMonthState(year, index);
    setTimeout(() => bridge.emit("month.changed", state), 0);
    return state;
  };
  bridge.handle("month.state", () => activeMonthState(year, index));
  bridge.handle("month.goToMonth", (args) => {
    index = args.index;
    return answer();
  });
  bridge.handle("month.setSelectedYear", (args) => {
    year = args.year;
    if (year === "all") index = 0;
    return answer();
  });
  bridge.handle("month.goToYearMonth", (args) => {
    year = args.year;
    index = args.month === "all" ? 0 : args.month;
    return answer();
  });
  bridge.handle("month.prevYear", () => {
    if (year !== "all") year -= 1;
    return answer();
  });
  bridge.handle("month.nextYear", () => {
    if (year !== "all") year += 1;
    return answer();
  });
}

let app: MountedApp | undefined;
let views: number;
// What the fake core answers: the list's figures and its lines.
let answer: (query: ListQuery) => TransactionList;
let lines: ListLine[];
let stale: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  views = 0;
  lines = [];
  stale = false;
  answer = () => transactionList();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountScreen(route = "/transactions", extra?: (bridge: FakeBridge) => void) {
  app = await mountApp({
    route,
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      // Each store view gets its own id: the screen's is "v1".
      bridge.handle("store.open", () => ({ viewId: `v${++views}` }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("store.refresh", () => ({ done: true }));
      activeMonthModel(bridge, { year: 2024, index: 3 });
      bridge.handle("transactions.list", ({ query }) => answer(query));
      bridge.handle("transactions.lines", ({ offset, limit }) => ({ lines: lines.slice(offset, offset + limit), stale }));
      extra?.(bridge);
    },
  });
  await settle();
  await settle();
}

// A list of these rows under one day, as the core would answer it.
function listing(rows: TransactionRow[], over: Partial<TransactionList> = {}) {
  const days = daysOf(rows);
  lines = days.lines;
  answer = () => transactionList({ lineCount: days.lines.length, headerLines: days.headerLines, shownCount: rows.length, ...over });
}

const calls = (name: string) => app!.bridge.calls.filter((c) => c.name === name);
const queries = () => calls("transactions.list").map((c) => c.args.query as ListQuery);
const lastQuery = () => queries().at(-1);
const screen = () => document.querySelector<HTMLElement>(".transactions-screen")!;
const screenRows = () => [...screen().querySelectorAll<HTMLElement>(".transaction-row")];
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const byTitle = (title: string) => screen().querySelector<HTMLButtonElement>(`[title="${title}"]`);
const today = new Date();

const PLAIN: ListQuery = { year: 2024, monthIndex: 3, type: "all", status: "all", categoryId: "all", walletId: null, search: "" };

describe("transactions list: what it asks for", () => {
  it.each([
    ["the active month without parameters", "/transactions", null, {}],
    ["all months of 2025", "/transactions?year=2025&month=all", ["month.goToYearMonth", { year: 2025, month: "all" }], { year: 2025, monthIndex: 0 }],
    ["March of every year", "/transactions?year=all&month=3", ["month.goToYearMonth", { year: "all", month: 3 }], { year: "all", monthIndex: 3 }],
    ["a year alone keeps the month", "/transactions?year=2023", ["month.setSelectedYear", { year: 2023 }], { year: 2023 }],
    ["a month alone keeps the year", "/transactions?month=7", ["month.goToMonth", { index: 7 }], { monthIndex: 7 }],
    ["a month that is none is ignored", "/transactions?year=2023&month=13", ["month.setSelectedYear", { year: 2023 }], { year: 2023 }],
    ["one wallet", "/transactions?wallet=w2", null, { walletId: "w2" }],
  ] as const)("%s", async (_, route, move, expected) => {
    await mountScreen(route);
    const moves = app!.bridge.calls.filter((c) => c.name.startsWith("month.") && c.name !== "month.state");
    expect(moves.map((c) => [c.name, c.args])).toEqual(move ? [move] : []);
    // Never first asked for the period the route moves away from.
    expect(queries()).toEqual([{ ...PLAIN, ...expected }]);
    expect(calls("transactions.list")[0].args.viewId).toBe("v1");
  });

  it("asks for a route's whole period at once, and only once", async () => {
    const moved = deferred<ReturnType<typeof activeMonthState>>();
    await mountScreen("/transactions?year=2025&month=6", (bridge) => bridge.handle("month.goToYearMonth", () => moved.promise));
    expect(queries()).toEqual([{ ...PLAIN, year: 2025, monthIndex: 6 }]);
    moved.resolve(activeMonthState(2025, 6));
    await settle();
    expect(queries()).toEqual([{ ...PLAIN, year: 2025, monthIndex: 6 }]);
  });

  it("waits for a route's year alone to be applied before asking", async () => {
    const moved = deferred<ReturnType<typeof activeMonthState>>();
    await mountScreen("/transactions?year=2025", (bridge) => bridge.handle("month.setSelectedYear", () => moved.promise));
    expect(calls("transactions.list")).toHaveLength(0);
    moved.resolve(activeMonthState(2025, 3));
    await settle();
    expect(queries()).toEqual([{ ...PLAIN, year: 2025, monthIndex: 3 }]);
  });

  it("follows the active month when it changes elsewhere", async () => {
    await mountScreen();
    await act(() => app!.bridge.emit("month.changed", activeMonthState(2022, 11)));
    await settle();
    expect(lastQuery()).toEqual({ ...PLAIN, year: 2022, monthIndex: 11 });
  });

  it("keeps only the latest answer", async () => {
    const slow = deferred<TransactionList>();
    await mountScreen("/transactions", (bridge) =>
      bridge.handle("transactions.list", ({ query }) =>
        query.monthIndex === 5 ? slow.promise : transactionList({ expenseText: `$${query.monthIndex}.00` }),
      ),
    );
    await click(buttonByText(screen(), "May"));
    await settle();
    await click(buttonByText(screen(), "June"));
    await settle();
    slow.resolve(transactionList({ expenseText: "$5.00" }));
    await settle();
    expect(screen().querySelector(".period-total.is-expense")?.textContent).toBe("Expense$6.00");
  });

  it("sends the search as typed; opening or closing the search empties it", async () => {
    await mountScreen();
    await click(screen().querySelector('[aria-label="Search transactions"]'));
    const input = screen().querySelector<HTMLInputElement>(".transactions-search")!;
    expect(input.placeholder).toBe("Search transactions…");
    expect(document.activeElement).toBe(input);
    await typeInto(input, "cof ");
    await settle();
    expect(lastQuery()?.search).toBe("cof ");
    await click(screen().querySelector('[aria-label="Search transactions"]'));
    await settle();
    expect(screen().querySelector(".transactions-search")).toBeNull();
    expect(lastQuery()?.search).toBe("");
  });

  it("the type switch and Pending (n) set the filters", async () => {
    answer = () => transactionList({ pendingCount: 2 });
    await mountScreen();
    await click(buttonByText(screen(), "Income"));
    await settle();
    expect(lastQuery()).toMatchObject({ type: "income", status: "all" });
    const pending = buttonByText(screen(), "Pending (2)")!;
    await click(pending);
    await settle();
    expect(lastQuery()).toMatchObject({ type: "income", status: "pending" });
    expect(pending.getAttribute("aria-pressed")).toBe("true");
    await click(pending);
    await settle();
    expect(lastQuery()?.status).toBe("all");
  });

  it("has no Pending button without pending payments", async () => {
    await mountScreen();
    expect(screen().querySelector(".pending-toggle")).toBeNull();
  });
});

describe("transactions list: header", () => {
  it.each([
    [420, "Recurring Schedules"],
    [1280, "Manage Recurring Payments"],
  ])("the recurring button at %s px is titled %s, with a dot while a rule is active", async (width, title) => {
    const viewport = (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM;
    viewport.setViewport({ width, height: 800 });
    answer = () => transactionList({ hasActiveRule: true });
    await mountScreen();
    expect(byTitle(title)?.querySelector('[data-testid="active-rule-dot"]')).not.toBeNull();
    viewport.setViewport({ width: 1024, height: 768 });
  });

  it("names the route's wallet beside the title and badges the filter count", async () => {
    answer = () =>
      transactionList({ wallet: { id: "w2", name: "Savings", icon: "🐷", iconIsEmoji: true, color: "#3B7DD8" }, activeFilterCount: 2 });
    await mountScreen("/transactions?wallet=w2");
    expect(screen().querySelector(".transactions-wallet")?.textContent).toBe("🐷Savings");
    const filter = byTitle("Filter Transactions")!;
    expect(filter.textContent).toBe("2");
    expect(filter.classList.contains("is-active")).toBe(true);
  });

  it("the year control moves the year; its steps are off for all years", async () => {
    await mountScreen();
    const select = screen().querySelector<HTMLSelectElement>(".year-control-select")!;
    expect([...select.options].map((o) => o.textContent)).toEqual(["All Years", "2026", "2025", "2024", "2023", "2022"]);
    await click(byTitle("Previous Year"));
    await click(byTitle("Next Year"));
    expect(calls("month.prevYear")).toHaveLength(1);
    expect(calls("month.nextYear")).toHaveLength(1);
    await act(async () => {
      select.value = "all";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(calls("month.setSelectedYear").map((c) => c.args)).toEqual([{ year: "all" }]);
    expect([byTitle("Previous Year")!.disabled, byTitle("Next Year")!.disabled]).toEqual([true, true]);
    expect(lastQuery()).toMatchObject({ year: "all", monthIndex: 0 });
  });
});

describe("transactions list: chips, banner, chart and empty state", () => {
  const CHIPS = [
    { kind: "year", label: "All Years" },
    { kind: "month", label: "All Months" },
    { kind: "category", label: "Food" },
    { kind: "status", label: "Pending" },
    { kind: "type", label: "Expense" },
  ] as const;

  it("shows the chips the core lists", async () => {
    answer = () => transactionList({ chips: [...CHIPS], activeFilterCount: 5 });
    await mountScreen();
    const chips = screen().querySelector('[data-testid="filter-chips"]')!;
    expect(chips.textContent).toBe("Filtered by:All YearsAll MonthsFoodPendingExpenseClear all");
  });

  it.each([
    ["year", ["month.setSelectedYear", { year: today.getFullYear() }], {}],
    ["month", ["month.goToMonth", { index: today.getMonth() + 1 }], {}],
    ["category", null, { categoryId: "all" }],
    ["status", null, { status: "all" }],
    ["type", null, { type: "all" }],
  ] as const)("removing the %s chip", async (kind, move, expected) => {
    answer = () => transactionList({ chips: [...CHIPS], activeFilterCount: 5, categories: [{ id: "food", name: "Food" }] });
    await mountScreen();
    // Set every filter first, through the dialog.
    await click(byTitle("Filter Transactions"));
    await click(buttonByText(dialog()!, "Expense"));
    await click(buttonByText(dialog()!, "Pending"));
    const category = dialog()!.querySelector<HTMLSelectElement>("select")!;
    await act(async () => {
      category.value = "food";
      category.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await click(buttonByText(dialog()!, "Done"));
    await settle();
    const before = app!.bridge.calls.length;
    await click(screen().querySelector(`[data-kind="${kind}"] button`));
    await settle();
    const moves = app!.bridge.calls.slice(before).filter((c) => c.name.startsWith("month."));
    expect(moves.map((c) => [c.name, c.args])).toEqual(move ? [move] : []);
    expect(lastQuery()).toMatchObject({ type: "expense", status: "pending", categoryId: "food", ...expected });
  });

  it("Clear all resets the filters and the month, and keeps the search and the wallet", async () => {
    answer = () => transactionList({ chips: [{ kind: "type", label: "Income" }], activeFilterCount: 2 });
    await mountScreen("/transactions?wallet=w2");
    await click(buttonByText(screen(), "Income"));
    await click(screen().querySelector('[aria-label="Search transactions"]'));
    await typeInto(screen().querySelector(".transactions-search"), "rent");
    await settle();
    await click(buttonByText(screen(), "Clear all"));
    await settle();
    expect(calls("month.goToYearMonth").map((c) => c.args)).toEqual([{ year: today.getFullYear(), month: today.getMonth() + 1 }]);
    expect(lastQuery()).toEqual({
      ...PLAIN,
      year: today.getFullYear(),
      monthIndex: today.getMonth() + 1,
      walletId: "w2",
      search: "rent",
    });
  });

  it("shows the search banner; Clear Search empties the search", async () => {
    answer = (query) => transactionList({ searchBanner: query.search ? `Searching all transactions for "${query.search}" (3 found)` : null });
    await mountScreen();
    await click(screen().querySelector('[aria-label="Search transactions"]'));
    await typeInto(screen().querySelector(".transactions-search"), "tea");
    await settle();
    expect(screen().querySelector(".search-banner-text")?.textContent).toBe('Searching all transactions for "tea" (3 found)');
    await click(buttonByText(screen(), "Clear Search"));
    await settle();
    expect(lastQuery()?.search).toBe("");
    expect(screen().querySelector(".search-banner")).toBeNull();
  });

  it("the empty state's buttons widen the period", async () => {
    answer = () =>
      transactionList({
        empty: {
          title: "No transactions",
          line: "Nothing recorded in March 2024",
          viewAllYears: "View All Years (12 total)",
          viewAllMonths: "View All Months in 2024",
        },
      });
    await mountScreen();
    const empty = screen().querySelector<HTMLElement>('[data-testid="list-empty"]')!;
    expect(empty.textContent).toBe("No transactionsNothing recorded in March 2024View All Years (12 total)View All Months in 2024");
    await click(buttonByText(empty, "View All Months in 2024"));
    await click(buttonByText(screen().querySelector('[data-testid="list-empty"]')!, "View All Years (12 total)"));
    await settle();
    expect(app!.bridge.calls.filter((c) => c.name === "month.goToMonth" || c.name === "month.setSelectedYear").map((c) => [c.name, c.args])).toEqual([
      ["month.goToMonth", { index: 0 }],
      ["month.setSelectedYear", { year: "all" }],
    ]);
  });

  it("the chart shows while the core draws rings and the chart switch is on; it folds", async () => {
    const ring = { label: "Expenses", accent: "#FF6B5E", totalText: "$5.00", slices: [] };
    answer = () => transactionList({ rings: { expense: ring, income: null } });
    await mountScreen();
    const toggle = buttonByText(screen(), "Spending by Category")!;
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(screen().querySelectorAll(".category-ring")).toHaveLength(1);
    await click(toggle);
    expect(screen().querySelectorAll(".category-ring")).toHaveLength(0);
    await click(byTitle("Filter Transactions"));
    const chartSwitch = dialog()!.querySelector<HTMLElement>('[role="switch"]')!;
    expect(chartSwitch.getAttribute("aria-checked")).toBe("true");
    await click(chartSwitch);
    expect(screen().querySelector(".spending-chart")).toBeNull();
  });

  it("no chart when the core has none", async () => {
    await mountScreen();
    expect(screen().querySelector(".spending-chart")).toBeNull();
  });

  it("draws the three totals, the balance below zero in its warning tone", async () => {
    answer = () => transactionList({ expenseText: "$12.00", incomeText: "$0.00", balanceText: "-$12.00", balanceBelowZero: true });
    await mountScreen();
    const totals = [...screen().querySelectorAll(".period-total")];
    expect(totals.map((t) => t.textContent)).toEqual(["Expense$12.00", "Income$0.00", "Balance-$12.00"]);
    expect(totals[2].classList.contains("is-below-zero")).toBe(true);
  });
});

describe("transactions list: filter dialog", () => {
  beforeEach(() => {
    answer = () => transactionList({ categories: [{ id: "food", name: "Food" }, { id: "pay", name: "Salary" }] });
  });

  it("every choice applies at once", async () => {
    await mountScreen();
    await click(byTitle("Filter Transactions"));
    const box = dialog()!;
    expect(box.querySelector("h2")?.textContent).toBe("Filter & View Options");
    expect(box.textContent).toContain("Filter by year, month, type or category");
    expect([...box.querySelectorAll(".filter-months button")].map((b) => b.textContent)).toEqual([
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    ]);
    expect(buttonByText(box, "Mar")?.getAttribute("aria-pressed")).toBe("true");

    await click(buttonByText(box, "2023"));
    await click(buttonByText(box, "Oct"));
    await click(buttonByText(box, "Income"));
    await click(buttonByText(box, "Cleared"));
    const category = box.querySelector<HTMLSelectElement>("select")!;
    expect([...category.options].map((o) => o.textContent)).toEqual(["All Categories", "Food", "Salary"]);
    await act(async () => {
      category.value = "pay";
      category.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(dialog()).not.toBeNull();
    expect(lastQuery()).toEqual({ ...PLAIN, year: 2023, monthIndex: 10, type: "income", status: "cleared", categoryId: "pay" });
    await click(buttonByText(dialog()!, "All Months"));
    await settle();
    expect(lastQuery()?.monthIndex).toBe(0);
    await click(buttonByText(dialog()!, "Done"));
    expect(dialog()).toBeNull();
  });

  it("Reset All brings back every filter and today's month, keeping the search", async () => {
    await mountScreen();
    await click(screen().querySelector('[aria-label="Search transactions"]'));
    await typeInto(screen().querySelector(".transactions-search"), "x");
    await click(byTitle("Filter Transactions"));
    await click(buttonByText(dialog()!, "All Years"));
    await click(buttonByText(dialog()!, "Expense"));
    await click(buttonByText(dialog()!, "Pending"));
    await click(buttonByText(dialog()!, "Reset All"));
    await settle();
    expect(dialog()).not.toBeNull();
    expect(lastQuery()).toEqual({ ...PLAIN, year: today.getFullYear(), monthIndex: today.getMonth() + 1, search: "x" });
  });

  it("locks the page's scrolling while it is open", async () => {
    await mountScreen();
    await click(byTitle("Filter Transactions"));
    expect(document.documentElement.classList.contains("is-scroll-locked")).toBe(true);
    await click(buttonByText(dialog()!, "Done"));
    expect(document.documentElement.classList.contains("is-scroll-locked")).toBe(false);
  });
});

describe("transactions list: the lines", () => {
  const lineCalls = () => calls("transactions.lines").map((c) => c.args);

  it("asks for the lines in windows of the shown list and draws days and rows", async () => {
    lines = [
      dayLine({ weekday: "Friday", dayText: "Nov 28", today: true, countText: "· 2 txs", netText: "+$2.00", netBelowZero: false }),
      { kind: "row", row: row("t1", { title: "Coffee" }) },
      { kind: "row", row: row("t2", { title: "Refund" }) },
      dayLine({ weekday: "Thursday", dayText: "Nov 27", countText: "· 1 tx", netText: "−$4.50", netBelowZero: true }),
      { kind: "row", row: row("t3", { title: "Tea" }) },
    ];
    answer = () => transactionList({ listId: "L7", lineCount: 5, headerLines: [0, 3] });
    await mountScreen();
    await settle();
    expect(lineCalls()).toEqual([{ viewId: "v1", listId: "L7", offset: 0, limit: 100 }]);
    const days = [...screen().querySelectorAll(".day-header")];
    expect(days.map((d) => d.textContent)).toEqual(["FridayNov 28Today· 2 txs+$2.00", "ThursdayNov 27· 1 tx−$4.50"]);
    expect(days.map((d) => d.querySelector(".day-header-net")!.classList.contains("is-below-zero"))).toEqual([false, true]);
    expect(screenRows().map((r) => r.querySelector(".transaction-row-title")?.textContent)).toEqual(["Coffee", "Refund", "Tea"]);
  });

  it("draws the first lines that came with the list without asking for them", async () => {
    const first: ListLine[] = [dayLine(), { kind: "row", row: row("t1", { title: "Coffee" }) }];
    answer = () => transactionList({ listId: "L3", lineCount: 2, headerLines: [0], firstLines: first });
    await mountScreen();
    await settle();
    expect(lineCalls()).toEqual([]);
    expect(screenRows().map((r) => r.querySelector(".transaction-row-title")?.textContent)).toEqual(["Coffee"]);
  });

  it("keeps only the lines near the screen in the page, placeholders until their window comes", async () => {
    const held = deferred<{ lines: ListLine[]; stale: boolean }>();
    answer = () => transactionList({ lineCount: 100_000, headerLines: [0] });
    await mountScreen("/transactions", (bridge) => bridge.handle("transactions.lines", () => held.promise));
    await settle();
    const drawn = screen().querySelectorAll(".list-line");
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(50);
    expect(screen().querySelectorAll(".list-line-placeholder")).toHaveLength(drawn.length);
    expect(lineCalls()).toEqual([{ viewId: "v1", listId: "L1", offset: 0, limit: 100 }]);
    held.resolve({ lines: [dayLine(), ...Array.from({ length: 99 }, (_, i): ListLine => ({ kind: "row", row: row(`t${i}`) }))], stale: false });
    await settle();
    expect(screen().querySelectorAll(".list-line-placeholder")).toHaveLength(0);
    expect(screenRows().length).toBe(drawn.length - 1);
  });

  it("drops its windows when the list changes and asks for the new list's", async () => {
    listing([row("t1")]);
    await mountScreen();
    await settle();
    const first = answer;
    answer = (query) => ({ ...first(query), listId: "L2" });
    await click(buttonByText(screen(), "Expense"));
    await settle();
    await settle();
    expect(lineCalls().map((c) => c.listId)).toEqual(["L1", "L2"]);
  });

  it("asks for the list again when its lines are stale, then the lines of the new answer", async () => {
    listing([row("t1")]);
    stale = true;
    await mountScreen();
    await settle();
    stale = false;
    // Lets the second answer's render and its after-paint effects run.
    await advance(100);
    expect(calls("transactions.list")).toHaveLength(2);
    expect(queries()[1]).toEqual(queries()[0]);
    expect(lineCalls()).toHaveLength(2);
    expect(screenRows()).toHaveLength(1);
  });

  it("a sideways drag on the list goes to the next month", async () => {
    listing([row("t1")]);
    await mountScreen();
    await settle();
    const days = screen().querySelector<HTMLElement>(".transactions-days")!;
    const at = (type: string, clientX: number) =>
      act(async () => {
        days.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1, button: 0, clientX, clientY: 300 }));
      });
    await at("pointerdown", 300);
    await at("pointermove", 250);
    await at("pointermove", 180);
    expect(days.style.transform).toBe("translateX(-120px)");
    await at("pointerup", 180);
    await settle();
    expect(calls("month.goToMonth").map((c) => c.args)).toEqual([{ index: 4 }]);
    expect(days.style.transform).toBe("");
    expect(lastQuery()?.monthIndex).toBe(4);
  });
});

describe("transactions list: rows and changes", () => {
  const withDialogs = (bridge: FakeBridge) => {
    bridge.handle("transactions.detail", ({ transactionId }) => detail({ id: transactionId, title: `Detail ${transactionId}` }));
    bridge.handle("transactions.editDialog", () => editDialog());
    bridge.handle("transactions.saveEdit", () => ({ done: true }));
    bridge.handle("recurring.markPaid", () => ({ done: true }));
  };

  beforeEach(() => listing([row("t1"), row("t2")]));

  async function openRow(index: number) {
    await settle();
    await click(screenRows()[index]);
    await settle();
  }

  it("a row opens its detail", async () => {
    await mountScreen("/transactions", withDialogs);
    await openRow(1);
    expect(calls("transactions.detail").map((c) => c.args)).toEqual([{ viewId: "v1", transactionId: "t2" }]);
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Detail t2");
  });

  it("Edit in the detail opens the edit dialog; a save asks for the list again", async () => {
    await mountScreen("/transactions", withDialogs);
    await openRow(0);
    await click(buttonByText(dialog()!, "Edit"));
    await settle();
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Edit Transaction");
    await submit(dialog()!.querySelector("form"));
    await settle();
    expect(dialog()).toBeNull();
    expect(calls("transactions.list")).toHaveLength(2);
  });

  it("a pending payment marked paid closes the detail and asks for the list again", async () => {
    await mountScreen("/transactions", (bridge) => {
      withDialogs(bridge);
      bridge.handle("transactions.detail", () => detail({ state: "pending", pending: { ruleId: null } }));
    });
    await openRow(0);
    await click(buttonByText(dialog()!, "Mark as Paid / Cleared"));
    await settle();
    expect(dialog()).toBeNull();
    expect(calls("transactions.list")).toHaveLength(2);
  });

  it("the recurring manager works in its own view; a cancel there reads the ledger again here", async () => {
    await mountScreen("/transactions", (bridge) => {
      bridge.handle("recurring.manage", () => ({
        hasRules: true,
        emptyText: "",
        emptyHint: "",
        noActiveText: "",
        activeHeading: "Active Schedules (1)",
        active: [
          {
            id: "r1",
            title: "Rent",
            amountText: "-$1000.00",
            scheduleText: "Repeats monthly on day 1",
            nextText: "Next: Dec 01, 2025",
            categoryName: null,
            confirmMessage: "Sure?",
          },
        ],
        cancelled: [],
      }));
      bridge.handle("recurring.cancel", () => ({ done: true }));
    });
    await click(byTitle("Manage Recurring Payments"));
    await settle();
    await settle();
    expect(calls("recurring.manage").map((c) => c.args)).toEqual([{ viewId: "v2" }]);
    await click(buttonByText(dialog()!, "Cancel"));
    await click(buttonByText(document.querySelector(".recurring-confirm")!, "Cancel Recurrence"));
    await settle();
    await settle();
    expect(calls("recurring.cancel").map((c) => c.args)).toEqual([{ viewId: "v2", ruleId: "r1" }]);
    expect(calls("store.refresh").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(calls("transactions.list")).toHaveLength(2);
    await click(buttonByText(dialog()!, "Done"));
    await settle();
    expect(dialog()).toBeNull();
  });

  it("asks for the list again when the core reloads the screen's view", async () => {
    await mountScreen();
    await act(() => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(calls("transactions.list")).toHaveLength(2);
  });
});
