import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Schedule, ScheduleEditorState } from "../../bridge";
import { buttonByText, click, deferred, pressKey, settle, submit, typeInto } from "../../testing/appHarness";
import { installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { ScheduleEditorDialog } from "./ScheduleEditorDialog";

function editorState(over: Partial<ScheduleEditorState> = {}): ScheduleEditorState {
  return {
    startDate: "2024-03-05",
    startDay: 5,
    frequency: "monthly",
    interval: 1,
    dayMode: "same_day",
    chosenDay: 5,
    endType: "never",
    endCount: 12,
    endDate: "2025-03-05",
    effectiveDay: 5,
    nextDate: "2024-04-05",
    showInterval: false,
    showRepeatOn: true,
    intervalLabel: "Interval (Months)",
    intervalUnit: "month",
    maxInterval: 60,
    sameDayLabel: "Day 5 (Same as today)",
    preview: [
      { label: "#1", date: "2024-03-05", displayDate: "Mar 05, 2024", tag: "Today (Paid)" },
      { label: "#2", date: "2024-04-05", displayDate: "Apr 05, 2024", tag: "Next (Pending)" },
      { label: "#3", date: "2024-05-05", displayDate: "May 05, 2024", tag: "" },
      { label: "#4", date: "2024-06-05", displayDate: "Jun 05, 2024", tag: "" },
    ],
    problem: null,
    ...over,
  };
}

// A stand-in for the core's editor: merges the change and shows the boxes
// the way the core decides them, enough for the dialog to redraw.
function fakeUpdate(editor: ScheduleEditorState, change: Record<string, unknown>): ScheduleEditorState {
  const next = { ...editor, ...change } as ScheduleEditorState;
  if (typeof change.interval === "string") next.interval = Number(change.interval) || 1;
  if (typeof change.endCount === "string") next.endCount = Number(change.endCount) || 2;
  next.showInterval = next.frequency !== "monthly";
  next.showRepeatOn = next.frequency === "monthly" || next.frequency === "custom_months";
  next.intervalLabel = next.frequency === "custom_days" ? "Interval (Days)" : "Interval (Months)";
  next.maxInterval = next.frequency === "custom_days" ? 365 : 60;
  return next;
}

const SCHEDULE: Schedule = {
  frequency: "monthly",
  interval: 1,
  dayOfMonth: 5,
  endType: "never",
  endCount: null,
  endDate: null,
  nextDate: "2024-04-05",
};

let bridge: FakeBridge;
let container: HTMLElement;
const onApply = vi.fn();
const onRemove = vi.fn();
const onClose = vi.fn();

async function mount(state: ScheduleEditorState, { canRemove = true, initial = null as Schedule | null } = {}) {
  bridge.handle("recurring.editor.open", () => state);
  await act(() =>
    render(
      <ScheduleEditorDialog
        startDate="2024-03-05"
        initial={initial}
        canRemove={canRemove}
        onApply={onApply}
        onRemove={onRemove}
        onClose={onClose}
      />,
      container,
    ),
  );
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  onApply.mockReset();
  onRemove.mockReset();
  onClose.mockReset();
  bridge = installFakeBridge();
  bridge.handle("recurring.editor.update", ({ editor, change }) => fakeUpdate(editor, change));
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => render(null, container));
  container.remove();
  removeBridge();
  vi.useRealTimers();
});

const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]')!;
const texts = (selector: string) => [...dialog().querySelectorAll(selector)].map((e) => e.textContent?.trim());
const choice = (label: string) =>
  [...dialog().querySelectorAll<HTMLElement>('[role="radio"]')].find((e) => e.textContent?.trim() === label)!;
const endChoice = (label: string) =>
  [...dialog().querySelectorAll<HTMLLabelElement>(".schedule-end-choice")]
    .find((e) => e.textContent?.trim() === label)!
    .querySelector("input")!;
const intervalBox = () => dialog().querySelector<HTMLInputElement>(".schedule-box input");
const updates = () => bridge.calls.filter((c) => c.name === "recurring.editor.update");
const pointerDown = (target: Element) =>
  act(() => {
    target.dispatchEvent(new Event("pointerdown", { bubbles: true }));
  });

describe("schedule editor: drawing the core's state", () => {
  it("opens on the start date and initial schedule and draws what the core answers", async () => {
    await mount(editorState(), { initial: SCHEDULE });
    expect(bridge.calls[0]).toEqual({
      name: "recurring.editor.open",
      args: { startDate: "2024-03-05", initial: SCHEDULE },
    });
    expect(dialog().querySelector("h2")?.textContent).toBe("Recurring Schedule");
    expect(dialog().querySelector(".recurring-dialog-subline")?.textContent).toBe(
      "Set repetition & automated pending queue",
    );
    expect(texts(".schedule-section-title")).toEqual([
      "Repeat Frequency",
      "Repeat On",
      "End Condition",
      "Schedule Preview",
    ]);
    expect(texts(".schedule-choices")[0]).toBe("MonthlyWeeklyEvery X DaysEvery X Months");
    expect(choice("Monthly").getAttribute("aria-checked")).toBe("true");
    expect(dialog().querySelectorAll(".schedule-choice-check")).toHaveLength(2); // Monthly and the same day
    expect(choice("Day 5 (Same as today)").getAttribute("aria-checked")).toBe("true");
    expect(intervalBox()).toBeNull();
    expect(dialog().querySelector(".schedule-custom-day")).toBeNull();
    expect(endChoice("Never (Ongoing until cancelled)").checked).toBe(true);
    expect(dialog().querySelector(".schedule-preview-note")?.textContent).toBe("Auto-creates as Pending");
    expect(texts(".schedule-preview-row")).toEqual([
      "#1Mar 05, 2024Today (Paid)",
      "#2Apr 05, 2024Next (Pending)",
      "#3May 05, 2024",
      "#4Jun 05, 2024",
    ]);
  });

  it("draws the interval box, the custom day and the end details when the state has them", async () => {
    await mount(
      editorState({
        frequency: "custom_months",
        interval: 3,
        showInterval: true,
        intervalUnit: "months",
        dayMode: "specific_day",
        chosenDay: 20,
        endType: "until_date",
        endDate: "2024-12-20",
        nextDate: "2024-06-20",
      }),
    );
    expect(choice("Every X Months").getAttribute("aria-checked")).toBe("true");
    const box = dialog().querySelector(".schedule-box")!;
    expect(box.textContent).toBe("Interval (Months)Everymonths");
    expect(intervalBox()?.value).toBe("3");
    expect(intervalBox()?.max).toBe("60");
    expect(intervalBox()?.min).toBe("1");
    expect(dialog().querySelector(".schedule-custom-day")?.textContent).toBe("Repeats on day20of every month");
    const endDate = dialog().querySelector<HTMLInputElement>("#schedule-end-date")!;
    expect(endDate.value).toBe("2024-12-20");
    expect(endDate.min).toBe("2024-06-20");
    expect(dialog().querySelector("#schedule-end-count")).toBeNull();
  });
});

describe("schedule editor: changes go to the core", () => {
  it.each([
    ["a frequency", async () => click(choice("Every X Days")), { frequency: "custom_days" }],
    ["the custom day mode", async () => click(choice("Custom Day")), { dayMode: "specific_day" }],
    ["an end type", async () => click(endChoice("After a number of payments")), { endType: "after_count" }],
  ])("choosing %s sends it with the current state", async (_, act_, change) => {
    const start = editorState();
    await mount(start);
    await act_();
    await settle();
    expect(updates()).toEqual([{ name: "recurring.editor.update", args: { editor: start, change } }]);
  });

  it("sends typed numbers as text and keeps the typed text while the box has the focus", async () => {
    await mount(editorState({ frequency: "custom_days", interval: 14, showInterval: true, intervalUnit: "days" }));
    intervalBox()!.focus();
    await typeInto(intervalBox(), "");
    await settle();
    expect(updates().at(-1)?.args.change).toEqual({ interval: "" });
    // The core made it 1; the box still shows what was typed until it is left.
    expect(intervalBox()!.value).toBe("");
    await act(() => intervalBox()!.blur());
    expect(intervalBox()!.value).toBe("1");
  });

  it("builds each change on the answer to the one before", async () => {
    await mount(editorState());
    const first = deferred<ScheduleEditorState>();
    bridge.handle("recurring.editor.update", ({ editor, change }) =>
      change.frequency ? first.promise : fakeUpdate(editor, change),
    );
    await click(choice("Every X Days"));
    await click(endChoice("Until a specific date"));
    await settle();
    // The end type waits for the frequency's answer.
    expect(updates()).toHaveLength(1);
    first.resolve(fakeUpdate(editorState(), { frequency: "custom_days", interval: 14 }));
    await settle();
    expect(updates()).toHaveLength(2);
    const second = updates()[1].args.editor as ScheduleEditorState;
    expect(second.frequency).toBe("custom_days");
    expect(choice("Every X Days").getAttribute("aria-checked")).toBe("true");
    expect(dialog().querySelector("#schedule-end-date")).not.toBeNull();
  });
});

describe("schedule editor: the day panel", () => {
  const dayButton = () => dialog().querySelector<HTMLButtonElement>(".schedule-day-button")!;
  const panel = () => dialog().querySelector(".schedule-day-panel");

  it("lists days 1 to 31 under Select Day; picking one sends it and closes the panel", async () => {
    await mount(editorState({ dayMode: "specific_day", chosenDay: 5 }));
    await click(dayButton());
    expect(panel()?.querySelector(".schedule-day-panel-title")?.textContent).toBe("Select Day");
    const days = [...panel()!.querySelectorAll<HTMLButtonElement>(".schedule-day-option")];
    expect(days.map((d) => d.textContent)).toEqual(Array.from({ length: 31 }, (_, i) => String(i + 1)));
    await click(days[30]);
    await settle();
    expect(panel()).toBeNull();
    expect(updates().at(-1)?.args.change).toEqual({ chosenDay: 31 });
    expect(dayButton().textContent).toBe("31");
  });

  it("closes on a press outside it, not on one inside", async () => {
    await mount(editorState({ dayMode: "specific_day" }));
    await click(dayButton());
    await pointerDown(panel()!.querySelector(".schedule-day-grid")!);
    expect(panel()).not.toBeNull();
    await pointerDown(dialog().querySelector(".schedule-preview")!);
    expect(panel()).toBeNull();
    expect(updates()).toHaveLength(0);
  });
});

describe("schedule editor: answers", () => {
  it.each([
    ["interval", { frequency: "custom_days", showInterval: true, interval: 400, maxInterval: 365 }, ".schedule-box input", "Enter a number from 1 to 365."],
    ["endCount", { endType: "after_count", endCount: 150 }, "#schedule-end-count", "Enter a number from 2 to 120."],
    ["endDate", { endType: "until_date", endDate: "2024-03-10" }, "#schedule-end-date", "Choose a date on or after Apr 05, 2024."],
  ])("a %s problem points out the field instead of answering", async (problem, over, selector, notice) => {
    await mount(editorState(over));
    bridge.handle("recurring.editor.apply", () => ({ schedule: null, problem }));
    await click(buttonByText(dialog(), "Apply Schedule"));
    await settle();
    const field = dialog().querySelector<HTMLInputElement>(selector)!;
    expect(document.activeElement).toBe(field);
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(dialog().querySelector('[role="alert"]')?.textContent).toBe(notice);
    expect(onApply).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("applies the state as it is after the last change and hands the schedule over", async () => {
    await mount(editorState());
    bridge.handle("recurring.editor.apply", () => ({ schedule: SCHEDULE, problem: null }));
    await click(choice("Custom Day"));
    await submit(dialog().querySelector("form"));
    await settle();
    const applied = bridge.calls.find((c) => c.name === "recurring.editor.apply")!;
    expect((applied.args.editor as ScheduleEditorState).dayMode).toBe("specific_day");
    expect(onApply).toHaveBeenCalledWith(SCHEDULE);
  });

  it.each([
    [true, ["Remove", "Cancel", "Apply Schedule"]],
    [false, ["Cancel", "Apply Schedule"]],
  ])("offers Remove only when asked to (%s)", async (canRemove, buttons) => {
    await mount(editorState(), { canRemove });
    expect(texts(".recurring-dialog-buttons button")).toEqual(buttons);
    if (canRemove) {
      await click(buttonByText(dialog(), "Remove"));
      expect(onRemove).toHaveBeenCalledTimes(1);
    }
  });

  it.each([
    ["Cancel", async () => click(buttonByText(dialog(), "Cancel"))],
    ["the close control", async () => click(dialog().querySelector(".dialog-close"))],
    ["Escape", async () => pressKey(dialog(), "Escape")],
  ])("%s closes", async (_, close) => {
    await mount(editorState());
    await close();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onApply).not.toHaveBeenCalled();
  });
});
