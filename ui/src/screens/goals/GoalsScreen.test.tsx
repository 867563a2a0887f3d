import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GoalCard, GoalFields, GoalsScreen, NewGoalDialog, ProgressDialog } from "../../bridge";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, typeInto, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import { CHOOSERS } from "../categories/testFixtures";
import { forgetChoosers } from "../common/useChoosers";
import { RING_CIRCUMFERENCE } from "./ProgressRing";

const TEAL = "#2EE6A8";
const BLUE = "#3B7DD8";

function goal(id: string, overrides: Partial<GoalCard> = {}): GoalCard {
  return {
    id,
    name: `Goal ${id}`,
    accent: TEAL,
    icon: "🎯",
    iconIsEmoji: true,
    targetText: "$500",
    savedText: "$100 saved",
    percent: 20,
    percentText: "20%",
    toGoText: "$400 to go",
    reached: false,
    ...overrides,
  };
}

const screenOf = (cards: GoalCard[]): GoalsScreen => ({
  goals: cards,
  empty: cards.length === 0 ? { title: "No goals yet", line: "Add a financial goal to start tracking progress." } : null,
});

const SIX = CHOOSERS.colorSwatches.slice(0, 6);
const START: GoalFields = { icon: "🎯", name: "", target: "", color: "#00D1A0" };
const NEW_DIALOG: NewGoalDialog = {
  title: "New Goal",
  confirmLabel: "Create Goal",
  cancelLabel: "Cancel",
  namePlaceholder: "Goal name (e.g. New Home)",
  targetPlaceholder: "Target amount",
  fields: START,
  colorSwatches: SIX,
};
const progressDialog = (goalId: string, name: string): ProgressDialog => ({
  goalId,
  title: "Add Progress",
  message: `How much did you save toward "${name}"?`,
  placeholder: "Amount saved",
  confirmLabel: "Add",
  cancelLabel: "Cancel",
});
const CONFIRMATION = {
  title: "Delete Goal",
  message: "Are you sure you want to delete this goal?",
  confirmLabel: "Delete",
  cancelLabel: "Cancel",
  destructive: true,
};

let app: MountedApp | undefined;
let answer: GoalsScreen;

beforeEach(() => {
  vi.useFakeTimers();
  forgetChoosers();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountGoals(cards: GoalCard[], extra?: (bridge: FakeBridge) => void) {
  answer = screenOf(cards);
  app = await mountApp({
    route: "/goals",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("screens.choosers", () => CHOOSERS);
      bridge.handle("goals.screen", () => answer);
      bridge.handle("goals.newDialog", () => NEW_DIALOG);
      bridge.handle("goals.progressDialog", ({ goalId }) => {
        const found = answer.goals.find((g) => g.id === goalId);
        return found ? progressDialog(goalId, found.name) : null;
      });
      bridge.handle("goals.addProgress", ({ amount }) => ({ done: amount !== "" }));
      bridge.handle("goals.deleteConfirmation", () => CONFIRMATION);
      bridge.handle("goals.delete", () => ({ done: true }));
      extra?.(bridge);
    },
  });
  await settle();
  return app;
}

const cards = () => [...document.querySelectorAll<HTMLElement>(".goal-card")];
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]');
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);
const reads = () => callsOf("goals.screen").length;
const arcOf = (card: HTMLElement) => card.querySelector<SVGCircleElement>(".goal-ring-arc");
const teal = /^(#2ee6a8|rgb\(46, 230, 168\))$/;
const blue = /^(#3b7dd8|rgb\(59, 125, 216\))$/;

describe("goal cards", () => {
  it("draws the heading and each card's figures from the answer", async () => {
    await mountGoals([goal("1", { name: "New Home" })]);
    expect(document.querySelector(".money-title")?.textContent).toBe("Financial Goals");
    const [home] = cards();
    expect(home.querySelector(".goal-card-name")?.textContent).toBe("New Home");
    expect(home.querySelector('[data-figure="target"]')?.textContent).toBe("$500");
    expect(home.querySelector('[data-figure="saved"]')?.textContent).toBe("$100 saved");
    expect(home.querySelector('[data-figure="toGo"]')?.textContent).toBe("$400 to go");
    expect(home.querySelector(".goal-card-label")?.textContent).toBe("Progress");
    expect(home.querySelector(".goal-ring-text")?.textContent).toBe("20%");
    expect(home.querySelector<HTMLElement>(".money-progress-fill")?.style.width).toBe("20%");
    expect(home.querySelector(".goal-card-emoji")?.textContent).toBe("🎯");
  });

  it("draws the ring: a faint full circle under the accent arc from the top over the percent", async () => {
    await mountGoals([goal("1"), goal("2", { percent: 0, percentText: "0%" })]);
    const [twenty, none] = cards();
    const svg = twenty.querySelector("svg.goal-ring")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 90 90");
    const [track, arc] = [...svg.querySelectorAll("circle")];
    expect(track.getAttribute("r")).toBe("36");
    expect(track.getAttribute("stroke")).toBe("rgba(255,255,255,0.1)");
    expect(track.getAttribute("stroke-width")).toBe("7");
    expect(arc.getAttribute("stroke")).toBe(TEAL);
    expect(arc.getAttribute("stroke-linecap")).toBe("round");
    expect(arc.getAttribute("transform")).toBe("rotate(-90 45 45)");
    const [length, gap] = arc.getAttribute("stroke-dasharray")!.split(" ").map(Number);
    // 20 % of 2π·36 ≈ 45.24 of 226.19.
    expect(length).toBeCloseTo(0.2 * 2 * Math.PI * 36, 2);
    expect(gap).toBeCloseTo(RING_CIRCUMFERENCE, 2);
    // A round cap would draw a dot for an empty arc.
    expect(arcOf(none)).toBeNull();
  });

  it("colours every card with its accent from the core, not the goal's own colour", async () => {
    await mountGoals([goal("1"), goal("2", { accent: BLUE }), goal("3")]);
    const accents = cards().map((card) => ({
      arc: arcOf(card)!.getAttribute("stroke"),
      target: card.querySelector<HTMLElement>('[data-figure="target"]')!.style.color.toLowerCase(),
      bar: card.querySelector<HTMLElement>(".money-progress-fill")!.style.background.toLowerCase(),
    }));
    expect(accents.map((a) => a.arc)).toEqual([TEAL, BLUE, TEAL]);
    expect(accents[0].target).toMatch(teal);
    expect(accents[1].target).toMatch(blue);
    expect(accents[2].bar).toMatch(teal);
  });

  it("draws the target glyph in the accent for an icon that is no emoji", async () => {
    await mountGoals([goal("1", { icon: "Target", iconIsEmoji: false, accent: BLUE })]);
    const [card] = cards();
    expect(card.querySelector(".goal-card-emoji")).toBeNull();
    expect(card.textContent).not.toContain("Target");
    expect(card.querySelector<HTMLElement>('[data-glyph="target"]')?.style.color.toLowerCase()).toMatch(blue);
  });

  it.each([
    { reached: false, button: true, banner: false },
    { reached: true, button: false, banner: true },
  ])("reached $reached: Add Progress button $button, banner $banner", async ({ reached, button, banner }) => {
    await mountGoals([goal("1", { reached, percent: reached ? 100 : 20 })]);
    const [card] = cards();
    expect(buttonByText(card, "Add Progress") !== undefined).toBe(button);
    expect(card.querySelector(".goal-card-reached")?.textContent === "🎉 Goal Reached!").toBe(banner);
  });

  it("shows the empty state with no goals", async () => {
    await mountGoals([]);
    expect(document.querySelector(".money-empty")?.textContent).toBe("No goals yetAdd a financial goal to start tracking progress.");
  });
});

describe("new goal dialog", () => {
  async function openNew() {
    await click(document.querySelector(".money-add"));
    await settle();
    await settle();
    return dialog()!;
  }
  const nameField = () => dialog()!.querySelector<HTMLInputElement>("#goal-name")!;
  const targetField = () => dialog()!.querySelector<HTMLInputElement>("#goal-target")!;

  it("offers the answer's six swatches, creates with the entered fields and starts again", async () => {
    await mountGoals([], (bridge) => bridge.handle("goals.create", () => ({ goalId: "7", fields: START })));
    const box = await openNew();
    expect(box.querySelector("h2")?.textContent).toBe("New Goal");
    expect(document.activeElement).toBe(nameField());
    expect(nameField().placeholder).toBe("Goal name (e.g. New Home)");
    expect(targetField().placeholder).toBe("Target amount");
    expect(box.querySelector(".emoji-picker-button")?.textContent).toBe("🎯");
    expect([...box.querySelectorAll(".color-swatch")].map((s) => s.getAttribute("data-color"))).toEqual(SIX);
    expect(box.querySelector('[data-color="#00D1A0"]')?.getAttribute("aria-checked")).toBe("true");

    await typeInto(nameField(), "New Home");
    await typeInto(targetField(), "500");
    await click(box.querySelector('[data-color="#EF4444"]'));
    const before = reads();
    await click(buttonByText(dialog()!, "Create Goal"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("goals.create").map((c) => c.args)).toEqual([
      { viewId: "v1", fields: { icon: "🎯", name: "New Home", target: "500", color: "#EF4444" } },
    ]);
    expect(reads()).toBe(before + 1);

    await openNew();
    expect(nameField().value).toBe("");
    expect(targetField().value).toBe("");
  });

  it("closes and keeps what was entered when the core created nothing", async () => {
    await mountGoals([], (bridge) => bridge.handle("goals.create", ({ fields }) => ({ goalId: "", fields })));
    await openNew();
    await typeInto(nameField(), "Car");
    await click(buttonByText(dialog()!, "Create Goal"));
    await settle();
    expect(dialog()).toBeNull();
    await openNew();
    expect(nameField().value).toBe("Car");
    expect(targetField().value).toBe("");
  });
});

describe("add progress and delete", () => {
  async function openProgress(index = 0) {
    await click(buttonByText(cards()[index], "Add Progress"));
    await settle();
    return dialog()!;
  }
  const amountField = () => dialog()!.querySelector<HTMLInputElement>("#progress-amount")!;

  it("asks with the core's texts and adds the amount to the goal", async () => {
    await mountGoals([goal("1"), goal("2", { name: "New Home", accent: BLUE })]);
    const box = await openProgress(1);
    expect(box.querySelector("h2")?.textContent).toBe("Add Progress");
    expect(box.querySelector("p")?.textContent).toBe('How much did you save toward "New Home"?');
    expect(amountField().placeholder).toBe("Amount saved");
    expect(document.activeElement).toBe(amountField());
    await typeInto(amountField(), "100");
    const before = reads();
    await click(buttonByText(box, "Add"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("goals.addProgress").map((c) => c.args)).toEqual([{ viewId: "v1", goalId: "2", amount: "100" }]);
    expect(reads()).toBe(before + 1);
    await openProgress(1);
    expect(amountField().value).toBe("");
  });

  it("closes and clears the amount whichever way it ends", async () => {
    await mountGoals([goal("1")]);
    const ways = [
      () => click(buttonByText(dialog()!, "Cancel")),
      () => pressKey(amountField(), "Escape"),
      () => click(buttonByText(dialog()!, "Add")),
    ];
    for (const end of ways) {
      await openProgress();
      expect(amountField().value).toBe("");
      await typeInto(amountField(), "25");
      await end();
      await settle();
      expect(dialog()).toBeNull();
    }
    // An empty amount closes too, and nothing is read again when nothing was added.
    await openProgress();
    const before = reads();
    await click(buttonByText(dialog()!, "Add"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("goals.addProgress").map((c) => c.args.amount)).toEqual(["25", ""]);
    expect(reads()).toBe(before);
    await openProgress();
    expect(amountField().value).toBe("");
  });

  it("asks with the core's words and deletes only on Delete", async () => {
    await mountGoals([goal("1"), goal("2")]);
    const del = async () => {
      await click(cards()[0].querySelector('button[aria-label^="Delete"]'));
      await settle();
    };
    await del();
    expect(dialog()!.querySelector("h2")?.textContent).toBe("Delete Goal");
    expect(dialog()!.querySelector("p")?.textContent).toBe(CONFIRMATION.message);
    await click(buttonByText(dialog()!, "Cancel"));
    expect(callsOf("goals.delete")).toHaveLength(0);
    await del();
    const before = reads();
    await click(buttonByText(dialog()!, "Delete"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("goals.delete").map((c) => c.args)).toEqual([{ viewId: "v1", goalId: "1" }]);
    expect(reads()).toBe(before + 1);
  });
});
