import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TransactionDetail } from "../../bridge";
import { buttonByText, click, settle } from "../../testing/appHarness";
import { installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { detail } from "./testFixtures";
import { TransactionDetailDialog } from "./TransactionDetailDialog";

let bridge: FakeBridge;
let container: HTMLElement;
// The order the opener hears things in: the view closes before the change is read.
let heard: string[];
const onClose = vi.fn(() => heard.push("close"));
const onEdit = vi.fn((id: string) => heard.push(`edit ${id}`));
const onChanged = vi.fn(() => heard.push("changed"));

async function mount(answer: TransactionDetail | null) {
  bridge.handle("transactions.detail", () => answer);
  await act(() =>
    render(
      <TransactionDetailDialog viewId="v1" transactionId="t1" onClose={onClose} onEdit={onEdit} onChanged={onChanged} />,
      container,
    ),
  );
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  heard = [];
  for (const fn of [onClose, onEdit, onChanged]) fn.mockClear();
  bridge = installFakeBridge();
  for (const name of ["recurring.markPaid", "recurring.skip", "recurring.cancel", "store.deleteTransaction"] as const)
    bridge.handle(name, () => ({ done: true }));
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => render(null, container));
  container.remove();
  removeBridge();
  vi.useRealTimers();
});

const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const text = (selector: string) => dialog()!.querySelector(selector)?.textContent ?? null;
const button = (label: string) => buttonByText(dialog()!, label);
const sent = () => bridge.calls.filter((c) => c.name !== "transactions.detail");

describe("transaction detail: what it shows", () => {
  it("reads the transaction of its view and draws the header and amount", async () => {
    await mount(detail({ recurring: true }));
    expect(bridge.calls[0]).toEqual({ name: "transactions.detail", args: { viewId: "v1", transactionId: "t1" } });
    expect(text("h2")).toBe("Groceries run");
    expect(dialog()!.querySelector("h2 [title]")?.getAttribute("title")).toBe("Recurring payment");
    expect(text(".transaction-dialog-subtitle")).toBe("Food · Jan 05, 2026 · 12:30");
    expect(text(".transaction-amount-row")).toBe("Amount-$54.10");
    expect(dialog()!.querySelector(".transaction-state-mark")?.classList.contains("is-expense")).toBe(true);
  });

  it("leaves out the blocks the transaction has no data for", async () => {
    await mount(detail());
    expect(dialog()!.querySelector("h2 [title]")).toBeNull();
    for (const block of [".transaction-pending-block", ".transaction-breakdown", ".transaction-series-block", ".transaction-notes"])
      expect(dialog()!.querySelector(block)).toBeNull();
  });

  it("draws the breakdown lines and the notes", async () => {
    await mount(
      detail({
        breakdown: [
          { label: "Items subtotal", value: "$50.00" },
          { label: "Tax", value: "+$4.10" },
          { label: "Total", value: "$54.10" },
        ],
        notes: "weekly shop",
      }),
    );
    expect(text(".transaction-breakdown h3")).toBe("Breakdown");
    expect([...dialog()!.querySelectorAll(".transaction-line")].map((l) => l.textContent)).toEqual([
      "Items subtotal$50.00",
      "Tax+$4.10",
      "Total$54.10",
    ]);
    expect(text(".transaction-notes")).toBe("Notesweekly shop");
  });

  it("keeps the receipt items closed at first, with their number in the badge", async () => {
    const items = [
      { name: "Milk", quantityText: "2", totalText: "$3.98" },
      { name: "Bread", quantityText: "1", totalText: "$2.50" },
    ];
    await mount(detail({ items, itemCount: 2 }));
    const toggle = dialog()!.querySelector<HTMLButtonElement>(".transaction-items-toggle")!;
    expect(toggle.textContent).toBe("Receipt Items2");
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(dialog()!.querySelector("table")).toBeNull();
    await click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    const rows = [...dialog()!.querySelectorAll("tr")].map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([
      ["Item", "Qty", "Total"],
      ["Milk", "2", "$3.98"],
      ["Bread", "1", "$2.50"],
    ]);
    await click(toggle);
    expect(dialog()!.querySelector("table")).toBeNull();
  });

  it("says when no receipt items were recorded", async () => {
    await mount(detail());
    await click(dialog()!.querySelector(".transaction-items-toggle"));
    expect(text("#transaction-items-body")).toBe("No receipt items recorded");
  });

  it("closes when the transaction is no longer in the view", async () => {
    await mount(null);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("transaction detail: actions", () => {
  const pending = detail({ state: "pending", pending: { ruleId: "r9" }, amountText: "-$20.00" });

  it("draws the pending block, with Cancel Recurrence only for an occurrence of a rule", async () => {
    await mount(pending);
    expect(text(".transaction-pending-title")).toBe(" Scheduled · Pending");
    expect(text(".transaction-pending-note")).toBe("Pending payments do not impact current cleared cash balance.");
    const labels = [...dialog()!.querySelectorAll(".transaction-pending-actions button")].map((b) => b.textContent);
    expect(labels).toEqual([" Mark as Paid / Cleared", " Skip Payment", " Cancel Recurrence"]);
    act(() => render(null, container));
    await mount({ ...pending, pending: { ruleId: null } });
    expect(button("Cancel Recurrence")).toBeUndefined();
  });

  it.each([
    ["Mark as Paid / Cleared", pending, "recurring.markPaid", { viewId: "v1", transactionId: "t1" }],
    ["Skip Payment", pending, "recurring.skip", { viewId: "v1", transactionId: "t1" }],
    ["Cancel Recurrence", pending, "recurring.cancel", { viewId: "v1", ruleId: "r9" }],
    ["Cancel", detail({ recurringSeries: { ruleId: "r4" } }), "recurring.cancel", { viewId: "v1", ruleId: "r4" }],
  ])("%s calls the core, closes the view and has the change read", async (label, answer, command, args) => {
    await mount(answer);
    await click(button(label));
    await settle();
    expect(sent()).toEqual([{ name: command, args }]);
    expect(heard).toEqual(["close", "changed"]);
  });

  it("draws the recurring series block for a booked occurrence", async () => {
    await mount(detail({ recurringSeries: { ruleId: "r4" } }));
    expect(text(".transaction-series-block")).toBe(
      "Active Recurring SeriesRepeats automatically according to schedule Cancel",
    );
  });

  it("Delete closes the view and asks; only Delete in the question deletes", async () => {
    await mount(detail());
    await click(button("Delete"));
    expect(dialog()!.querySelector(".transaction-detail")).toBeNull();
    expect(text("h2")).toBe("Delete Transaction");
    expect(text("p")).toBe("Are you sure you want to delete this transaction? This action cannot be undone.");
    await click(button("Delete"));
    await settle();
    expect(sent()).toEqual([{ name: "store.deleteTransaction", args: { viewId: "v1", id: "t1" } }]);
    expect(heard).toEqual(["close", "changed"]);
  });

  it("Cancel in the delete question keeps the transaction", async () => {
    await mount(detail());
    await click(button("Delete"));
    await click(button("Cancel"));
    await settle();
    expect(sent()).toEqual([]);
    expect(heard).toEqual(["close"]);
  });

  it("Edit closes the view and hands the transaction to the edit dialog", async () => {
    await mount(detail());
    await click(button("Edit"));
    expect(heard).toEqual(["close", "edit t1"]);
    expect(sent()).toEqual([]);
  });
});
