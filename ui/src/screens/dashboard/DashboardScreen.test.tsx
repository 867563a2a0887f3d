import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Dashboard } from "../../bridge";
import { buttonByText, click, mountApp, settle, signedIn, type MountedApp } from "../../testing/appHarness";
import { balanceLinePaths } from "./BalanceLine";

const MONTHS = ["2026-07", "2026-08", "2026-09", "2026-10", "2026-11", "2026-12"].map((key, i) => ({
  key,
  label: ["Jul", "Aug", "Sep", "Oct", "Nov", "Dec"][i],
  income: i * 500,
  expense: 300,
  incomeText: `$${i * 500}.00`,
  expenseText: "$300.00",
}));

function figures(overrides: Partial<Dashboard> = {}): Dashboard {
  return {
    totalBalanceText: "$-1,234.50",
    totalBelowZero: true,
    incomeText: "$2,500.00",
    expenseText: "$3,734.50",
    pendingNotice: "2 recurring payments scheduled pending",
    balanceLine: Array.from({ length: 14 }, (_, i) => ({ date: `2026-12-${String(i + 1).padStart(2, "0")}`, value: i * 10 })),
    months: MONTHS,
    axis: { max: 3000, ticks: [0, 1000, 2000, 3000].map((value) => ({ value, label: value ? `${value / 1000}k` : "0" })) },
    wallets: [
      { id: "w1", name: "Checking", icon: "🏦", iconIsEmoji: true, balanceText: "-$20.00", belowZero: true, route: "/transactions?wallet=w1" },
      { id: "w2", name: "Main Wallet", icon: "Wallet", iconIsEmoji: false, balanceText: "$5.00", belowZero: false, route: "/transactions?wallet=w2" },
    ],
    budgets: [
      { id: "b1", name: "Food", spentText: "$250.00 / $100.00", percent: 100, over: true },
      { id: "b2", name: "Fun", spentText: "$10.00 / $100.00", percent: 10, over: false },
      { id: "b3", name: "Rent", spentText: "$0.00 / $900.00", percent: 0, over: false },
      { id: "b4", name: "Car", spentText: "$50.00 / $100.00", percent: 50, over: false },
    ],
    ...overrides,
  };
}

let app: MountedApp | undefined;
let answer: Dashboard;

function setViewport(width: number): void {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 800,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  setViewport(1280);
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountDashboard(first: Dashboard): Promise<MountedApp> {
  answer = first;
  app = await mountApp({
    route: "/",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("dashboard.figures", () => answer);
    },
  });
  await settle();
  return app;
}

const screen = () => document.querySelector(".dashboard") as HTMLElement;
const text = (selector: string) => screen().querySelector(selector)?.textContent;

describe("dashboard figures", () => {
  it("draws the core's figures as given", async () => {
    await mountDashboard(figures());
    expect(app!.bridge.calls.filter((c) => c.name === "dashboard.figures").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(text('[data-figure="total"]')).toBe("$-1,234.50");
    expect(screen().querySelector('[data-figure="total"]')!.classList.contains("is-negative")).toBe(true);
    expect(text(".dashboard-flows")).toBe("$2,500.00 · $3,734.50");
    expect(text(".dashboard-pending")).toBe("2 recurring payments scheduled pending");
    expect([...screen().querySelectorAll(".months-label")].map((e) => e.textContent)).toEqual(MONTHS.map((m) => m.label));
    expect([...screen().querySelectorAll(".months-tick")].map((e) => e.textContent)).toEqual(["0", "1k", "2k", "3k"]);
    expect(screen().querySelector('[data-testid="months-legend"]')?.textContent).toBe("IncomeExpense");

    const wallets = [...screen().querySelectorAll(".dashboard-wallet")];
    expect(wallets.map((w) => w.querySelector(".dashboard-wallet-name")?.textContent)).toEqual(["Checking", "Main Wallet"]);
    expect(wallets[0].querySelector(".dashboard-wallet-icon")?.textContent).toBe("🏦");
    // A glyph name is never shown as text.
    expect(wallets[1].querySelector(".dashboard-wallet-icon svg")).not.toBeNull();
    expect(wallets[1].textContent).not.toContain("Wallet Balance");
    expect(wallets.map((w) => w.querySelector(".dashboard-wallet-balance")?.className.includes("is-negative"))).toEqual([true, false]);
    expect(wallets[0].textContent).toContain("Balance-$20.00");

    const budgets = [...screen().querySelectorAll(".dashboard-budget")];
    expect(budgets.map((b) => b.querySelector(".dashboard-budget-name")?.textContent)).toEqual(["Food", "Fun", "Rent", "Car"]);
    expect(budgets[0].querySelector(".dashboard-budget-spent")?.textContent).toBe("$250.00 / $100.00");
    const fills = budgets.map((b) => b.querySelector<HTMLElement>(".dashboard-budget-fill")!);
    expect(fills.map((f) => f.style.width)).toEqual(["100%", "10%", "0%", "50%"]);
    expect(fills.map((f) => f.classList.contains("is-over"))).toEqual([true, false, false, false]);
  });

  it("leaves out the notice and the empty sections", async () => {
    await mountDashboard(
      figures({ totalBalanceText: "$0.00", totalBelowZero: false, pendingNotice: null, wallets: [], budgets: [] }),
    );
    expect(text('[data-figure="total"]')).toBe("$0.00");
    expect(screen().querySelector('[data-figure="total"]')!.classList.contains("is-negative")).toBe(false);
    expect(screen().querySelector(".dashboard-pending")).toBeNull();
    expect(screen().querySelector("#dashboard-wallets-title")).toBeNull();
    expect(screen().querySelector("#dashboard-budgets-title")).toBeNull();
    expect(screen().querySelectorAll(".months-group")).toHaveLength(6);
  });

  it("asks again when the core reloads its view", async () => {
    await mountDashboard(figures());
    answer = figures({ totalBalanceText: "$10.00", totalBelowZero: false });
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(text('[data-figure="total"]')).toBe("$10.00");
  });

  it("says why when the figures could not be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mountDashboard(figures());
    app!.unmount();
    app = await mountApp({
      route: "/",
      state: signedIn({ isDatabaseOpen: true }),
      setup(bridge) {
        bridge.handle("store.open", () => ({ viewId: "v1" }));
        bridge.handle("store.close", () => ({}));
        bridge.handle("dashboard.figures", () => {
          throw new Error("The ledger is locked.");
        });
      },
    });
    await settle();
    expect(screen().querySelector('[data-testid="view-error"]')?.textContent).toBe(
      "Could not load the dashboard. The ledger is locked.",
    );
  });
});

describe("dashboard six-month chart", () => {
  const group = (key: string) => screen().querySelector(`[data-month="${key}"]`) as SVGGElement;
  const tooltip = () => screen().querySelector('[data-testid="chart-tooltip"]');

  it.each([
    ["the pointer", "mouseenter", "mouseleave"],
    ["the keyboard", "focusin", "focusout"],
  ])("shows both series of the month under %s", async (_how, enter, leave) => {
    await mountDashboard(figures());
    expect(tooltip()).toBeNull();
    await act(async () => {
      group("2026-09").dispatchEvent(new Event(enter));
    });
    expect(screen().querySelector('[data-testid="months-band"]')).not.toBeNull();
    expect(tooltip()?.textContent).toBe("SepIncome$1000.00Expense$300.00");
    await act(async () => {
      group("2026-09").dispatchEvent(new Event(leave));
    });
    expect(tooltip()).toBeNull();
    expect(screen().querySelector('[data-testid="months-band"]')).toBeNull();
  });

  it("draws bars 10 wide, from the base line to the core's scale", async () => {
    await mountDashboard(figures());
    const bars = [...group("2026-12").querySelectorAll<SVGRectElement>(".months-bar")];
    expect(bars.map((b) => b.getAttribute("width"))).toEqual(["10", "10"]);
    expect(bars.map((b) => b.getAttribute("fill"))).toEqual(["#2EE6A8", "#3B7DD8"]);
    // 2500 of 3000 and 300 of 3000 of the same plot height.
    const [income, expense] = bars.map((b) => Number(b.getAttribute("height")));
    expect(income / expense).toBeCloseTo(2500 / 300, 5);
  });

  it("keeps an empty ledger's bars on the base line", async () => {
    const empty = MONTHS.map((m) => ({ ...m, income: 0, expense: 0 }));
    await mountDashboard(figures({ months: empty, axis: { max: 0, ticks: [{ value: 0, label: "0" }] } }));
    const heights = [...screen().querySelectorAll(".months-bar")].map((b) => b.getAttribute("height"));
    expect(heights).toHaveLength(12);
    expect(new Set(heights)).toEqual(new Set(["0"]));
  });
});

describe("dashboard balance line", () => {
  it("draws a flat line when every point is equal", () => {
    const flat = balanceLinePaths(Array.from({ length: 14 }, (_, i) => ({ date: String(i), value: 0 })));
    const numbers = flat.line.replace(/[MLC]/g, " ").trim().split(/[ ,]+/).map(Number);
    const ys = numbers.filter((_, i) => i % 2 === 1);
    expect(ys.length).toBeGreaterThan(13);
    expect(new Set(ys)).toEqual(new Set([40]));
  });

  it("puts the lowest point at the bottom and the highest at the top", () => {
    const rising = balanceLinePaths([
      { date: "a", value: -50 },
      { date: "b", value: 150 },
    ]);
    expect(rising.line).toBe("M0,78L320,2");
    expect(rising.area).toBe("M0,78L320,2L320,80L0,80Z");
  });
});

describe("dashboard navigation", () => {
  const cases: [string, string, () => Element | null | undefined][] = [
    ["QUAVEL", "/", () => screen().querySelector(".dashboard-brand")],
    ...["Transactions", "Wallets", "Budgets", "Goals", "Settings"].map(
      (label): [string, string, () => Element | undefined] => [
        label,
        `/${label.toLowerCase()}`,
        () => [...screen().querySelectorAll(".dashboard-place")].find((a) => a.textContent === label),
      ],
    ),
    ["the pending notice", "/transactions", () => screen().querySelector(".dashboard-pending")],
    ["Add transaction", "/add", () => buttonByText(screen(), "Add transaction")],
    ["View transactions", "/transactions", () => buttonByText(screen(), "View transactions")],
    ["Manage", "/wallets", () => [...screen().querySelectorAll("a")].find((a) => a.textContent === "Manage")],
    ["See all", "/budgets", () => [...screen().querySelectorAll("a")].find((a) => a.textContent === "See all")],
    ["a wallet card", "/transactions?wallet=w2", () => screen().querySelectorAll(".dashboard-wallet")[1]],
  ];

  it.each(cases)("%s leads to %s", async (_name, route, target) => {
    await mountDashboard(figures());
    // Start somewhere else, so that "/" is a real move too.
    if (route === "/") {
      await act(async () => app!.history.navigate("/?from=test"));
      await settle();
    }
    await click(target());
    expect(app!.route()).toBe(route);
  });

  it("offers the menu and the floating button in the narrow layout, not the links", async () => {
    setViewport(420);
    await mountDashboard(figures());
    expect(screen().querySelector(".dashboard-places")).toBeNull();
    expect(screen().querySelector('[data-testid="months-legend"]')).toBeNull();
    await click(screen().querySelector('[aria-label="Open menu"]'));
    expect(document.querySelector('[data-testid="drawer"]')).not.toBeNull();
    const fab = document.querySelector(".dashboard-fab");
    expect(fab?.textContent).toBe(" Add transaction");
    expect(fab?.querySelector("svg")).not.toBeNull();
    await click(fab);
    expect(app!.route()).toBe("/add");
  });
});
