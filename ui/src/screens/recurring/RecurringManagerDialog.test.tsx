import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecurringManageModel } from "../../bridge";
import { buttonByText, click, settle } from "../../testing/appHarness";
import { installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { RecurringManagerDialog } from "./RecurringManagerDialog";

const EMPTY: RecurringManageModel = {
  hasRules: false,
  emptyText: "No recurring payments yet",
  emptyHint:
    'When adding an expense or income, toggle "Recurring" to schedule automatic repetition and pending queues.',
  noActiveText: "No active recurring rules right now.",
  activeHeading: "Active Schedules (0)",
  active: [],
  cancelled: [],
};

type ActiveEntry = RecurringManageModel["active"][number];

const RENT: ActiveEntry = {
  id: "r1",
  title: "Rent",
  amountText: "-$1200.00",
  scheduleText: "Repeats monthly on day 1",
  nextText: "Next: Apr 01, 2024",
  categoryName: "Housing",
  confirmMessage:
    'Are you sure you want to cancel the recurring schedule for "Rent"? Future automatic transactions will stop. Past completed transactions will remain untouched.',
};
const SALARY: ActiveEntry = { ...RENT, id: "r2", title: "Salary", amountText: "+$3000.00", categoryName: null };

function withRules(active: ActiveEntry[], cancelled: RecurringManageModel["cancelled"]): RecurringManageModel {
  return {
    ...EMPTY,
    hasRules: true,
    activeHeading: `Active Schedules (${active.length})`,
    active,
    cancelled,
    ...(cancelled.length ? { cancelledHeading: `Cancelled Schedules (${cancelled.length})` } : {}),
  };
}

let bridge: FakeBridge;
let container: HTMLElement;
let model: RecurringManageModel;
const onClose = vi.fn();
const onChanged = vi.fn();

async function mount(first: RecurringManageModel) {
  model = first;
  await act(() => render(<RecurringManagerDialog onClose={onClose} onChanged={onChanged} />, container));
  // The view opens, then the rules are read.
  await settle();
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  onClose.mockReset();
  onChanged.mockReset();
  bridge = installFakeBridge();
  bridge.handle("store.open", () => ({ viewId: "m1" }));
  bridge.handle("store.close", () => ({}));
  bridge.handle("recurring.manage", () => model);
  bridge.handle("recurring.cancel", ({ ruleId }) => {
    const rule = model.active.find((r) => r.id === ruleId)!;
    model = withRules(
      model.active.filter((r) => r.id !== ruleId),
      [...model.cancelled, { id: rule.id, title: rule.title, amountText: rule.amountText.slice(1) }],
    );
    return { done: true };
  });
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => render(null, container));
  container.remove();
  removeBridge();
  vi.useRealTimers();
});

const manager = () => document.querySelector<HTMLElement>(".recurring-manager")!;
const confirm = () => document.querySelector<HTMLElement>(".recurring-confirm");
const texts = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);
const sections = () => [...manager().querySelectorAll<HTMLElement>(".recurring-manager-body section")];

describe("recurring manager", () => {
  it("reads its own view's rules and closes that view when it goes", async () => {
    await mount(EMPTY);
    expect(bridge.calls.find((c) => c.name === "recurring.manage")?.args).toEqual({ viewId: "m1" });
    expect(manager().querySelector("h2")?.textContent).toBe("Recurring Payments & Income");
    expect(manager().querySelector(".recurring-dialog-subline")?.textContent).toBe(
      "Manage active recurring schedules & upcoming queues",
    );
    await act(() => render(null, container));
    await settle();
    expect(bridge.calls.at(-1)).toEqual({ name: "store.close", args: { viewId: "m1" } });
  });

  it("without rules says so and gives the hint", async () => {
    await mount(EMPTY);
    expect(texts(manager(), ".recurring-empty p")).toEqual([EMPTY.emptyText, EMPTY.emptyHint]);
    expect(sections()).toHaveLength(0);
  });

  it("lists active rules with their lines and cancelled ones dimmed", async () => {
    await mount(withRules([RENT, SALARY], [{ id: "r3", title: "Gym", amountText: "$40.00" }]));
    const [active, cancelled] = sections();
    expect(active.querySelector("h3")?.textContent).toBe("Active Schedules (2)");
    const [rent, salary] = [...active.querySelectorAll<HTMLElement>(".recurring-entry")];
    expect(texts(rent, ".recurring-entry-main span:not(.recurring-entry-top)")).toEqual([
      "Rent",
      "-$1200.00",
      "Repeats monthly on day 1",
      "Next: Apr 01, 2024",
      "Housing",
    ]);
    expect(salary.querySelector(".recurring-entry-category")).toBeNull();
    expect(rent.querySelector("button")?.title).toBe("Cancel recurrence");

    expect(cancelled.querySelector("h3")?.textContent).toBe("Cancelled Schedules (1)");
    const gym = cancelled.querySelector<HTMLElement>(".recurring-entry")!;
    expect(gym.classList.contains("is-cancelled")).toBe(true);
    expect(gym.textContent).toBe("Gym$40.00Cancelled recurrenceInactive");
    expect(gym.querySelector("button")).toBeNull();
  });

  it("says no rule is active when all were cancelled", async () => {
    await mount(withRules([], [{ id: "r3", title: "Gym", amountText: "$40.00" }]));
    expect(sections()[0].textContent).toBe("Active Schedules (0)No active recurring rules right now.");
  });

  it("asks before cancelling; Cancel only closes the question", async () => {
    await mount(withRules([RENT], []));
    await click(buttonByText(manager(), "Cancel"));
    expect(confirm()?.querySelector("h2")?.textContent).toBe("Cancel Recurring Schedule?");
    expect(confirm()?.querySelector("p")?.textContent).toBe(RENT.confirmMessage);
    expect(texts(confirm()!, "button")).toEqual(["Cancel", "Cancel Recurrence"]);
    expect(buttonByText(confirm()!, "Cancel Recurrence")?.classList.contains("btn-danger")).toBe(true);
    await click(buttonByText(confirm()!, "Cancel"));
    expect(confirm()).toBeNull();
    expect(bridge.calls.some((c) => c.name === "recurring.cancel")).toBe(false);
    expect(manager()).not.toBeNull();
  });

  it("Cancel Recurrence cancels the rule, reads the rules again and tells the opener", async () => {
    await mount(withRules([RENT, SALARY], []));
    await click(manager().querySelector('[data-rule-id="r1"] button'));
    await click(buttonByText(confirm()!, "Cancel Recurrence"));
    await settle();
    await settle();
    expect(bridge.calls.find((c) => c.name === "recurring.cancel")?.args).toEqual({ viewId: "m1", ruleId: "r1" });
    expect(confirm()).toBeNull();
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(texts(manager(), ".recurring-manager-body h3")).toEqual(["Active Schedules (1)", "Cancelled Schedules (1)"]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("Done closes", async () => {
    await mount(EMPTY);
    await click(buttonByText(manager(), "Done"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
