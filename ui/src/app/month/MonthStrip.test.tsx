import type { VNode } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ActiveMonthState, MonthEntry } from "../../bridge";
import { installFakeBridge, removeBridge } from "../../testing/fakeBridge";
import { useActiveMonth } from "./activeMonth";
import { MonthStrip } from "./MonthStrip";

const NAMES = ["All Months", "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

function monthsOf(year: number | "all"): MonthEntry[] {
  return NAMES.map((label, i) => ({ year, month: i === 0 ? "all" : i, label, key: `${year}-${i === 0 ? "all" : i}` }));
}

function stateOf(year: number | "all", activeIdx: number): ActiveMonthState {
  const MONTHS = monthsOf(year);
  return { selectedYear: year, MONTHS, activeIdx, activeMonth: MONTHS[activeIdx] ?? MONTHS[0] };
}

let container: HTMLElement | undefined;

afterEach(() => {
  if (container) {
    act(() => render(null, container!));
    container.remove();
    container = undefined;
  }
  removeBridge();
});

async function show(node: VNode): Promise<HTMLElement> {
  container = document.createElement("div");
  document.body.append(container);
  await act(async () => render(node, container!));
  return container;
}

const arrow = (root: ParentNode, which: "prev" | "next") =>
  root.querySelector(`.month-strip-arrow-${which}`) as HTMLButtonElement;

describe("month strip", () => {
  it("shows one tab per entry, the active one selected", async () => {
    const root = await show(<MonthStrip months={monthsOf(2025)} activeIdx={3} onSelect={() => undefined} />);
    const tabs = [...root.querySelectorAll('[role="tab"]')];
    expect(tabs.map((t) => t.textContent)).toEqual(NAMES);
    expect(tabs.filter((t) => t.getAttribute("aria-selected") === "true").map((t) => t.textContent)).toEqual(["March"]);
    expect(root.querySelector('[data-testid="month-strip-underline"]')).not.toBeNull();
  });

  it("answers the index of a clicked tab and of the arrows", async () => {
    const onSelect = vi.fn();
    const root = await show(<MonthStrip months={monthsOf(2025)} activeIdx={5} onSelect={onSelect} />);
    await act(async () => (root.querySelectorAll('[role="tab"]')[9] as HTMLElement).click());
    await act(async () => arrow(root, "prev").click());
    await act(async () => arrow(root, "next").click());
    expect(onSelect.mock.calls.map(([index]) => index)).toEqual([9, 4, 6]);
  });

  it.each([
    [0, true, false],
    [6, false, false],
    [12, false, true],
  ])("at index %s the left arrow is disabled: %s, the right one: %s", async (index, leftOff, rightOff) => {
    const root = await show(<MonthStrip months={monthsOf(2025)} activeIdx={index} onSelect={() => undefined} />);
    expect([arrow(root, "prev").disabled, arrow(root, "prev").hidden]).toEqual([leftOff, leftOff]);
    expect([arrow(root, "next").disabled, arrow(root, "next").hidden]).toEqual([rightOff, rightOff]);
  });

  it("keeps the active tab in the middle when the window is resized", async () => {
    // happy-dom lays nothing out: each tab is 100 px wide, side by side.
    const width = { strip: 1000 };
    vi.spyOn(HTMLElement.prototype, "offsetLeft", "get").mockImplementation(function (this: HTMLElement) {
      return 100 * [...document.querySelectorAll('[role="tab"]')].indexOf(this);
    });
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(100);
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => width.strip);
    const scrolled: { left?: number; behavior?: ScrollBehavior }[] = [];
    vi.spyOn(HTMLElement.prototype, "scrollTo").mockImplementation(function (options?: ScrollToOptions | number) {
      if (typeof options === "object") scrolled.push({ left: options.left, behavior: options.behavior });
    });
    try {
      await show(<MonthStrip months={monthsOf(2025)} activeIdx={12} onSelect={() => undefined} />);
      expect(scrolled.at(-1)).toEqual({ left: 1200 - 500 + 50, behavior: "auto" });
      width.strip = 400;
      await act(async () => void window.dispatchEvent(new Event("resize")));
      expect(scrolled.at(-1)).toEqual({ left: 1200 - 200 + 50, behavior: "auto" });
    } finally {
      vi.restoreAllMocks();
    }
  });

  it("takes the light style", async () => {
    const root = await show(<MonthStrip months={monthsOf("all")} activeIdx={0} onSelect={() => undefined} tone="light" />);
    expect(root.querySelector('[data-testid="month-strip"]')?.className).toContain("month-strip-light");
  });
});

function ActiveMonthProbe(): VNode {
  const state = useActiveMonth();
  return <span data-testid="active">{state ? `${state.selectedYear} ${state.activeMonth.label}` : "…"}</span>;
}

describe("useActiveMonth", () => {
  it("reads the core's month and follows its changes", async () => {
    const bridge = installFakeBridge();
    bridge.handle("month.state", () => stateOf(2025, 3));
    const root = await show(<ActiveMonthProbe />);
    await act(async () => undefined);
    expect(root.textContent).toBe("2025 March");
    await act(async () => bridge.emit("month.changed", stateOf("all", 0)));
    expect(root.textContent).toBe("all All Months");
  });
});
