import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AddWalletDialog, Choosers, EditWalletDialog, WalletCard, WalletFields, WalletsScreen } from "../../bridge";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, typeInto, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import { forgetChoosers } from "../common/useChoosers";

const CHOOSERS: Choosers = {
  colorSwatches: ["#00D1A0", "#081F3A", "#F5C056", "#3B82F6", "#8B5CF6", "#EF4444", "#F97316", "#06B6D4"],
  emojiGroups: [
    { label: "Finance", emojis: ["💰", "💵", "💳", "🏦", "💸", "📈", "🪙", "💹", "🏧", "💎", "🤑", "📊"] },
    { label: "Food & Drink", emojis: ["🍕", "🍔", "🛒", "🍜", "☕", "🍺", "🍷", "🥗", "🍣", "🥩", "🥐", "🧃"] },
    { label: "People", emojis: ["👶", "🧒", "👦", "👧", "🧑", "👩", "👨", "👴", "👵", "👪", "🐶", "🐱"] },
  ],
  defaultIcon: "💳",
};

function card(id: string, overrides: Partial<WalletCard> = {}): WalletCard {
  return {
    id,
    name: `Wallet ${id}`,
    color: "#00D1A0",
    icon: "💰",
    iconIsEmoji: true,
    currency: "usd",
    totals: { balance: 0, income: 0, expenses: 0 },
    balanceText: "$0.00",
    balanceBelowZero: false,
    incomeText: "$0.00",
    expensesText: "$0.00",
    transactionsRoute: `/transactions?wallet=${id}`,
    ...overrides,
  };
}

const ADD_START: WalletFields = { icon: "💳", name: "", currency: "USD", color: "#00D1A0" };
const ADD_DIALOG: AddWalletDialog = {
  fields: ADD_START,
  currencies: ["USD", "EUR", "GBP", "BRL", "JPY", "CAD", "AUD"],
};
const EDIT_CURRENCIES = [...ADD_DIALOG.currencies, "MXN", "COP", "CLP", "ARS"];
const CONFIRMATION = {
  title: "Delete Wallet",
  message:
    "Are you sure you want to delete this wallet? All associated transactions will remain but lose their wallet link.",
  confirmLabel: "Delete",
  cancelLabel: "Cancel",
  destructive: true,
};

let app: MountedApp | undefined;
let screen: WalletsScreen;

beforeEach(() => {
  vi.useFakeTimers();
  forgetChoosers();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountWallets(cards: WalletCard[], extra?: (bridge: FakeBridge) => void): Promise<MountedApp> {
  screen = { wallets: cards, canDelete: cards.length > 1 };
  app = await mountApp({
    route: "/wallets",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("wallets.screen", () => screen);
      bridge.handle("screens.choosers", () => CHOOSERS);
      bridge.handle("wallets.addDialog", () => ADD_DIALOG);
      bridge.handle("wallets.deleteConfirmation", () => CONFIRMATION);
      bridge.handle("wallets.delete", () => ({ done: true }));
      bridge.handle("wallets.save", () => ({ done: true }));
      bridge.handle("wallets.editDialog", ({ walletId }): EditWalletDialog | null => {
        const found = screen.wallets.find((w) => w.id === walletId);
        return found
          ? {
              walletId,
              fields: { icon: found.iconIsEmoji ? found.icon : found.icon, name: found.name, currency: "USD", color: found.color },
              iconIsEmoji: found.iconIsEmoji,
              currencies: EDIT_CURRENCIES,
            }
          : null;
      });
      extra?.(bridge);
    },
  });
  await settle();
  return app;
}

const cards = () => [...document.querySelectorAll<HTMLElement>(".wallet-card")];
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]');
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);
const pickerButton = () => dialog()!.querySelector<HTMLButtonElement>(".emoji-picker-button")!;
const pickerLabel = () => dialog()!.querySelector(".emoji-picker-label")?.textContent;

describe("wallets screen cards", () => {
  it("draws each card's name, currency, figures and icon as the core gives them", async () => {
    await mountWallets([
      card("1", {
        name: "Checking",
        currency: "eur",
        balanceText: "-$150.00",
        balanceBelowZero: true,
        incomeText: "$100.00",
        expensesText: "$250.00",
        icon: "🏦",
      }),
      card("2", { name: "Main Wallet", icon: "Wallet", iconIsEmoji: false, color: "#3B82F6", balanceText: "$2.00" }),
    ]);
    expect(document.querySelector(".wallets-title")?.textContent).toBe("Wallets");
    const [first, second] = cards();
    expect(first.querySelector(".wallet-card-name")?.textContent).toBe("Checking");
    expect(first.querySelector(".wallet-card-currency")?.textContent).toBe("EUR");
    expect(first.querySelector('[data-figure="balance"]')?.textContent).toBe("-$150.00");
    expect(first.querySelector('[data-figure="balance"]')?.classList.contains("is-negative")).toBe(true);
    expect(first.querySelector('[data-figure="income"]')?.textContent).toBe("$100.00");
    expect(first.querySelector('[data-figure="expenses"]')?.textContent).toBe("$250.00");
    expect(first.querySelector(".wallet-card-emoji")?.textContent).toBe("🏦");
    expect(second.querySelector('[data-figure="balance"]')?.classList.contains("is-negative")).toBe(false);
    // A glyph name is never shown as text: the generic glyph in the wallet's colour.
    expect(second.querySelector(".wallet-card-emoji")).toBeNull();
    const blue = /^(#3b82f6|rgb\(59, 130, 246\))$/;
    expect(second.querySelector<HTMLElement>('[data-glyph="wallet"]')?.style.color.toLowerCase()).toMatch(blue);
    expect(second.querySelector<HTMLElement>(".wallet-card-band")?.style.background.toLowerCase()).toMatch(blue);
    expect(second.querySelector(".wallet-card-names")?.textContent).toBe("Main WalletUSD");
  });

  it.each([
    { count: 1, deletes: 0 },
    { count: 2, deletes: 2 },
  ])("with $count wallet(s) shows $deletes delete button(s) and an edit button on each", async ({ count, deletes }) => {
    await mountWallets(Array.from({ length: count }, (_, i) => card(String(i + 1))));
    expect(document.querySelectorAll('.wallet-card button[aria-label^="Delete"]')).toHaveLength(deletes);
    expect(document.querySelectorAll('.wallet-card button[aria-label^="Edit"]')).toHaveLength(count);
  });

  it("opens the wallet's transactions from the card but not from its buttons", async () => {
    await mountWallets([card("1"), card("1700000000000")]);
    await click(cards()[1].querySelector('button[aria-label^="Edit"]'));
    await settle();
    expect(app!.route()).toBe("/wallets");
    await click(cards()[1].querySelector(".wallet-card-totals"));
    expect(app!.route()).toBe("/transactions?wallet=1700000000000");
  });

  it("reads the cards again when the core reloads this view, not another", async () => {
    await mountWallets([card("1")]);
    const before = callsOf("wallets.screen").length;
    screen = { wallets: [card("1"), card("2", { name: "Savings" })], canDelete: true };
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "other" }));
    await settle();
    expect(callsOf("wallets.screen")).toHaveLength(before);
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(cards().map((c) => c.querySelector(".wallet-card-name")?.textContent)).toEqual(["Wallet 1", "Savings"]);
  });

  it("closes its store view when the screen goes", async () => {
    await mountWallets([card("1")]);
    await act(async () => app!.history.navigate("/budgets"));
    await settle();
    expect(callsOf("store.close").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
  });
});

describe("wallet dialogs and the focus", () => {
  // The name takes the cursor only once the dialog has noted its opener, so
  // that closing gives the focus back to the button that opened it.
  it.each([
    ["Add", "#add-wallet-name", 'button[aria-label="Add wallet"]'],
    ["Edit", "#edit-wallet-name", 'button[aria-label="Edit Wallet 1"]'],
  ])("%s puts the cursor in the name, and Cancel gives it back to its opener", async (_, nameField, opener) => {
    await mountWallets([card("1"), card("2")]);
    const button = document.querySelector<HTMLButtonElement>(opener)!;
    button.focus();
    await click(button);
    await settle();
    expect(document.activeElement).toBe(dialog()!.querySelector(nameField));
    await click(buttonByText(dialog()!, "Cancel"));
    await settle();
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(button);
  });
});

describe("add wallet dialog", () => {
  it("starts from the core's fields, creates with the entered ones and starts again", async () => {
    await mountWallets([card("1")], (bridge) =>
      bridge.handle("wallets.add", () => ({ walletId: "99", fields: ADD_START })),
    );
    await click(document.querySelector(".wallets-add"));
    await settle();
    const box = dialog()!;
    expect(box.querySelector("h2")?.textContent).toBe("Add Wallet");
    const name = box.querySelector<HTMLInputElement>("#add-wallet-name")!;
    expect(name.placeholder).toBe("Wallet name");
    expect(document.activeElement).toBe(name);
    expect(pickerButton().textContent).toBe("💳");
    expect(pickerButton().title).toBe("Pick icon");
    expect([...box.querySelectorAll("option")].map((o) => o.value)).toEqual(ADD_DIALOG.currencies);
    expect(buttonByText(box, "Create Wallet")).toBeDefined();
    expect(buttonByText(box, "Cancel")).toBeDefined();
    expect(box.textContent).toContain("Color");

    await typeInto(name, "  Travel  ");
    await click(pickerButton());
    await click(dialog()!.querySelector('button[aria-label="Next group"]'));
    await click(buttonByText(dialog()!, "🍕"));
    await click(dialog()!.querySelector('[data-color="#8B5CF6"]'));
    const select = dialog()!.querySelector<HTMLSelectElement>("select")!;
    await act(async () => {
      select.value = "GBP";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    const reads = callsOf("wallets.screen").length;
    await click(buttonByText(dialog()!, "Create Wallet"));
    await settle();

    expect(dialog()).toBeNull();
    expect(callsOf("wallets.add").map((c) => c.args)).toEqual([
      { viewId: "v1", fields: { icon: "🍕", name: "  Travel  ", currency: "GBP", color: "#8B5CF6" } },
    ]);
    expect(callsOf("wallets.screen").length).toBe(reads + 1);

    await click(document.querySelector(".wallets-add"));
    await settle();
    expect(dialog()!.querySelector<HTMLInputElement>("#add-wallet-name")!.value).toBe("");
    expect(pickerButton().textContent).toBe("💳");
  });

  it("keeps what was entered for the next opening when nothing was created", async () => {
    await mountWallets([card("1")], (bridge) =>
      bridge.handle("wallets.add", ({ fields }) => ({ walletId: "", fields })),
    );
    await click(document.querySelector(".wallets-add"));
    await settle();
    await typeInto(dialog()!.querySelector("#add-wallet-name"), "   ");
    await click(dialog()!.querySelector('[data-color="#EF4444"]'));
    await pressKey(dialog()!.querySelector("#add-wallet-name"), "Enter");
    await act(async () => {
      dialog()!.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    });
    await settle();
    expect(dialog()).toBeNull();
    const reads = callsOf("wallets.screen").length;

    await click(document.querySelector(".wallets-add"));
    await settle();
    expect(dialog()!.querySelector<HTMLInputElement>("#add-wallet-name")!.value).toBe("   ");
    expect(dialog()!.querySelector('[data-color="#EF4444"]')?.getAttribute("aria-checked")).toBe("true");
    expect(callsOf("wallets.screen").length).toBe(reads);
  });

  it("closes on Escape and Cancel without adding", async () => {
    await mountWallets([card("1")]);
    for (const close of [
      () => pressKey(dialog()!.querySelector("#add-wallet-name"), "Escape"),
      () => click(buttonByText(dialog()!, "Cancel")),
    ]) {
      await click(document.querySelector(".wallets-add"));
      await settle();
      expect(dialog()).not.toBeNull();
      await close();
      expect(dialog()).toBeNull();
    }
    expect(callsOf("wallets.add")).toHaveLength(0);
  });
});

describe("edit wallet dialog", () => {
  async function openEdit(index = 0) {
    await click(cards()[index].querySelector('button[aria-label^="Edit"]'));
    await settle();
    await settle();
    return dialog()!;
  }

  it("is pre-filled, offers the core's currencies and saves the entered fields", async () => {
    await mountWallets([card("1", { name: "Checking", icon: "🏦", color: "#F5C056" }), card("2")]);
    const box = await openEdit();
    expect(box.querySelector("h2")?.textContent).toBe("Edit Wallet");
    expect(box.textContent).toContain("Icon & Name");
    expect(box.textContent).toContain("Currency");
    expect(box.textContent).toContain("Color");
    const name = box.querySelector<HTMLInputElement>("#edit-wallet-name")!;
    expect(name.value).toBe("Checking");
    expect(document.activeElement).toBe(name);
    expect(pickerButton().textContent).toBe("🏦");
    expect([...box.querySelectorAll("option")].map((o) => o.value)).toEqual(EDIT_CURRENCIES);
    expect(box.querySelector('[data-color="#F5C056"]')?.getAttribute("aria-checked")).toBe("true");

    await typeInto(name, "Bank");
    await click(box.querySelector('[data-color="#06B6D4"]'));
    await click(buttonByText(box, "Save"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("wallets.save").map((c) => c.args)).toEqual([
      { viewId: "v1", walletId: "1", fields: { icon: "🏦", name: "Bank", currency: "USD", color: "#06B6D4" } },
    ]);
  });

  it.each(["", "   "])("disables Save for the name %j", async (typed) => {
    await mountWallets([card("1")]);
    const box = await openEdit();
    await typeInto(box.querySelector("#edit-wallet-name"), typed);
    expect(buttonByText(box, "Save")!.disabled).toBe(true);
    await act(async () => {
      box.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    });
    expect(callsOf("wallets.save")).toHaveLength(0);
  });

  it("shows the generic glyph for a glyph-named icon until an emoji is picked", async () => {
    await mountWallets([card("1", { icon: "Wallet", iconIsEmoji: false })]);
    await openEdit();
    expect(pickerButton().textContent).toBe("");
    expect(pickerButton().querySelector("svg")).not.toBeNull();
    await click(pickerButton());
    await click(buttonByText(dialog()!, "💎"));
    expect(pickerButton().textContent).toBe("💎");
  });

  it("closes without saving from Cancel, the close button and Escape", async () => {
    await mountWallets([card("1")]);
    for (const close of [
      () => click(buttonByText(dialog()!, "Cancel")),
      () => click(dialog()!.querySelector('button[aria-label="Close"]')),
      () => pressKey(dialog()!.querySelector("#edit-wallet-name"), "Escape"),
    ]) {
      await openEdit();
      await close();
      expect(dialog()).toBeNull();
    }
    expect(callsOf("wallets.save")).toHaveLength(0);
  });
});

describe("delete wallet confirmation", () => {
  it("shows the core's texts and deletes the wallet only on Delete", async () => {
    await mountWallets([card("1"), card("2")]);
    await click(cards()[1].querySelector('button[aria-label^="Delete"]'));
    await settle();
    let box = dialog()!;
    expect(box.querySelector("h2")?.textContent).toBe("Delete Wallet");
    expect(box.querySelector("p")?.textContent).toBe(CONFIRMATION.message);
    await click(buttonByText(box, "Cancel"));
    expect(dialog()).toBeNull();
    expect(callsOf("wallets.delete")).toHaveLength(0);

    await click(cards()[1].querySelector('button[aria-label^="Delete"]'));
    await settle();
    box = dialog()!;
    expect(buttonByText(box, "Delete")!.classList.contains("btn-danger")).toBe(true);
    const reads = callsOf("wallets.screen").length;
    await click(buttonByText(box, "Delete"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("wallets.delete").map((c) => c.args)).toEqual([{ viewId: "v1", walletId: "2" }]);
    expect(callsOf("wallets.screen").length).toBe(reads + 1);
  });
});

describe("emoji icon picker", () => {
  it("steps through the groups with wrap-around, jumps by dot, and keeps the group while the editor is open", async () => {
    await mountWallets([card("1")]);
    await click(document.querySelector(".wallets-add"));
    await settle();
    await click(pickerButton());
    expect(pickerLabel()).toBe("Finance");
    expect(dialog()!.querySelectorAll(".emoji-picker-emoji")).toHaveLength(12);
    expect(dialog()!.querySelector(".emoji-picker-emoji.is-current")?.textContent).toBe("💳");
    await click(dialog()!.querySelector('button[aria-label="Previous group"]'));
    expect(pickerLabel()).toBe("People");
    await click(dialog()!.querySelector('button[aria-label="Next group"]'));
    expect(pickerLabel()).toBe("Finance");
    await click(dialog()!.querySelector('.emoji-picker-dot[aria-label="Food & Drink"]'));
    expect(pickerLabel()).toBe("Food & Drink");
    expect(dialog()!.querySelector(".emoji-picker-dot.is-current")?.getAttribute("aria-label")).toBe("Food & Drink");

    // Pressing the button again closes; reopening shows the same group.
    await click(pickerButton());
    expect(dialog()!.querySelector(".emoji-picker-panel")).toBeNull();
    await click(pickerButton());
    expect(pickerLabel()).toBe("Food & Drink");

    // A press outside closes without a change.
    await act(async () => {
      dialog()!.querySelector("h2")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(dialog()!.querySelector(".emoji-picker-panel")).toBeNull();
    expect(pickerButton().textContent).toBe("💳");

    // Escape in the panel closes the panel, not the dialog.
    await click(pickerButton());
    await pressKey(dialog()!.querySelector(".emoji-picker-emoji"), "Escape");
    expect(dialog()).not.toBeNull();
    expect(dialog()!.querySelector(".emoji-picker-panel")).toBeNull();
  });
});
