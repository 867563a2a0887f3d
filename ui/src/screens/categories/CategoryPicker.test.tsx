import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Category, CategoryPicker as PickerModel, PickerEntry } from "../../bridge";
import { buttonByText, click, settle, submit, typeInto } from "../../testing/appHarness";
import { installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { forgetChoosers } from "../common/useChoosers";
import { CHOOSERS } from "./testFixtures";
import { CategoryPicker } from "./CategoryPicker";

const entry = (over: Partial<PickerEntry>): PickerEntry => ({
  id: "x",
  name: "X",
  icon: "🏷️",
  iconIsEmoji: true,
  color: "#00D1A0",
  subcategory: false,
  selected: false,
  ...over,
});

const ENTRIES = [
  entry({ id: "food", name: "Food", icon: "🍕" }),
  entry({ id: "groceries", name: "Groceries", subcategory: true, color: "#F5C056" }),
  entry({ id: "rent", name: "Rent", icon: "home", iconIsEmoji: false }),
];

// The core's answer: the selection is whichever entry carries the id.
function pickerFor(selectedId: string, createdHere: Category[] = []): PickerModel {
  const entries = [
    ...ENTRIES,
    ...createdHere.map((c) => entry({ id: c.id, name: c.name, icon: c.icon, color: c.color })),
  ].map((e) => ({ ...e, selected: e.id === selectedId }));
  const selection = entries.find((e) => e.selected);
  return {
    hasSelection: Boolean(selection),
    selection: selection ?? entry({ id: "", name: "" }),
    buttonLabel: selection?.name ?? "Select Category",
    entries,
  };
}

let bridge: FakeBridge;
let container: HTMLElement;
let selected: string;
const onSelect = vi.fn((id: string) => {
  selected = id;
  draw();
});

function draw() {
  render(<CategoryPicker viewId="v1" type="expense" selectedId={selected} onSelect={onSelect} />, container);
}

async function mount(selectedId = "") {
  selected = selectedId;
  await act(() => draw());
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  forgetChoosers();
  onSelect.mockClear();
  bridge = installFakeBridge();
  bridge.handle("screens.choosers", () => CHOOSERS);
  bridge.handle("categories.picker", ({ selectedId, createdHere }) => pickerFor(selectedId, createdHere));
  bridge.handle("categories.quickDialog", ({ type }) => ({
    title: "New Category",
    subtitle: type === "expense" ? "Expense Category" : "Income Category",
    fields: { name: "", type, icon: "🏷️", color: "#00D1A0" },
  }));
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => render(null, container));
  container.remove();
  removeBridge();
  vi.useRealTimers();
});

const button = () => container.querySelector<HTMLElement>(".category-picker-button")!;
const list = () => container.querySelector(".category-picker-list");
const entryNamed = (name: string) =>
  [...container.querySelectorAll<HTMLElement>(".category-picker-entry")].find((e) => e.textContent?.includes(name));
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const createButton = () => [...dialog()!.querySelectorAll("button")].find((b) => b.type === "submit")!;

describe("category picker", () => {
  it.each([
    ["nothing chosen", "", "Select Category", null],
    ["an id the type does not have", "gone", "Select Category", null],
    ["a category of the type", "food", "Food", "🍕"],
  ])("shows %s", async (_, selectedId, label, bubble) => {
    await mount(selectedId);
    expect(button().querySelector(".category-picker-label")?.textContent).toBe(label);
    expect(button().querySelector(".category-bubble")?.textContent ?? null).toBe(bubble);
    expect(bridge.calls.find((c) => c.name === "categories.picker")?.args).toEqual({
      viewId: "v1",
      type: "expense",
      selectedId,
      createdHere: [],
    });
  });

  it("lists the entries with the sub ones indented, checks the chosen one and ends with New Category…", async () => {
    await mount("groceries");
    await click(button());
    const entries = [...container.querySelectorAll<HTMLElement>(".category-picker-entry")];
    expect(entries.map((e) => e.textContent?.trim())).toEqual(["🍕Food", "🏷️Groceries", "Rent", "New Category…"]);
    expect(entries[1].classList.contains("is-sub")).toBe(true);
    expect(entries[1].querySelector(".category-dot")).not.toBeNull();
    // An icon that is no emoji shows as a tag.
    expect(entries[2].querySelector(".category-bubble svg")).not.toBeNull();
    expect(container.querySelectorAll(".category-picker-check")).toHaveLength(1);
    expect(entries[1].querySelector(".category-picker-check")).not.toBeNull();
  });

  it("picking an entry selects it and closes the list; a press outside only closes it", async () => {
    await mount();
    await click(button());
    await click(entryNamed("Rent"));
    await settle();
    expect(onSelect).toHaveBeenCalledWith("rent");
    expect(list()).toBeNull();
    expect(button().textContent).toBe("Rent");

    await click(button());
    expect(list()).not.toBeNull();
    await act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(list()).toBeNull();
    expect(onSelect).toHaveBeenCalledTimes(1);
  });

  it("creates a category from the quick dialog, says Saving… meanwhile, and selects it at once", async () => {
    let answer: (c: Category) => void = () => undefined;
    bridge.handle("categories.quickCreate", () => new Promise<Category>((resolve) => (answer = resolve)));
    await mount();
    await click(button());
    await click(entryNamed("New Category…"));
    await settle();
    await settle();
    expect(list()).toBeNull();
    expect(dialog()?.querySelector("h2")?.textContent).toBe("New Category");
    expect(dialog()?.querySelector(".category-dialog-subtitle")?.textContent).toBe("Expense Category");
    const name = document.querySelector<HTMLInputElement>('input[placeholder="Category name"]')!;
    expect(document.activeElement).toBe(name);
    expect(createButton().textContent?.trim()).toBe("Create");
    expect(createButton().disabled).toBe(true);
    expect(dialog()?.querySelector('[data-color="#00D1A0"]')?.getAttribute("aria-checked")).toBe("true");

    await typeInto(name, "  ");
    expect(createButton().disabled).toBe(true);
    await typeInto(name, "Pets");
    await submit(name.form);
    expect(createButton().textContent?.trim()).toBe("Saving…");
    expect(createButton().disabled).toBe(true);
    expect(bridge.calls.find((c) => c.name === "categories.quickCreate")?.args).toEqual({
      viewId: "v1",
      type: "expense",
      fields: { name: "Pets", type: "expense", icon: "🏷️", color: "#00D1A0" },
    });

    const pets: Category = { id: "pets", name: "Pets", type: "expense", icon: "🏷️", color: "#00D1A0", order: 3, parentId: null };
    await act(async () => answer(pets));
    await settle();
    await settle();
    expect(dialog()).toBeNull();
    expect(onSelect).toHaveBeenCalledWith("pets");
    // The form's list does not know it yet: the picker hands it to the core itself.
    const last = bridge.calls.filter((c) => c.name === "categories.picker").at(-1);
    expect(last?.args).toMatchObject({ selectedId: "pets", createdHere: [pets] });
    expect(button().textContent).toContain("Pets");
  });

  it("Cancel leaves the quick dialog without creating anything", async () => {
    bridge.handle("categories.quickCreate", () => null);
    await mount();
    await click(button());
    await click(entryNamed("New Category…"));
    await settle();
    await click(buttonByText(dialog()!, "Cancel"));
    expect(dialog()).toBeNull();
    expect(bridge.calls.some((c) => c.name === "categories.quickCreate")).toBe(false);
    expect(onSelect).not.toHaveBeenCalled();
  });
});
