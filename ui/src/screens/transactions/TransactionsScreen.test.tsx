import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ActiveMonthState, MonthEntry, MonthTransactions, TransactionRow } from "../../bridge";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, submit, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import { detail, editDialog, row } from "./testFixtures";

const NAMES = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

function activeMonth(year: number | "all", monthOfYear: number | "all"): ActiveMonthState {
  const entry: MonthEntry = { year, month: monthOfYear, label: "", key: `${year}-${monthOfYear}` };
  return { selectedYear: year, MONTHS: [entry], activeIdx: 0, activeMonth: entry };
}

let app: MountedApp | undefined;
let rows: TransactionRow[];
let views: number;

beforeEach(() => {
  vi.useFakeTimers();
  rows = [];
  views = 0;
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountScreen(route: string, extra?: (bridge: FakeBridge) => void) {
  app = await mountApp({
    route,
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      // Each store view gets its own id: the screen's is "v1".
      bridge.handle("store.open", () => ({ viewId: `v${++views}` }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("store.refresh", () => ({ done: true }));
      bridge.handle("month.state", () => activeMonth(2024, 3));
      bridge.handle("transactions.month", ({ year, month }): MonthTransactions => ({
        year,
        month,
        title: `${NAMES[month - 1]} ${year}`,
        rows,
      }));
      extra?.(bridge);
    },
  });
  await settle();
  await settle();
}

const screenRows = () => [...document.querySelectorAll<HTMLElement>(".transactions-screen .transaction-row")];
const monthCalls = () => app!.bridge.calls.filter((c) => c.name === "transactions.month");
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');

describe("transactions screen: the month", () => {
  it.each([
    ["the address's month", "/transactions?year=2025&month=11", { year: 2025, month: 11 }, "November 2025"],
    ["the Active month without one", "/transactions", { year: 2024, month: 3 }, "March 2024"],
    ["the Active month when the address's is no month", "/transactions?year=2025&month=13", { year: 2024, month: 3 }, "March 2024"],
  ])("shows %s", async (_, route, asked, title) => {
    await mountScreen(route);
    expect(monthCalls().at(-1)?.args).toEqual({ viewId: "v1", ...asked });
    expect(document.querySelector(".transactions-title")?.textContent).toBe("Transactions");
    expect(document.querySelector(".transactions-month")?.textContent).toBe(title);
  });

  it("says when the month has no transactions", async () => {
    await mountScreen("/transactions?year=2025&month=11");
    expect(screenRows()).toHaveLength(0);
    expect(document.querySelector(".transactions-empty")?.textContent).toBe("No transactions this month");
  });

  it("reads the month again when the core reloads the screen's view", async () => {
    await mountScreen("/transactions?year=2025&month=11");
    rows = [row("t1")];
    await act(() => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(monthCalls()).toHaveLength(2);
    expect(screenRows()).toHaveLength(1);
  });
});

describe("transactions screen: rows", () => {
  it("draws each row as the core words it", async () => {
    rows = [
      row("t1", {
        title: "Coffee",
        color: "#f97316",
        avatar: { icon: "☕", isEmoji: true, letter: "F" },
        categoryChip: "Food › Coffee",
        time: "08:15",
        amountText: "−$4.50",
      }),
      row("t2", { title: "Rent", badge: "pending", recurring: true, pending: true, amountText: "−$1,000.00" }),
      row("t3", { title: "Salary", badge: "income", avatar: { icon: "work", isEmoji: false, letter: "J" }, amountText: "+$3,000.00" }),
    ];
    await mountScreen("/transactions?year=2025&month=11");
    const [coffee, rent, salary] = screenRows();
    expect(coffee.querySelector(".transaction-row-avatar")?.textContent).toBe("☕");
    expect(coffee.style.getPropertyValue("--row-color")).toBe("#f97316");
    expect(coffee.querySelector(".transaction-row-meta")?.textContent).toBe("Food › Coffee08:15");
    expect(coffee.querySelector(".transaction-row-recurring")).toBeNull();
    expect(coffee.querySelector(".transaction-row-amount")?.textContent).toBe("−$4.50");

    expect(rent.querySelector(".transaction-row-recurring")?.getAttribute("title")).toBe("Recurring");
    expect(rent.querySelector(".transaction-row-meta")?.textContent).toBe(" Pending");
    expect(rent.querySelector(".transaction-row-badge")?.classList.contains("is-pending")).toBe(true);
    expect(rent.querySelector(".transaction-row-amount")?.classList.contains("is-pending")).toBe(true);

    expect(salary.querySelector(".transaction-row-avatar")?.textContent).toBe("J");
    expect(salary.querySelector(".transaction-row-badge")?.classList.contains("is-income")).toBe(true);
    expect(salary.querySelector(".transaction-row-amount")?.textContent).toBe("+$3,000.00");
  });

  it.each([
    ["a click", (el: HTMLElement) => click(el)],
    ["Enter", (el: HTMLElement) => pressKey(el, "Enter")],
    ["Space", (el: HTMLElement) => pressKey(el, " ")],
  ])("%s on a row opens its detail", async (_, open) => {
    rows = [row("t1"), row("t2")];
    await mountScreen("/transactions?year=2025&month=11", (bridge) =>
      bridge.handle("transactions.detail", ({ transactionId }) => detail({ id: transactionId, title: `Detail ${transactionId}` })),
    );
    await open(screenRows()[1]);
    await settle();
    expect(app!.bridge.calls.find((c) => c.name === "transactions.detail")?.args).toEqual({ viewId: "v1", transactionId: "t2" });
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Detail t2");
  });
});

describe("transactions screen: changes", () => {
  beforeEach(() => {
    rows = [row("t1")];
  });

  const withDialogs = (bridge: FakeBridge) => {
    bridge.handle("transactions.detail", () => detail());
    bridge.handle("transactions.editDialog", () => editDialog());
    bridge.handle("transactions.saveEdit", () => ({ done: true }));
    bridge.handle("recurring.markPaid", () => ({ done: true }));
  };

  it("Edit in the detail opens the edit dialog; a save reads the month again", async () => {
    await mountScreen("/transactions?year=2025&month=11", withDialogs);
    await click(screenRows()[0]);
    await settle();
    await click(buttonByText(dialog()!, "Edit"));
    await settle();
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Edit Transaction");
    await submit(dialog()!.querySelector("form"));
    await settle();
    expect(dialog()).toBeNull();
    expect(monthCalls()).toHaveLength(2);
  });

  it("a pending payment marked paid closes the detail and reads the month again", async () => {
    await mountScreen("/transactions?year=2025&month=11", (bridge) => {
      withDialogs(bridge);
      bridge.handle("transactions.detail", () => detail({ state: "pending", pending: { ruleId: null } }));
    });
    await click(screenRows()[0]);
    await settle();
    await click(buttonByText(dialog()!, "Mark as Paid / Cleared"));
    await settle();
    expect(dialog()).toBeNull();
    expect(monthCalls()).toHaveLength(2);
  });

  it("Manage Recurring Payments opens the manager in its own view; a cancel there reads the ledger again here", async () => {
    await mountScreen("/transactions?year=2025&month=11", (bridge) => {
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
    const manage = document.querySelector<HTMLButtonElement>('[title="Manage Recurring Payments"]');
    await click(manage);
    await settle();
    await settle();
    expect(app!.bridge.calls.find((c) => c.name === "recurring.manage")?.args).toEqual({ viewId: "v2" });
    await click(buttonByText(dialog()!, "Cancel"));
    await click(buttonByText(document.querySelector(".recurring-confirm")!, "Cancel Recurrence"));
    await settle();
    await settle();
    expect(app!.bridge.calls.find((c) => c.name === "recurring.cancel")?.args).toEqual({ viewId: "v2", ruleId: "r1" });
    expect(app!.bridge.calls.find((c) => c.name === "store.refresh")?.args).toEqual({ viewId: "v1" });
    expect(monthCalls()).toHaveLength(2);
    await click(buttonByText(dialog()!, "Done"));
    await settle();
    expect(dialog()).toBeNull();
    expect(app!.bridge.calls.filter((c) => c.name === "store.close").map((c) => c.args)).toEqual([{ viewId: "v2" }]);
  });
});
