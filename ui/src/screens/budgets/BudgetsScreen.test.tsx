import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BudgetCard, BudgetDialog, BudgetFields, BudgetsScreen, YearChoice } from "../../bridge";
import { PULL_EXCLUDED_ATTRIBUTE } from "../../app/layout/pullToRefresh";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, typeInto, type MountedApp } from "../../testing/appHarness";
import { hostError, type FakeBridge } from "../../testing/fakeBridge";
import { activeMonthState } from "../../testing/monthFixtures";
import { CHOOSERS } from "../categories/testFixtures";
import { forgetChoosers } from "../common/useChoosers";

function budget(id: string, overrides: Partial<BudgetCard> = {}): BudgetCard {
  return {
    id,
    name: `Budget ${id}`,
    color: "#00D1A0",
    icon: "📊",
    iconIsEmoji: true,
    letter: "B",
    spent: 40,
    percent: 40,
    over: false,
    leftText: "$60.00",
    limitLine: "left of $100",
    limitText: "$100",
    percentText: "40% spent",
    usedText: "$40.00 used",
    ...overrides,
  };
}

function screenOf(cards: BudgetCard[], caption = "March 2026 spending"): BudgetsScreen {
  return {
    heading: "Budgets 2026",
    caption,
    budgets: cards,
    empty: cards.length === 0 ? { title: "No budgets yet", line: "Create a budget to start tracking spending." } : null,
  };
}

const START: BudgetFields = { icon: "📊", name: "", limit: "", categoryId: "", color: "#00D1A0" };
const CATEGORIES = [
  { id: "", name: "All categories (total spend)" },
  { id: "c1", name: "Food" },
  { id: "c2", name: "Groceries" },
];
const dialogOf = (budgetId: string | null, fields: BudgetFields): BudgetDialog => ({
  budgetId,
  title: budgetId === null ? "New Budget" : "Edit Budget",
  confirmLabel: budgetId === null ? "Create" : "Save",
  cancelLabel: "Cancel",
  namePlaceholder: "Budget name",
  limitPlaceholder: "Amount limit",
  fields,
  categories: CATEGORIES,
});
const CONFIRMATION = {
  title: "Delete Budget",
  message: "Are you sure you want to delete this budget?",
  confirmLabel: "Delete",
  cancelLabel: "Cancel",
  destructive: true,
};

let app: MountedApp | undefined;
let answer: BudgetsScreen;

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

async function mountBudgets(cards: BudgetCard[], extra?: (bridge: FakeBridge) => void, at = activeMonthState(2026, 3)) {
  answer = screenOf(cards);
  let current = at;
  app = await mountApp({
    route: "/budgets",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("screens.choosers", () => CHOOSERS);
      bridge.handle("month.state", () => current);
      bridge.handle("month.goToMonth", ({ index }) => (current = activeMonthState(current.selectedYear, index)));
      bridge.handle("budgets.screen", () => answer);
      bridge.handle("budgets.newDialog", () => dialogOf(null, START));
      bridge.handle("budgets.deleteConfirmation", () => CONFIRMATION);
      bridge.handle("budgets.delete", () => ({ done: true }));
      bridge.handle("budgets.save", () => ({ done: true }));
      bridge.handle("budgets.editDialog", ({ budgetId }) => {
        const found = answer.budgets.find((b) => b.id === budgetId);
        return found ? dialogOf(budgetId, { icon: found.icon, name: found.name, limit: "100", categoryId: "c2", color: found.color }) : null;
      });
      extra?.(bridge);
    },
  });
  await settle();
  return app;
}

const cards = () => [...document.querySelectorAll<HTMLElement>(".budget-card")];
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]');
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);
const asked = () => callsOf("budgets.screen").map((c) => ({ year: c.args.year as YearChoice, monthIndex: c.args.monthIndex }));
const figure = (card: HTMLElement, name: string) => card.querySelector<HTMLElement>(`[data-figure="${name}"]`)!;
const nameField = () => dialog()!.querySelector<HTMLInputElement>("#budget-name")!;
const limitField = () => dialog()!.querySelector<HTMLInputElement>("#budget-limit")!;
const categoryField = () => dialog()!.querySelector<HTMLSelectElement>("#budget-category")!;

async function choose(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

describe("budgets screen and the active month", () => {
  it("asks for the active month, and again for the month chosen in the strip", async () => {
    await mountBudgets([budget("1")]);
    expect(asked()).toEqual([{ year: 2026, monthIndex: 3 }]);
    expect(document.querySelector(".money-title")?.textContent).toBe("Budgets 2026");
    expect(document.querySelector(".budgets-caption")?.textContent).toBe("March 2026 spending");
    expect(document.querySelector(".budgets-caption svg")).not.toBeNull();

    await click(buttonByText(document, "All Months"));
    await settle();
    expect(callsOf("month.goToMonth").map((c) => c.args)).toEqual([{ index: 0 }]);
    expect(asked()).toEqual([
      { year: 2026, monthIndex: 3 },
      { year: 2026, monthIndex: 0 },
    ]);
  });

  it("follows a month changed elsewhere and a reload of its own view", async () => {
    await mountBudgets([budget("1")]);
    await act(async () => app!.bridge.emit("month.changed", activeMonthState("all", 7)));
    await settle();
    expect(asked().at(-1)).toEqual({ year: "all", monthIndex: 7 });
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(asked()).toHaveLength(3);
    expect(asked().at(-1)).toEqual({ year: "all", monthIndex: 7 });
  });

  it.each([
    // [start month, pointer path, month asked for next or null]
    ["a drag past 70 px to the left", 3, [300, 250, 220], 4],
    ["a drag past 70 px to the right", 3, [300, 350, 380], 2],
    ["a short drag springs back", 3, [300, 260, 240], null],
    ["December does not go on into the next year", 12, [300, 200, 100], null],
    ["All Months does not go back into the previous year", 0, [300, 400, 500], null],
  ] as const)("%s", async (_name, start, path, expected) => {
    await mountBudgets([budget("1")], undefined, activeMonthState(2026, start));
    const list = document.querySelector<HTMLElement>(".budgets-list")!;
    const at = (type: string, clientX: number, timeStamp: number) =>
      act(async () => {
        const event = new PointerEvent(type, { bubbles: true, pointerId: 1, button: 0, clientX, clientY: 300 });
        // Slow enough that only the distance decides.
        Object.defineProperty(event, "timeStamp", { value: timeStamp });
        list.dispatchEvent(event);
      });
    await at("pointerdown", path[0], 0);
    await at("pointermove", path[1], 1000);
    await at("pointermove", path[2], 2000);
    expect(list.style.transform).toBe(`translateX(${path[2] - path[0]}px)`);
    await at("pointerup", path[2], 3000);
    await settle();
    expect(list.style.transform).toBe("");
    expect(callsOf("month.goToMonth").map((c) => c.args.index)).toEqual(expected === null ? [] : [expected]);
    expect(callsOf("month.goToYearMonth")).toHaveLength(0);
  });

  it("says why instead of loading for ever when the month cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mountBudgets([budget("1")], (bridge) =>
      bridge.handle("month.state", () => Promise.reject(hostError("CoreError", "The month is unknown."))),
    );
    expect(document.querySelector('[data-testid="view-error"]')?.textContent).toBe(
      "Could not load the budgets. The month is unknown.",
    );
    expect(asked()).toHaveLength(0);
  });

  it("keeps the budget list out of pull-to-refresh", async () => {
    await mountBudgets([budget("1")]);
    expect(document.querySelector(".budgets-list")?.hasAttribute(PULL_EXCLUDED_ATTRIBUTE)).toBe(true);
  });
});

describe("budget cards", () => {
  it("draws each card from the answer, in the error colour only when over", async () => {
    await mountBudgets([
      budget("1", { name: "Food", color: "#3B82F6" }),
      budget("2", {
        name: "Rent",
        icon: "Home",
        iconIsEmoji: false,
        letter: "R",
        color: "#F5C056",
        percent: 100,
        over: true,
        leftText: "$0.00",
        percentText: "100% spent",
        usedText: "$150.00 used",
      }),
    ]);
    const [food, rent] = cards();
    expect(food.querySelector(".budget-card-name")?.textContent).toBe("Food");
    expect(food.querySelector(".budget-card-left")?.textContent).toBe("$60.00 left of $100");
    expect(food.querySelector(".budget-card-emoji")?.textContent).toBe("📊");
    expect(figure(food, "limit").textContent).toBe("$100");
    expect(figure(food, "limit").style.color.toLowerCase()).toMatch(/^(#3b82f6|rgb\(59, 130, 246\))$/);
    expect(food.querySelector<HTMLElement>(".money-tile")?.style.background.toLowerCase()).toMatch(
      /^(#3b82f620|rgba\(59, 130, 246, 0\.12\d*\))$/,
    );
    expect(food.querySelector<HTMLElement>(".money-progress-fill")?.style.width).toBe("40%");
    expect(figure(food, "percent").textContent).toBe("40% spent");
    expect(figure(food, "used").textContent).toBe("$40.00 used");
    for (const name of ["left", "limit", "percent", "used"]) {
      expect(figure(food, name).classList.contains("is-over")).toBe(false);
      expect(figure(rent, name).classList.contains("is-over")).toBe(true);
    }
    // Over the limit the error colour wins over the budget's own.
    expect(figure(rent, "limit").style.color).toBe("");
    expect(rent.querySelector(".budget-card-emoji")).toBeNull();
    const letter = rent.querySelector<HTMLElement>('[data-glyph="letter"]')!;
    expect(letter.textContent).toBe("R");
    expect(letter.style.color.toLowerCase()).toMatch(/^(#f5c056|rgb\(245, 192, 86\))$/);
    expect(rent.querySelector<HTMLElement>(".money-progress-fill")?.style.width).toBe("100%");
  });

  it("shows the empty state with no budgets", async () => {
    await mountBudgets([]);
    expect(cards()).toHaveLength(0);
    expect(document.querySelector(".money-empty")?.textContent).toBe(
      "No budgets yetCreate a budget to start tracking spending.",
    );
  });
});

describe("new budget dialog", () => {
  async function openNew() {
    await click(document.querySelector(".money-add"));
    await settle();
    // The swatches come from the choosers, read when the first picker opens.
    await settle();
    return dialog()!;
  }

  async function fillIn() {
    await typeInto(nameField(), "  Food  ");
    await typeInto(limitField(), "250.5");
    await choose(categoryField(), "c1");
    await click(dialog()!.querySelector('[data-color="#8B5CF6"]'));
    await click(dialog()!.querySelector(".emoji-picker-button"));
    await click(buttonByText(dialog()!, "💵"));
  }
  const ENTERED: BudgetFields = { icon: "💵", name: "  Food  ", limit: "250.5", categoryId: "c1", color: "#8B5CF6" };

  it("starts from the core's fields and returns to them after a budget was created", async () => {
    await mountBudgets([budget("1")], (bridge) => bridge.handle("budgets.create", () => ({ budgetId: "9", fields: START })));
    const box = await openNew();
    expect(box.querySelector("h2")?.textContent).toBe("New Budget");
    expect(document.activeElement).toBe(nameField());
    expect(nameField().placeholder).toBe("Budget name");
    expect(limitField().placeholder).toBe("Amount limit");
    expect(limitField().type).toBe("number");
    expect([...categoryField().options].map((o) => o.textContent)).toEqual(CATEGORIES.map((c) => c.name));
    expect(categoryField().value).toBe("");
    expect(box.textContent).toContain("Color");
    expect(box.querySelectorAll(".color-swatch")).toHaveLength(8);
    expect(box.querySelector('[data-color="#00D1A0"]')?.getAttribute("aria-checked")).toBe("true");

    await fillIn();
    const reads = asked().length;
    await click(buttonByText(dialog()!, "Create"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("budgets.create").map((c) => c.args)).toEqual([{ viewId: "v1", fields: ENTERED }]);
    expect(asked()).toHaveLength(reads + 1);

    await openNew();
    expect(nameField().value).toBe("");
    expect(limitField().value).toBe("");
    expect(categoryField().value).toBe("");
  });

  it("closes and keeps what was entered when the core created nothing", async () => {
    await mountBudgets([budget("1")], (bridge) => bridge.handle("budgets.create", ({ fields }) => ({ budgetId: "", fields })));
    await openNew();
    await fillIn();
    await typeInto(nameField(), "   ");
    const reads = asked().length;
    await click(buttonByText(dialog()!, "Create"));
    await settle();
    expect(dialog()).toBeNull();
    expect(asked()).toHaveLength(reads);

    await openNew();
    expect(nameField().value).toBe("   ");
    expect(limitField().value).toBe("250.5");
    expect(categoryField().value).toBe("c1");
    expect(dialog()!.querySelector('[data-color="#8B5CF6"]')?.getAttribute("aria-checked")).toBe("true");
    expect(dialog()!.querySelector(".emoji-picker-button")?.textContent).toBe("💵");
    expect(callsOf("budgets.newDialog")).toHaveLength(1);
  });

  it("closes on Escape and Cancel without creating", async () => {
    await mountBudgets([budget("1")]);
    for (const close of [() => pressKey(nameField(), "Escape"), () => click(buttonByText(dialog()!, "Cancel"))]) {
      await openNew();
      await close();
      expect(dialog()).toBeNull();
    }
    expect(callsOf("budgets.create")).toHaveLength(0);
  });
});

describe("edit and delete", () => {
  async function openEdit(index: number) {
    await click(cards()[index].querySelector('button[aria-label^="Edit"]'));
    await settle();
    await settle();
    return dialog()!;
  }

  it("pre-fills the editor from the core and saves the entered fields", async () => {
    await mountBudgets([budget("1"), budget("2", { name: "Groceries", icon: "🛒", color: "#F5C056" })]);
    const box = await openEdit(1);
    expect(box.querySelector("h2")?.textContent).toBe("Edit Budget");
    expect(nameField().value).toBe("Groceries");
    expect(document.activeElement).toBe(nameField());
    expect(limitField().value).toBe("100");
    expect(categoryField().value).toBe("c2");
    expect(box.querySelector(".emoji-picker-button")?.textContent).toBe("🛒");
    expect(box.querySelector('[data-color="#F5C056"]')?.getAttribute("aria-checked")).toBe("true");

    await typeInto(limitField(), "120");
    await choose(categoryField(), "");
    const reads = asked().length;
    await click(buttonByText(box, "Save"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("budgets.save").map((c) => c.args)).toEqual([
      { viewId: "v1", budgetId: "2", fields: { icon: "🛒", name: "Groceries", limit: "120", categoryId: "", color: "#F5C056" } },
    ]);
    expect(asked()).toHaveLength(reads + 1);
  });

  it("closes without reading again when the core changed nothing", async () => {
    await mountBudgets([budget("1")], (bridge) => bridge.handle("budgets.save", () => ({ done: false })));
    await openEdit(0);
    await typeInto(nameField(), "");
    const reads = asked().length;
    await click(buttonByText(dialog()!, "Save"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("budgets.save")).toHaveLength(1);
    expect(asked()).toHaveLength(reads);
  });

  it("asks with the core's words and deletes only on Delete", async () => {
    await mountBudgets([budget("1"), budget("2")]);
    const del = () => click(cards()[1].querySelector('button[aria-label^="Delete"]'));
    await del();
    await settle();
    expect(dialog()!.querySelector("h2")?.textContent).toBe("Delete Budget");
    expect(dialog()!.querySelector("p")?.textContent).toBe(CONFIRMATION.message);
    await click(buttonByText(dialog()!, "Cancel"));
    expect(dialog()).toBeNull();
    expect(callsOf("budgets.delete")).toHaveLength(0);

    await del();
    await settle();
    expect(buttonByText(dialog()!, "Delete")!.classList.contains("btn-danger")).toBe(true);
    const reads = asked().length;
    await click(buttonByText(dialog()!, "Delete"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("budgets.delete").map((c) => c.args)).toEqual([{ viewId: "v1", budgetId: "2" }]);
    expect(asked()).toHaveLength(reads + 1);
  });
});
