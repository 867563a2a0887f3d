import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CategoriesPage, CategoryCard, CategoryDialog, CategoryLine } from "../../bridge";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, submit, typeInto, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";
import { forgetChoosers } from "../common/useChoosers";
import { CHOOSERS } from "./testFixtures";


const line = (over: Partial<CategoryLine>): CategoryLine => ({
  id: "x",
  name: "X",
  type: "expense",
  icon: "🏷️",
  iconIsEmoji: true,
  initial: "X",
  color: "#00D1A0",
  transactionCount: 0,
  countText: "0 transactions",
  ...over,
});

const FOOD: CategoryCard = {
  category: line({ id: "food", name: "Food", icon: "🍕", color: "#F5C056", countText: "5 transactions" }),
  subcategoryCount: 2,
  summary: "5 transactions · 2 subcategories",
  subcategories: [
    line({ id: "groceries", name: "Groceries", icon: "🛒", countText: "3 transactions" }),
    line({ id: "cafes", name: "Cafés", icon: "coffee", iconIsEmoji: false, initial: "C", countText: "1 transaction" }),
  ],
};
const RENT: CategoryCard = {
  category: line({ id: "rent", name: "Rent", icon: "home", iconIsEmoji: false, initial: "R", color: "#3B82F6" }),
  subcategoryCount: 0,
  summary: "0 transactions",
  subcategories: [],
};
const SALARY: CategoryCard = {
  category: line({ id: "salary", name: "Salary", type: "income", icon: "💰", countText: "1 transaction" }),
  subcategoryCount: 0,
  summary: "1 transaction",
  subcategories: [],
};

const PAGE: CategoriesPage = {
  sections: [
    { type: "expense", label: "Expense", cards: [FOOD, RENT] },
    { type: "income", label: "Income", cards: [SALARY] },
  ],
};

const dialogOf = (over: Partial<CategoryDialog>): CategoryDialog => ({
  kind: "newCategory",
  title: "New Category",
  subtitle: "",
  showTypeSwitch: true,
  categoryId: "",
  parentId: "",
  fields: { name: "", type: "expense", icon: "🏷️", color: "#00D1A0" },
  iconIsEmoji: true,
  ...over,
});

let app: MountedApp | undefined;

beforeEach(() => {
  vi.useFakeTimers();
  forgetChoosers();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

function answerCore(bridge: FakeBridge, page: CategoriesPage = PAGE) {
  bridge.handle("store.open", () => ({ viewId: "v1" }));
  bridge.handle("store.close", () => ({ done: true }));
  bridge.handle("screens.choosers", () => CHOOSERS);
  bridge.handle("categories.page", () => page);
  bridge.handle("categories.newDialog", ({ lastType }) =>
    dialogOf({ fields: { name: "", type: lastType, icon: "🏷️", color: "#00D1A0" } }),
  );
  bridge.handle("categories.newSubcategoryDialog", ({ parentId }) =>
    dialogOf({
      kind: "newSubcategory",
      title: "New Subcategory",
      subtitle: "Under: Food",
      showTypeSwitch: false,
      parentId,
      fields: { name: "", type: "expense", icon: "🏷️", color: "#F5C056" },
    }),
  );
  bridge.handle("categories.editDialog", ({ categoryId }) =>
    dialogOf({
      kind: "editSubcategory",
      title: "Edit Subcategory",
      showTypeSwitch: false,
      categoryId,
      fields: { name: "Groceries", type: "expense", icon: "🛒", color: "#00D1A0" },
    }),
  );
  bridge.handle("categories.save", ({ dialog }) => ({
    categoryId: "new",
    expandCategoryId: dialog.kind === "newSubcategory" ? dialog.parentId : "",
    fields: dialog.fields,
  }));
}

async function openPage(page?: CategoriesPage): Promise<MountedApp> {
  app = await mountApp({
    route: "/categories",
    state: signedIn({ isDatabaseOpen: true }),
    setup: (bridge) => answerCore(bridge, page),
  });
  await settle();
  return app;
}

const q = <T extends Element = HTMLElement>(css: string) => document.querySelector<T>(css);
const all = (css: string, root: ParentNode = document) => [...root.querySelectorAll<HTMLElement>(css)];
const card = (id: string) => q(`[data-testid="category-card"][data-category-id="${id}"]`)!;
const dialog = () => q('[role="dialog"], [role="alertdialog"]');
const callsOf = (name: string) => app!.bridge.calls.filter((c) => c.name === name);
const nameField = () => q<HTMLInputElement>('input[placeholder="Name"]');

describe("categories page", () => {
  it("draws a section per type with a card per main category, folded", async () => {
    await openPage();
    expect(q(".categories-title")?.textContent).toBe("Categories");
    expect(all(".categories-section-label").map((e) => e.textContent)).toEqual(["Expense", "Income"]);
    expect(all(".category-card-head .category-name").map((e) => e.textContent)).toEqual(["Food", "Rent", "Salary"]);
    expect(card("food").querySelector(".category-summary")?.textContent).toBe("5 transactions · 2 subcategories");
    expect(callsOf("categories.page")[0].args).toEqual({ viewId: "v1" });
    // An emoji shows itself; any other icon gives way to the name's initial in the colour.
    expect(card("food").querySelector(".category-bubble")?.textContent).toBe("🍕");
    const rentBubble = card("rent").querySelector<HTMLElement>(".category-bubble")!;
    expect(rentBubble.textContent).toBe("R");
    expect(rentBubble.style.color).toMatch(/#3B82F6|rgb\(59, 130, 246\)/i);
    expect(all('[data-testid="subcategory"]')).toHaveLength(0);
  });

  it("offers the expand toggle only on cards with subcategories, and unfolds them", async () => {
    await openPage();
    expect(card("rent").querySelector(".category-expand")).toBeNull();
    expect(card("food").querySelector('[title="Add subcategory"]')).not.toBeNull();
    await click(card("food").querySelector(".category-expand"));
    const subs = all('[data-testid="subcategory"]', card("food"));
    expect(subs.map((s) => s.querySelector(".category-name")?.textContent)).toEqual(["Groceries", "Cafés"]);
    expect(subs.map((s) => s.querySelector(".category-summary")?.textContent)).toEqual(["3 transactions", "1 transaction"]);
    expect(subs[1].querySelector(".category-bubble")?.textContent).toBe("C");
    expect(buttonByText(card("food"), "Add subcategory")).toBeDefined();
    await click(card("food").querySelector(".category-expand"));
    expect(all('[data-testid="subcategory"]')).toHaveLength(0);
  });

  it("adds a category: switch, focus, Save only with a name, then reads the page again", async () => {
    await openPage();
    await click(q('.categories-add'));
    await settle();
    expect(q("#category-dialog-title")?.textContent).toBe("New Category");
    expect(all(".category-type-option").map((b) => b.textContent)).toEqual(["expense", "income"]);
    expect(document.activeElement).toBe(nameField());
    const save = () => buttonByText(dialog()!, "Save")!;
    expect(save().disabled).toBe(true);
    await typeInto(nameField(), "   ");
    expect(save().disabled).toBe(true);
    await click(buttonByText(dialog()!, "income"));
    await click(q('[data-color="#8B5CF6"]'));
    await typeInto(nameField(), " Gifts ");
    const pagesBefore = callsOf("categories.page").length;
    await click(save());
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("categories.save")[0].args).toMatchObject({
      viewId: "v1",
      dialog: { kind: "newCategory" },
      fields: { name: " Gifts ", type: "income", icon: "🏷️", color: "#8B5CF6" },
    });
    expect(callsOf("categories.page").length).toBeGreaterThan(pagesBefore);
    // The next new category starts on the type used last.
    await click(q(".categories-add"));
    await settle();
    expect(callsOf("categories.newDialog").map((c) => c.args.lastType)).toEqual(["expense", "income"]);
  });

  it.each([
    ["Enter saves a named category", "Enter", "Travel", 1],
    ["Enter does nothing without a name", "Enter", "  ", 0],
    ["Escape closes without saving", "Escape", "Travel", 0],
  ])("%s", async (_, key, name, saves) => {
    await openPage();
    await click(q(".categories-add"));
    await settle();
    await typeInto(nameField(), name);
    // Enter in a text field submits its form.
    if (key === "Enter") {
      await submit(nameField()!.form);
    } else {
      await pressKey(nameField(), key);
    }
    await settle();
    expect(callsOf("categories.save")).toHaveLength(saves);
    if (saves > 0 || key === "Escape") expect(dialog()).toBeNull();
  });

  it("adds a subcategory under its card without a type switch and unfolds the parent", async () => {
    await openPage();
    await click(card("food").querySelector('[title="Add subcategory"]'));
    await settle();
    expect(callsOf("categories.newSubcategoryDialog")[0].args).toEqual({ viewId: "v1", parentId: "food" });
    expect(q("#category-dialog-title")?.textContent).toBe("New Subcategory");
    expect(q(".category-dialog-subtitle")?.textContent).toBe("Under: Food");
    expect(q(".category-type-switch")).toBeNull();
    expect(q<HTMLElement>(".emoji-picker-button")?.getAttribute("style")).toMatch(/#F5C05620|rgba\(245, 192, 86/i);
    await typeInto(nameField(), "Bakery");
    await click(buttonByText(dialog()!, "Save"));
    await settle();
    expect(callsOf("categories.save")[0].args).toMatchObject({ dialog: { kind: "newSubcategory", parentId: "food" } });
    expect(all('[data-testid="subcategory"]', card("food"))).toHaveLength(2);
  });

  it("edits a subcategory from its line, prefilled by the core", async () => {
    await openPage();
    await click(card("food").querySelector(".category-expand"));
    await click(q('[aria-label="Edit Groceries"]'));
    await settle();
    expect(callsOf("categories.editDialog")[0].args).toEqual({ viewId: "v1", categoryId: "groceries" });
    expect(q("#category-dialog-title")?.textContent).toBe("Edit Subcategory");
    expect(nameField()?.value).toBe("Groceries");
    await typeInto(nameField(), "Supermarket");
    await click(buttonByText(dialog()!, "Save"));
    await settle();
    expect(callsOf("categories.save")[0].args).toMatchObject({
      dialog: { kind: "editSubcategory", categoryId: "groceries" },
      fields: { name: "Supermarket", icon: "🛒" },
    });
  });

  it("asks before deleting, with the core's words, and deletes only on Delete", async () => {
    await openPage();
    app!.bridge.handle("categories.deleteConfirmation", () => ({
      title: "Delete Category",
      message: 'Delete "Food" and its 2 subcategories? All associated transactions will lose their category.',
      confirmLabel: "Delete",
      cancelLabel: "Cancel",
      destructive: true,
    }));
    app!.bridge.handle("categories.delete", () => ({ done: true }));
    await click(q('[aria-label="Delete Food"]'));
    await settle();
    expect(q("#confirm-title")?.textContent).toBe("Delete Category");
    expect(q("#confirm-message")?.textContent).toBe(
      'Delete "Food" and its 2 subcategories? All associated transactions will lose their category.',
    );
    expect(buttonByText(dialog()!, "Delete")?.className).toContain("btn-danger");
    await click(buttonByText(dialog()!, "Cancel"));
    expect(dialog()).toBeNull();
    expect(callsOf("categories.delete")).toHaveLength(0);

    await click(q('[aria-label="Delete Food"]'));
    await settle();
    const pagesBefore = callsOf("categories.page").length;
    await click(buttonByText(dialog()!, "Delete"));
    await settle();
    expect(dialog()).toBeNull();
    expect(callsOf("categories.delete")[0].args).toEqual({ viewId: "v1", categoryId: "food" });
    expect(callsOf("categories.page").length).toBeGreaterThan(pagesBefore);
  });

  it("reads the page again when the core reloads its view, and only its own", async () => {
    await openPage();
    const before = callsOf("categories.page").length;
    app!.bridge.emit("store.reloaded", { viewId: "other" });
    await settle();
    expect(callsOf("categories.page")).toHaveLength(before);
    app!.bridge.handle("categories.page", () => ({ sections: [{ type: "income", label: "Income", cards: [SALARY] }] }));
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await settle();
    expect(all(".categories-section-label").map((e) => e.textContent)).toEqual(["Income"]);
  });

  it("closes its store view when left", async () => {
    await openPage();
    await click([...document.querySelectorAll<HTMLElement>(".layout-nav-entry")].find((e) => e.textContent === "Dashboard"));
    await settle();
    expect(callsOf("store.close")[0]?.args).toEqual({ viewId: "v1" });
  });
});
