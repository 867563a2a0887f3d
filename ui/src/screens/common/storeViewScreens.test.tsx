// The money screens while their store view opens, reloads or fails: on a
// large ledger the core answers store.open and store.refresh later, and the
// screens must say so without blanking what they already drew.
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BudgetsScreen, CategoriesPage, CategoryCard, GoalsScreen, WalletCard, WalletsScreen } from "../../bridge";
import {
  deferred,
  mountApp,
  pullToRefresh,
  settle,
  signedIn,
  type Deferred,
  type MountedApp,
} from "../../testing/appHarness";
import { hostError, type FakeBridge } from "../../testing/fakeBridge";
import { activeMonthState } from "../../testing/monthFixtures";
import { CHOOSERS } from "../categories/testFixtures";
import { forgetChoosers } from "./useChoosers";
import { OPEN_FAILED_TEXT } from "./useStoreView";

function walletCard(name: string): WalletCard {
  return {
    id: name.toLowerCase(),
    name,
    color: "#00D1A0",
    icon: "💰",
    iconIsEmoji: true,
    currency: "usd",
    totals: { balance: 0, income: 0, expenses: 0 },
    balanceText: "$0.00",
    balanceBelowZero: false,
    incomeText: "$0.00",
    expensesText: "$0.00",
    transactionsRoute: `/transactions?wallet=${name.toLowerCase()}`,
  };
}

function categoryCard(name: string): CategoryCard {
  return {
    category: {
      id: name.toLowerCase(),
      name,
      type: "expense",
      icon: "🏷️",
      iconIsEmoji: true,
      initial: name[0],
      color: "#00D1A0",
      transactionCount: 0,
      countText: "0 transactions",
    },
    subcategoryCount: 0,
    summary: "0 transactions",
    subcategories: [],
  };
}

function budgetCard(name: string): BudgetsScreen["budgets"][number] {
  return {
    id: name.toLowerCase(),
    name,
    color: "#00D1A0",
    icon: "📊",
    iconIsEmoji: true,
    letter: name[0],
    spent: 0,
    percent: 0,
    over: false,
    leftText: "$100.00",
    limitLine: "left of $100",
    limitText: "$100",
    percentText: "0% spent",
    usedText: "$0.00 used",
  };
}

function goalCard(name: string): GoalsScreen["goals"][number] {
  return {
    id: name.toLowerCase(),
    name,
    accent: "#2EE6A8",
    icon: "🎯",
    iconIsEmoji: true,
    targetText: "$500",
    savedText: "$0 saved",
    percent: 0,
    percentText: "0%",
    toGoText: "$500 to go",
    reached: false,
  };
}

interface ScreenCase {
  name: string;
  route: string;
  // The command that reads the screen's figures from its view.
  figures: "wallets.screen" | "categories.page" | "budgets.screen" | "goals.screen";
  answer(names: string[]): WalletsScreen | CategoriesPage | BudgetsScreen | GoalsScreen;
  drawnNames(): string[];
  failure: string;
}

const textsOf = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent ?? "");

const SCREENS: ScreenCase[] = [
  {
    name: "wallets",
    route: "/wallets",
    figures: "wallets.screen",
    answer: (names) => ({ wallets: names.map(walletCard), canDelete: names.length > 1 }),
    drawnNames: () => textsOf(".wallet-card .wallet-card-name"),
    failure: "Could not load the wallets.",
  },
  {
    name: "categories",
    route: "/categories",
    figures: "categories.page",
    answer: (names) => ({ sections: [{ type: "expense", label: "Expense", cards: names.map(categoryCard) }] }),
    drawnNames: () => textsOf(".category-card-head .category-name"),
    failure: "Could not load the categories.",
  },
  {
    name: "budgets",
    route: "/budgets",
    figures: "budgets.screen",
    answer: (names) => ({ heading: "Budgets 2026", caption: "March 2026 spending", budgets: names.map(budgetCard), empty: null }),
    drawnNames: () => textsOf(".budget-card .budget-card-name"),
    failure: "Could not load the budgets.",
  },
  {
    name: "goals",
    route: "/goals",
    figures: "goals.screen",
    answer: (names) => ({ goals: names.map(goalCard), empty: null }),
    drawnNames: () => textsOf(".goal-card .goal-card-name"),
    failure: "Could not load the goals.",
  },
];

let app: MountedApp | undefined;

beforeEach(() => {
  vi.useFakeTimers();
  forgetChoosers();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const placeholder = () => document.querySelector<HTMLElement>('[data-testid="view-loading"]');
const refreshMark = () => document.querySelector<HTMLElement>('[data-testid="view-refreshing"]');
const alertText = () => document.querySelector('[role="alert"]')?.textContent ?? null;
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);

describe.each(SCREENS)("the $name screen's store view", (screen) => {
  let names: string[];

  async function mount(answers: (bridge: FakeBridge) => void = () => undefined): Promise<void> {
    app = await mountApp({
      route: screen.route,
      state: signedIn({ isDatabaseOpen: true }),
      setup(bridge) {
        bridge.handle("store.open", () => ({ viewId: "v1" }));
        bridge.handle("store.close", () => ({ done: true }));
        bridge.handle("store.refresh", () => ({ done: true }));
        bridge.handle("screens.choosers", () => CHOOSERS);
        bridge.handle("month.state", () => activeMonthState(2026, 3));
        bridge.handle(screen.figures, () => screen.answer(names));
        answers(bridge);
      },
    });
    await settle();
  }

  beforeEach(() => {
    names = ["Alpha", "Beta"];
  });

  it("shows Loading… until the view has opened and its figures have come, then the figures", async () => {
    const open = deferred<{ viewId: string }>();
    const figures = deferred<unknown>();
    await mount((bridge) => {
      bridge.handle("store.open", () => open.promise);
      bridge.handle(screen.figures, () => figures.promise);
    });
    expect(placeholder()?.getAttribute("role")).toBe("status");
    expect(placeholder()?.getAttribute("aria-live")).toBe("polite");
    expect(placeholder()?.textContent).toBe("Loading…");
    expect(screen.drawnNames()).toEqual([]);
    expect(callsOf(screen.figures)).toHaveLength(0);

    // Opened, but the figures are still on their way: nothing to draw yet.
    await act(async () => open.resolve({ viewId: "v1" }));
    await settle();
    expect(callsOf(screen.figures).map((c) => c.args.viewId)).toEqual(["v1"]);
    expect(placeholder()).not.toBeNull();

    await act(async () => figures.resolve(screen.answer(names)));
    await settle();
    expect(screen.drawnNames()).toEqual(["Alpha", "Beta"]);
    expect(placeholder()).toBeNull();
    expect(refreshMark()).toBeNull();
  });

  it("never reads the view again right after opening it", async () => {
    await mount();
    expect(screen.drawnNames()).toEqual(["Alpha", "Beta"]);
    expect(callsOf("store.open")).toHaveLength(1);
    expect(callsOf("store.load")).toHaveLength(0);
    expect(callsOf("store.refresh")).toHaveLength(0);
    expect(callsOf(screen.figures)).toHaveLength(1);
  });

  it("keeps the figures drawn while a pull reloads the view, with a mark beside the title", async () => {
    let refresh: Deferred<unknown> | undefined;
    await mount((bridge) =>
      bridge.handle("store.refresh", () => {
        refresh = deferred();
        return refresh.promise;
      }),
    );
    await pullToRefresh();
    await settle();
    expect(callsOf("store.refresh").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(screen.drawnNames()).toEqual(["Alpha", "Beta"]);
    expect(placeholder()).toBeNull();
    const mark = refreshMark();
    expect(mark?.getAttribute("role")).toBe("status");
    expect(mark?.getAttribute("aria-live")).toBe("polite");
    expect(mark?.closest("header")).not.toBeNull();

    // The ledger changed meanwhile: once the reload answers, the figures are read again.
    names = ["Alpha", "Beta", "Gamma"];
    await act(async () => refresh!.resolve({ done: true }));
    await settle();
    await settle();
    expect(refreshMark()).toBeNull();
    expect(screen.drawnNames()).toEqual(["Alpha", "Beta", "Gamma"]);
  });

  it("ends the mark and keeps the figures when the reload fails", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mount((bridge) =>
      bridge.handle("store.refresh", () => Promise.reject(hostError("DatabaseError", "The ledger is busy."))),
    );
    const reads = callsOf(screen.figures).length;
    await pullToRefresh();
    await settle();
    expect(callsOf("store.refresh")).toHaveLength(1);
    expect(refreshMark()).toBeNull();
    expect(screen.drawnNames()).toEqual(["Alpha", "Beta"]);
    expect(callsOf(screen.figures)).toHaveLength(reads);
    expect(errors.mock.calls.flat().join(" ")).toContain("The ledger is busy.");
  });

  it.each([
    { message: "No ledger is open.", shown: "No ledger is open." },
    { message: "", shown: OPEN_FAILED_TEXT },
  ])("says why the view could not be opened ($message) and stops loading", async ({ message, shown }) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mount((bridge) => bridge.handle("store.open", () => Promise.reject(hostError("DatabaseError", message))));
    expect(alertText()).toBe(`${screen.failure} ${shown}`);
    expect(placeholder()).toBeNull();
    expect(refreshMark()).toBeNull();
    expect(callsOf(screen.figures)).toHaveLength(0);
    expect(errors).toHaveBeenCalled();
  });

  it("says why the figures could not be read instead of loading for ever", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mount((bridge) =>
      bridge.handle(screen.figures, () => Promise.reject(hostError("UnknownViewError", "This view was closed."))),
    );
    expect(alertText()).toBe(`${screen.failure} This view was closed.`);
    expect(placeholder()).toBeNull();
  });

  it("closes a view whose open answered after the screen was left, and reads nothing from it", async () => {
    const open = deferred<{ viewId: string }>();
    await mount((bridge) => bridge.handle("store.open", () => open.promise));
    // A route whose screen has no store view of its own.
    await act(async () => app!.history.navigate("/settings"));
    await settle();
    expect(placeholder()).toBeNull();
    await act(async () => open.resolve({ viewId: "late" }));
    await settle();
    expect(callsOf("store.close").map((c) => c.args)).toEqual([{ viewId: "late" }]);
    expect(callsOf(screen.figures)).toHaveLength(0);
  });
});
