// The add-transaction page against a fake core: the chooser, the form's
// bookkeeping of what the user types, and what the page does with the core's
// answers. The figures are the core's; the fake answers just enough of them.
import type { VNode } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type {
  CategoryPicker,
  EntryFigures,
  EntryForm,
  EntrySaveOutcome,
  ItemLine,
  NewEntry,
  Schedule,
} from "../../bridge";
import {
  buttonByText,
  click,
  deferred,
  mountApp,
  pressKey,
  settle,
  signedIn,
  typeInto,
  type Deferred,
  type MountedApp,
} from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import type { ScheduleEditorDialogProps } from "../recurring/ScheduleEditorDialog";
import { FRESH_FORM, NEW_ENTRY } from "./testFixtures";

// The schedule editor is its own screen piece with its own tests; here it only
// answers Apply, Remove or Close.
const APPLIED: Schedule = {
  frequency: "monthly",
  interval: 1,
  dayOfMonth: 3,
  endType: "never",
  endCount: null,
  endDate: null,
  nextDate: "2025-12-03",
};
const editorOpenedWith = vi.fn();
vi.mock("../recurring/ScheduleEditorDialog", () => ({
  ScheduleEditorDialog: (props: ScheduleEditorDialogProps): VNode => {
    editorOpenedWith({ startDate: props.startDate, initial: props.initial, canRemove: props.canRemove });
    return (
      <div data-testid="schedule-editor">
        <button type="button" onClick={() => props.onApply(APPLIED)}>
          Apply Schedule
        </button>
        <button type="button" onClick={props.onRemove}>
          Remove
        </button>
        <button type="button" onClick={props.onClose}>
          Cancel
        </button>
      </div>
    );
  },
}));

const CATEGORY_NAMES: Record<string, string> = { food: "Food", rent: "Rent", salary: "Salary" };

function pickerFor(selectedId: string): CategoryPicker {
  const entries = Object.entries(CATEGORY_NAMES).map(([id, name]) => ({
    id,
    name,
    icon: "🏷️",
    iconIsEmoji: true,
    color: "#00D1A0",
    subcategory: false,
    selected: id === selectedId,
  }));
  const selection = entries.find((e) => e.selected);
  return {
    hasSelection: Boolean(selection),
    selection: selection ?? { ...entries[0], id: "", name: "" },
    buttonLabel: selection?.name ?? "Select Category",
    entries,
  };
}

// Rows are written from the lines as given; the texts only need to tell
// lines apart, the real ones are the core's.
function fakeFigures(form: EntryForm): EntryFigures {
  return {
    itemRows: form.items.map((item, index) => ({
      position: index + 1,
      name: item.name,
      quantityText: String(item.quantity ?? 1),
      unitText: item.unit_price === null ? "—" : `$${item.unit_price}`,
      totalText: item.total === null ? "—" : `$${item.total}`,
      discount: (item.total ?? 0) < 0,
    })),
    itemCount: form.items.length,
    itemsSubtotalText: form.items.length > 0 ? "$SUB" : null,
    discountNote: null,
    showExtras: form.type === "expense",
    summary: null,
    mismatch: mismatch,
    hasUnsavedData: form.amount !== "" || form.title !== "" || form.items.length > 0,
    recurringTitle: "Recurring Expense",
    recurringSubtitle: form.recurring ? "Repeats monthly on day 3" : "Schedule repeat & queue next as pending",
    recurringNext: form.recurringOn && form.recurring ? form.recurring.nextDate : null,
  };
}

const DISCARD = {
  title: "Discard changes?",
  message: "You have unsaved data. If you leave now it will be lost.",
  confirmLabel: "Discard",
  cancelLabel: "Cancel",
  destructive: true,
};

const SAVED: EntrySaveOutcome = {
  saved: true,
  problem: null,
  error: null,
  kept: null,
  transactionId: "t9",
  route: "/transactions?year=2025&month=11",
};

let app: MountedApp | undefined;
let bridge: FakeBridge;
let mismatch: EntryFigures["mismatch"];
let newEntry: NewEntry;

beforeEach(() => {
  vi.useFakeTimers();
  mismatch = null;
  newEntry = NEW_ENTRY;
  editorOpenedWith.mockClear();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountPage(extra?: (bridge: FakeBridge) => void, route = "/add"): Promise<MountedApp> {
  app = await mountApp({
    route,
    state: signedIn({ isDatabaseOpen: true }),
    setup(b) {
      b.handle("store.open", () => ({ viewId: "v1" }));
      b.handle("store.close", () => ({}));
      b.handle("entry.newForm", () => newEntry);
      b.handle("entry.figures", ({ form }) => fakeFigures(form));
      b.handle("entry.discardConfirmation", () => DISCARD);
      b.handle("categories.picker", ({ selectedId }) => pickerFor(selectedId));
      b.handle("categories.suggest", () => null);
      b.handle("entry.save", () => SAVED);
      extra?.(b);
    },
  });
  bridge = app.bridge;
  return app;
}

async function openForm(extra?: (bridge: FakeBridge) => void): Promise<MountedApp> {
  await mountPage(extra);
  await click(buttonNamed("Enter Manually"));
  await settle();
  return app!;
}

const page = () => document.querySelector<HTMLElement>(".entry-page")!;
const buttonNamed = (text: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent?.trim().startsWith(text));
const input = (selector: string) => document.querySelector<HTMLInputElement>(selector)!;
const titleInput = () => input('input[placeholder="Title"]');
const amountInput = () => input('input[placeholder="0.00"]#entry-amount');
const chosenCategory = () => document.querySelector(".category-picker-label")?.textContent;
const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name);
// The form as the page last handed it to the core.
const lastForm = () => callsOf("entry.figures").at(-1)!.args.form as EntryForm;

async function chooseCategory(name: string) {
  await click(document.querySelector(".category-picker-button"));
  await click([...document.querySelectorAll(".category-picker-entry")].find((e) => e.textContent?.includes(name)));
  await settle();
}

// The core's answer for the new line, then its figures for the changed form.
async function settleFigures() {
  await settle();
  await settle();
}

async function typeTitle(title: string) {
  await typeInto(titleInput(), title);
}

async function keyCombo(target: Element, init: KeyboardEventInit) {
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
  });
  await settle();
}

describe("add-transaction page: the chooser", () => {
  it("offers the ways to add, every one of them switched on", async () => {
    await mountPage();
    expect(page().querySelector("h1")?.textContent).toBe("Add Transaction");
    const text = page().textContent;
    for (const words of [
      "How would you like to add?",
      "Scan a receipt, import a statement, or fill in manually",
      "AI reads & fills everything",
      "Bank or credit card PDF / image",
      "Fill in the transaction details",
    ])
      expect(text).toContain(words);
    expect(page().querySelector(".entry-chooser-divider")?.textContent).toBe("or");
    for (const name of ["Scan Receipt", "Open Camera", "Upload Photo", "Import Statement", "Enter Manually"])
      expect(buttonNamed(name)!.disabled).toBe(false);
  });

  it("Enter Manually asks the core for a fresh form in this page's view and shows it", async () => {
    await openForm();
    expect(callsOf("entry.newForm").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(document.querySelector(".entry-chooser")).toBeNull();
    expect(input('input[type="date"]').value).toBe("2025-11-03");
    expect(input('input[type="time"]').value).toBe("14:05");
    const wallet = document.querySelector<HTMLSelectElement>("select.entry-wallet")!;
    expect([...wallet.options].map((o) => o.textContent)).toEqual(["Checking", "Savings"]);
    expect(wallet.value).toBe("w1");
    expect(document.activeElement).toBe(amountInput());
  });

  it("shows no wallet choice when the core says there is only one wallet", async () => {
    newEntry = { ...NEW_ENTRY, wallets: [NEW_ENTRY.wallets[0]], showWallet: false };
    await openForm();
    expect(document.querySelector("select.entry-wallet")).toBeNull();
  });

  it("going back from the chooser returns to the screen before", async () => {
    await mountPage(undefined, "/wallets");
    bridge.handle("wallets.screen", () => ({ wallets: [], canDelete: false }));
    await act(async () => app!.history.navigate("/add"));
    await settle();
    await click(buttonNamed("Enter Manually"));
    await settle();
    expect(callsOf("entry.newForm")).toHaveLength(1);
    // Back in form mode first leaves the form, then the page.
    await click(document.querySelector(".entry-back"));
    await settle();
    expect(app!.route()).toBe("/add");
    expect(document.querySelector(".entry-chooser")).not.toBeNull();
    await click(document.querySelector(".entry-back"));
    await settle();
    await settle();
    expect(app!.route()).toBe("/wallets");
  });
});

describe("add-transaction page: leaving the form", () => {
  it("asks before dropping typed data; Cancel keeps it, Discard returns to the chooser", async () => {
    await openForm();
    await typeTitle("Groceries");
    await settle();
    await click(document.querySelector(".entry-back"));
    await settle();
    const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialog.querySelector("h2")?.textContent).toBe("Discard changes?");
    expect(dialog.textContent).toContain("You have unsaved data. If you leave now it will be lost.");
    // The question is put for the form as typed, not an older answer.
    expect((callsOf("entry.figures").at(-1)!.args.form as EntryForm).title).toBe("Groceries");

    await click(buttonByText(dialog, "Cancel"));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(titleInput().value).toBe("Groceries");

    await click(document.querySelector(".entry-back"));
    await settle();
    await click(buttonByText(document.querySelector('[role="dialog"]')!, "Discard"));
    await settle();
    expect(document.querySelector(".entry-form")).toBeNull();
    expect(document.querySelector(".entry-chooser")).not.toBeNull();
    expect(app!.route()).toBe("/add");

    // The next form is a fresh one from the core, not the dropped one.
    await click(buttonNamed("Enter Manually"));
    await settle();
    expect(titleInput().value).toBe("");
    expect(callsOf("entry.newForm")).toHaveLength(2);
  });

  it("drops a form holding nothing that counts without asking", async () => {
    await openForm();
    await chooseCategory("Rent");
    await click(document.querySelector(".entry-back"));
    await settle();
    expect(callsOf("entry.discardConfirmation")).toHaveLength(0);
    expect(document.querySelector(".entry-chooser")).not.toBeNull();
  });
});

describe("add-transaction page: the category learned for a title", () => {
  it("asks from the second character on and fills an empty choice", async () => {
    await openForm((b) => b.handle("categories.suggest", ({ title }) => (title === "Coffee" ? "food" : null)));
    await typeTitle("C");
    await settle();
    expect(callsOf("categories.suggest")).toHaveLength(0);
    await typeTitle("Coffe");
    await settle();
    expect(chosenCategory()).toBe("Select Category");
    await typeTitle("Coffee");
    await settleFigures();
    expect(callsOf("categories.suggest").at(-1)!.args).toEqual({ viewId: "v1", title: "Coffee", selectedCategoryId: "" });
    expect(chosenCategory()).toBe("Food");
    expect(lastForm().categoryId).toBe("food");
  });

  it("never replaces a category chosen while the answer was on its way", async () => {
    const answer = deferred<string | null>();
    await openForm((b) => b.handle("categories.suggest", () => answer.promise));
    await typeTitle("Coffee");
    await chooseCategory("Rent");
    answer.resolve("food");
    await settleFigures();
    expect(lastForm().categoryId).toBe("rent");
    expect(chosenCategory()).toBe("Rent");
  });

  it.each([
    ["the earlier answer comes last", ["food", null], [1, 0], "Select Category"],
    ["only the earlier title had a rule", ["food", null], [0, 1], "Select Category"],
    ["only the final title has a rule", [null, "rent"], [1, 0], "Rent"],
  ])("answers for an earlier spelling are ignored: %s", async (_, answers, order, shown) => {
    const pending: Deferred<string | null>[] = [];
    await openForm((b) =>
      b.handle("categories.suggest", () => {
        const next = deferred<string | null>();
        pending.push(next);
        return next.promise;
      }),
    );
    await typeTitle("Caf");
    await typeTitle("Cafe");
    for (const index of order) {
      pending[index].resolve(answers[index]);
      await settleFigures();
    }
    expect(chosenCategory()).toBe(shown);
  });

  it("switching the type clears the chosen category and shows the other type's extras or none", async () => {
    await openForm();
    await chooseCategory("Food");
    expect(document.querySelector(".entry-extras")).not.toBeNull();
    await click(buttonByText(page(), "income"));
    await settle();
    expect(lastForm()).toMatchObject({ type: "income", categoryId: "" });
    expect(chosenCategory()).toBe("Select Category");
    expect(callsOf("categories.picker").at(-1)!.args).toMatchObject({ type: "income", selectedId: "" });
    expect(document.querySelector(".entry-extras")).toBeNull();
  });
});

describe("add-transaction page: items", () => {
  const MILK: ItemLine = { name: "Milk", quantity: 2, unit_price: 3, total: 6 };
  const BREAD: ItemLine = { name: "Bread", quantity: 1, unit_price: 2.5, total: 2.5 };
  const rowNames = () => [...document.querySelectorAll(".entry-item-open")].map((b) => b.textContent);
  const newItem = () => document.querySelector('[data-testid="new-item"]');
  const newItemInput = (label: string) => input(`[data-testid="new-item"] input[aria-label="${label}"]`);

  async function addLine(name: string, price: string, enterIn: "Item name" | "Unit price" | "button") {
    await click(buttonNamed("Add item"));
    await typeInto(newItemInput("Item name"), name);
    await typeInto(newItemInput("Unit price"), price);
    if (enterIn === "button") await click(newItem()!.querySelector('[aria-label="Add"]'));
    else await pressKey(newItemInput(enterIn), "Enter");
    await settleFigures();
  }

  it.each(["Item name", "Unit price", "button"] as const)(
    "adds the core's line (Enter in or the add control: %s), then empties and closes the input line",
    async (enterIn) => {
      await openForm((b) => b.handle("entry.addItem", () => MILK));
      await addLine("  Milk ", "3", enterIn);
      expect(callsOf("entry.addItem").map((c) => c.args)).toEqual([{ name: "  Milk ", quantity: "1", unitPrice: "3" }]);
      expect(lastForm().items).toEqual([MILK]);
      expect(rowNames()).toEqual(["Milk"]);
      expect(document.querySelector('[data-testid="items-count"]')?.textContent).toBe("1");
      expect(document.querySelector('[data-testid="items-subtotal"]')?.textContent).toBe("$SUB");
      expect(newItem()).toBeNull();
      // Enter in an item input adds the line, never saves the form.
      expect(callsOf("entry.save")).toHaveLength(0);

      await click(buttonNamed("Add item"));
      expect([newItemInput("Item name").value, newItemInput("Qty").value, newItemInput("Unit price").value]).toEqual([
        "",
        "1",
        "",
      ]);
    },
  );

  it("a line the core refuses (blank name) adds nothing and keeps the inputs open", async () => {
    await openForm((b) => b.handle("entry.addItem", () => null));
    await addLine("  ", "3", "Item name");
    expect(callsOf("entry.addItem")).toHaveLength(1);
    expect(lastForm().items).toEqual([]);
    expect(newItem()).not.toBeNull();
    expect(newItemInput("Unit price").value).toBe("3");
  });

  it.each([
    ["the close control", async () => click(newItem()!.querySelector('[aria-label="Close"]'))],
    ["Escape", async () => pressKey(newItemInput("Qty"), "Escape")],
  ])("%s discards the input line", async (_, discard) => {
    await openForm((b) => b.handle("entry.addItem", () => MILK));
    await click(buttonNamed("Add item"));
    await typeInto(newItemInput("Item name"), "Milk");
    await discard();
    expect(newItem()).toBeNull();
    expect(callsOf("entry.addItem")).toHaveLength(0);
    await click(buttonNamed("Add item"));
    expect(newItemInput("Item name").value).toBe("");
  });

  async function formWithTwoLines() {
    const lines = [MILK, BREAD];
    await openForm((b) => b.handle("entry.addItem", () => lines.shift()!));
    await addLine("Milk", "3", "Item name");
    await addLine("Bread", "2.5", "Item name");
    expect(rowNames()).toEqual(["Milk", "Bread"]);
  }

  const editInput = (label: string) => input(`.entry-item.is-editing input[aria-label="${label}"]`);

  it("a clicked line turns into inputs; Enter in the name stores the core's changed line", async () => {
    await formWithTwoLines();
    const changed: ItemLine = { name: "Oat milk", quantity: 2, unit_price: 3.5, total: 7 };
    bridge.handle("entry.editItem", () => changed);
    await click(document.querySelectorAll(".entry-item-open")[0]);
    expect(["Item name", "Qty", "Unit price", "Total"].map((l) => editInput(l).value)).toEqual(["Milk", "2", "3", "6"]);
    await typeInto(editInput("Item name"), "Oat milk");
    await typeInto(editInput("Total"), "");
    await pressKey(editInput("Item name"), "Enter");
    await settleFigures();
    expect(callsOf("entry.editItem").map((c) => c.args)).toEqual([
      { item: MILK, name: "Oat milk", quantity: "2", unitPrice: "3", total: "" },
    ]);
    expect(lastForm().items).toEqual([changed, BREAD]);
    expect(document.querySelector(".entry-item.is-editing")).toBeNull();
    expect(callsOf("entry.save")).toHaveLength(0);
  });

  it("a line without prices opens with those inputs empty; Escape leaves it unchanged", async () => {
    const bare: ItemLine = { name: "Bag", unit_price: null, total: null };
    await openForm((b) => b.handle("entry.addItem", () => bare));
    await addLine("Bag", "", "Item name");
    await click(document.querySelector(".entry-item-open"));
    expect(["Qty", "Unit price", "Total"].map((l) => editInput(l).value)).toEqual(["1", "", ""]);
    await pressKey(editInput("Unit price"), "Escape");
    expect(document.querySelector(".entry-item.is-editing")).toBeNull();
    expect(callsOf("entry.editItem")).toHaveLength(0);
  });

  it("remove deletes the line without opening it, and ends the edit of the line removed", async () => {
    await formWithTwoLines();
    // Bread is open while Milk, above it, goes: the edit stays with Bread.
    await click(document.querySelectorAll(".entry-item-open")[1]);
    await click(document.querySelector('[aria-label="Remove Milk"]'));
    await settle();
    expect(lastForm().items).toEqual([BREAD]);
    expect(editInput("Item name").value).toBe("Bread");

    await click(document.querySelector('.entry-item.is-editing [aria-label="Remove Bread"]'));
    await settle();
    expect(lastForm().items).toEqual([]);
    expect(document.querySelector(".entry-item.is-editing")).toBeNull();
    expect(document.querySelector('[data-testid="items-count"]')).toBeNull();
  });

  it("a line opened from the keyboard is a button", async () => {
    await formWithTwoLines();
    const open = document.querySelectorAll<HTMLButtonElement>(".entry-item-open")[0];
    expect(open.tagName).toBe("BUTTON");
    expect(open.type).toBe("button");
  });
});

describe("add-transaction page: amount and extras", () => {
  it("the mismatch button puts the core's total into the amount; the amount is not touched otherwise", async () => {
    await openForm();
    await typeInto(amountInput(), "10");
    await settle();
    expect(document.querySelector(".entry-mismatch")).toBeNull();
    mismatch = { text: "Amount is $10.00 — use $12.50 instead", amount: "12.50" };
    await typeInto(input('input[name="shipping"]'), "2.5");
    await settle();
    expect(amountInput().value).toBe("10");
    const button = document.querySelector<HTMLButtonElement>(".entry-mismatch")!;
    expect(button.textContent).toBe("Amount is $10.00 — use $12.50 instead");
    await click(button);
    await settle();
    expect(amountInput().value).toBe("12.50");
    expect(lastForm()).toMatchObject({ amount: "12.50", shipping: "2.5" });
  });

  it("draws only the newest figures when answers overtake each other", async () => {
    const answers: Deferred<EntryFigures>[] = [];
    await openForm();
    bridge.handle("entry.figures", () => {
      const next = deferred<EntryFigures>();
      answers.push(next);
      return next.promise;
    });
    await typeInto(amountInput(), "1");
    await typeInto(amountInput(), "12");
    const withNote = (note: string) => ({ ...fakeFigures(FRESH_FORM), discountNote: note });
    answers[1].resolve(withNote("(Discount: -$2.00)"));
    await settle();
    answers[0].resolve(withNote("(Discount: -$1.00)"));
    await settle();
    expect(document.querySelector(".entry-discount-note")?.textContent).toBe("(Discount: -$2.00)");
  });

  it("the duplicate warning goes when dismissed, and the form says so", async () => {
    newEntry = { ...NEW_ENTRY, form: { ...FRESH_FORM, possibleDuplicate: true } };
    await openForm();
    const banner = document.querySelector(".entry-duplicate")!;
    expect(banner.textContent).toContain("Possible duplicate");
    expect(banner.textContent).toContain(
      "A transaction with the same date and amount already exists. Make sure you're not scanning the same receipt twice.",
    );
    await click(banner.querySelector('[aria-label="Dismiss"]'));
    await settle();
    expect(document.querySelector(".entry-duplicate")).toBeNull();
    expect(lastForm().possibleDuplicate).toBe(false);
  });
});

describe("add-transaction page: recurring", () => {
  const toggle = () => document.querySelector<HTMLButtonElement>('.entry-recurring [role="switch"]')!;
  const editor = () => document.querySelector('[data-testid="schedule-editor"]');

  it("switching on opens the editor at the form's date; Cancel before any schedule switches it off again", async () => {
    await openForm();
    expect(toggle().getAttribute("aria-checked")).toBe("false");
    await click(toggle());
    await settle();
    expect(editorOpenedWith).toHaveBeenLastCalledWith({ startDate: "2025-11-03", initial: null, canRemove: true });
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    await click(buttonByText(editor()!, "Cancel"));
    await settle();
    expect(editor()).toBeNull();
    expect(lastForm()).toMatchObject({ recurringOn: false, recurring: null });
  });

  it("an applied schedule shows its next date and Edit Rule; Cancel then keeps it, Remove and the switch drop it", async () => {
    await openForm();
    await click(toggle());
    await click(buttonByText(editor()!, "Apply Schedule"));
    await settle();
    expect(lastForm()).toMatchObject({ recurringOn: true, recurring: APPLIED });
    const card = document.querySelector(".entry-recurring")!;
    expect(card.querySelector(".entry-recurring-subtitle")?.textContent).toBe("Repeats monthly on day 3");
    expect(card.querySelector(".entry-recurring-next")?.textContent).toBe("Next: 2025-12-03 Scheduled Pending");

    await click(buttonNamed("Edit Rule"));
    expect(editorOpenedWith).toHaveBeenLastCalledWith({ startDate: "2025-11-03", initial: APPLIED, canRemove: true });
    await click(buttonByText(editor()!, "Cancel"));
    await settle();
    expect(lastForm()).toMatchObject({ recurringOn: true, recurring: APPLIED });

    await click(buttonNamed("Edit Rule"));
    await click(buttonByText(editor()!, "Remove"));
    await settle();
    expect(lastForm()).toMatchObject({ recurringOn: false, recurring: null });
    expect(buttonNamed("Edit Rule")).toBeUndefined();

    await click(toggle());
    await click(buttonByText(editor()!, "Apply Schedule"));
    await click(toggle());
    await settle();
    expect(editor()).toBeNull();
    expect(lastForm()).toMatchObject({ recurringOn: false, recurring: null });
  });
});

describe("add-transaction page: saving", () => {
  const saveButton = () => document.querySelector<HTMLButtonElement>(".entry-save")!;
  const errorBox = () => document.querySelector('.entry-form [role="alert"]');

  async function typedForm(extra?: (bridge: FakeBridge) => void) {
    await openForm(extra);
    await typeInto(amountInput(), "12.5");
    await typeTitle("Market");
    await settle();
  }

  it("hands the form as typed to the core with the form's save key, then goes where the core says", async () => {
    await typedForm();
    await click(saveButton());
    await settle();
    const [save] = callsOf("entry.save");
    expect(save.args).toMatchObject({ viewId: "v1", saveToken: "token-1" });
    expect(save.args.form).toMatchObject({ amount: "12.5", title: "Market", date: "2025-11-03", walletId: "w1" });
    expect(app!.route()).toBe("/transactions?year=2025&month=11");
  });

  it.each([
    [
      "a check the form failed",
      { saved: false, problem: "Please enter a valid positive amount.", error: null, kept: null },
      ["Please enter a valid positive amount."],
    ],
    [
      "a failure part-way, with what stays written",
      { saved: false, problem: null, error: "disk full", kept: "The recurring rule was saved." },
      ["disk full", "The recurring rule was saved."],
    ],
    [
      "a failure without a message",
      { saved: false, problem: null, error: null, kept: null },
      ["Failed to save transaction. Please try again."],
    ],
  ])("%s is shown, the form kept and the button given back", async (_, outcome, shown) => {
    await typedForm((b) => b.handle("entry.save", () => ({ ...SAVED, route: null, transactionId: null, ...outcome })));
    await click(saveButton());
    await settle();
    expect(app!.route()).toBe("/add");
    const box = errorBox()!;
    expect([box.querySelector('[data-testid="save-error"]')?.textContent, box.querySelector('[data-testid="save-kept"]')?.textContent].filter(Boolean)).toEqual(shown);
    expect(saveButton().disabled).toBe(false);
    expect(saveButton().textContent).toBe("Save Transaction");
    expect([amountInput().value, titleInput().value]).toEqual(["12.5", "Market"]);
  });

  it("saving again after a failure uses the same key, and the old message goes when it starts", async () => {
    const answers: Deferred<EntrySaveOutcome>[] = [];
    await typedForm((b) =>
      b.handle("entry.save", () => {
        const next = deferred<EntrySaveOutcome>();
        answers.push(next);
        return next.promise;
      }),
    );
    await click(saveButton());
    answers[0].resolve({ ...SAVED, saved: false, route: null, error: "disk full", kept: "Nothing was kept." });
    await settle();
    expect(errorBox()).not.toBeNull();
    await click(saveButton());
    expect(errorBox()).toBeNull();
    answers[1].resolve(SAVED);
    await settle();
    expect(callsOf("entry.save").map((c) => c.args.saveToken)).toEqual(["token-1", "token-1"]);
    expect(app!.route()).toBe("/transactions?year=2025&month=11");
  });

  it("a click while a save runs does nothing; the button says Saving Transaction… meanwhile", async () => {
    const answer = deferred<EntrySaveOutcome>();
    await typedForm((b) => b.handle("entry.save", () => answer.promise));
    await act(async () => {
      saveButton().click();
      saveButton().click();
    });
    await click(saveButton());
    expect(saveButton().disabled).toBe(true);
    expect(saveButton().textContent).toBe(" Saving Transaction…");
    await keyCombo(titleInput(), { key: "Enter", ctrlKey: true });
    expect(callsOf("entry.save")).toHaveLength(1);
    answer.resolve(SAVED);
    await settle();
    expect(callsOf("entry.save")).toHaveLength(1);
  });

  it.each([
    ["Ctrl+Enter in the title", () => titleInput(), { ctrlKey: true }],
    ["Cmd+Enter in the notes", () => document.querySelector("textarea")!, { metaKey: true }],
    ["Ctrl+Enter in an item input", () => document.querySelector('[data-testid="new-item"] input')!, { ctrlKey: true }],
  ])("%s saves", async (_, target, modifiers) => {
    await typedForm();
    await click(buttonNamed("Add item"));
    await keyCombo(target(), { key: "Enter", ...modifiers });
    expect(callsOf("entry.save")).toHaveLength(1);
    expect(callsOf("entry.addItem")).toHaveLength(0);
  });

  it("a plain Enter in a field does not save", async () => {
    await typedForm();
    await keyCombo(titleInput(), { key: "Enter" });
    await keyCombo(amountInput(), { key: "Enter" });
    expect(callsOf("entry.save")).toHaveLength(0);
  });

  it.each(['input[type="date"]', 'input[type="time"]'])("nothing is sent while %s is empty", async (field) => {
    await typedForm();
    await typeInto(input(field), "");
    await click(saveButton());
    await keyCombo(titleInput(), { key: "Enter", ctrlKey: true });
    expect(callsOf("entry.save")).toHaveLength(0);
    expect(saveButton().disabled).toBe(false);
  });
});
