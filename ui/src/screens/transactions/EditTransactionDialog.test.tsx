import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditTransactionDialog as DialogModel } from "../../bridge";
import { buttonByText, click, settle, submit, typeInto } from "../../testing/appHarness";
import { hostError, installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { editDialog } from "./testFixtures";
import { EditTransactionDialog } from "./EditTransactionDialog";

let bridge: FakeBridge;
let container: HTMLElement;
const onClose = vi.fn();
const onSaved = vi.fn();

async function mount(answer: DialogModel) {
  bridge.handle("transactions.editDialog", () => answer);
  await act(() =>
    render(<EditTransactionDialog viewId="v1" transactionId="t1" onClose={onClose} onSaved={onSaved} />, container),
  );
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  onClose.mockClear();
  onSaved.mockClear();
  bridge = installFakeBridge();
  bridge.handle("transactions.saveEdit", () => ({ done: true }));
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
const field = <T extends HTMLElement = HTMLInputElement>(label: string) => {
  const found = [...dialog().querySelectorAll("label")].find((l) => l.textContent === label);
  return found ? (dialog().querySelector(`#${found.htmlFor}`) as T) : null;
};
const labels = () => [...dialog().querySelectorAll(".field-label")].map((l) => l.textContent);
const typeButton = (type: string) =>
  [...dialog().querySelectorAll<HTMLElement>('[role="radio"]')].find((b) => b.textContent === type)!;
const optionsOf = (select: HTMLSelectElement | null) =>
  [...select!.options].map((o) => `${o.textContent}${o.disabled ? " (disabled)" : ""}`);
const choose = (select: HTMLSelectElement | null, value: string) =>
  act(() => {
    select!.value = value;
    select!.dispatchEvent(new Event("change", { bubbles: true }));
  });
const saveCalls = () => bridge.calls.filter((c) => c.name === "transactions.saveEdit");

describe("edit transaction dialog", () => {
  it("opens prefilled with the transaction's fields", async () => {
    await mount(editDialog());
    expect(bridge.calls[0]).toEqual({ name: "transactions.editDialog", args: { viewId: "v1", transactionId: "t1" } });
    expect(dialog().querySelector("h2")?.textContent).toBe("Edit Transaction");
    expect(dialog().querySelector(".transaction-dialog-subtitle")?.textContent).toBe("Update the details below");
    expect(labels()).toEqual(["Amount", "Title", "Date", "Category", "Wallet", "Shipping", "Tax", "Discount", "Notes"]);
    expect(typeButton("expense").getAttribute("aria-checked")).toBe("true");
    const values = ["Amount", "Title", "Date", "Shipping", "Tax", "Discount"].map((l) => field(l)!.value);
    expect(values).toEqual(["54.10", "Groceries run", "2026-01-05", "", "4.10", ""]);
    expect(field<HTMLTextAreaElement>("Notes")!.value).toBe("weekly");
    expect(optionsOf(field("Category"))).toEqual(["Select… (disabled)", "Food", "Food › Coffee"]);
    expect(field<HTMLSelectElement>("Category")!.value).toBe("food");
    expect(field<HTMLSelectElement>("Wallet")!.value).toBe("w1");
  });

  it.each([
    ["Amount", { required: true, placeholder: "0.00", type: "number", step: "0.01" }],
    ["Title", { required: true, placeholder: "e.g. Pollotropical" }],
    ["Date", { required: true, type: "date" }],
    ["Category", { required: true }],
    ["Shipping", { placeholder: "0.00" }],
    ["Notes", { placeholder: "Optional notes…" }],
  ])("%s is set up as the form needs it", async (label, attributes) => {
    await mount(editDialog());
    const input = field(label)!;
    for (const [name, value] of Object.entries(attributes))
      expect(name === "required" ? input.hasAttribute("required") : input.getAttribute(name)).toBe(value);
  });

  it("leaves the wallet out with a single wallet", async () => {
    await mount(editDialog({ showWallet: false, wallets: [{ id: "w1", name: "Main Wallet" }] }));
    expect(field("Wallet")).toBeNull();
  });

  it("switching to income clears the category, offers income categories and hides the extras", async () => {
    await mount(editDialog());
    await click(typeButton("income"));
    expect(typeButton("income").getAttribute("aria-checked")).toBe("true");
    expect(optionsOf(field("Category"))).toEqual(["Select… (disabled)", "Salary"]);
    expect(field<HTMLSelectElement>("Category")!.value).toBe("");
    expect(labels()).toEqual(["Amount", "Title", "Date", "Category", "Wallet", "Notes"]);
  });

  it("saves what was typed and chosen, then tells the opener and closes", async () => {
    await mount(editDialog());
    await typeInto(field("Amount"), "60");
    await typeInto(field("Title"), "Market");
    await choose(field("Category"), "coffee");
    await choose(field("Wallet"), "w2");
    await typeInto(field("Discount"), "2");
    // Submitted directly: the test DOM sees a step mismatch in any number
    // against step 0.01, which the window's engine does not.
    await submit(dialog().querySelector("form"));
    await settle();
    expect(saveCalls()).toEqual([
      {
        name: "transactions.saveEdit",
        args: {
          viewId: "v1",
          transactionId: "t1",
          fields: {
            ...editDialog().fields,
            amount: "60",
            title: "Market",
            categoryId: "coffee",
            walletId: "w2",
            discount: "2",
          },
        },
      },
    ]);
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("an income saves with its type and chosen category", async () => {
    await mount(editDialog());
    await click(typeButton("income"));
    await choose(field("Category"), "salary");
    await submit(dialog().querySelector("form"));
    await settle();
    expect(saveCalls()[0].args.fields).toMatchObject({ type: "income", categoryId: "salary" });
  });

  it("keeps the dialog and says why when the save fails", async () => {
    bridge.handle("transactions.saveEdit", () => {
      throw hostError("StoreError", "The ledger is read-only.");
    });
    await mount(editDialog());
    await submit(dialog().querySelector("form"));
    await settle();
    expect(dialog().querySelector('[role="alert"]')?.textContent).toBe("The ledger is read-only.");
    expect(onSaved).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(buttonByText(dialog(), "Save")?.disabled).toBe(false);
  });

  it("Cancel closes without saving", async () => {
    await mount(editDialog());
    await click(buttonByText(dialog(), "Cancel"));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(saveCalls()).toEqual([]);
  });
});
