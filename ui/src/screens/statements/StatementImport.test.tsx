// Importing a statement from the add page against a fake core: the file in,
// the review drawn from the core's figures and asked again on every change,
// a category made from a row, the import, and everything dropped on the way
// out. The fake core's figures are simple counts; the real ones are the core's.
import { options, type VNode } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type {
  FileChoice,
  ImportOutcome,
  ParentChoices,
  StatementReading,
  StatementReview,
  StatementRow,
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
import { bytesOf } from "../../testing/requestBody";
import { handleEntryPage } from "../entry/testFixtures";
import { FILE_NOTE } from "./StatementUpload";

function row(index: number, overrides: Partial<StatementRow> = {}): StatementRow {
  const date = `2025-03-0${index + 1}`;
  const amount = 10 + index;
  return {
    key: `${index}-${date}-${amount}`,
    date,
    description: `Shop ${index}`,
    amount,
    type: "expense",
    category: "Groceries",
    categoryId: "groceries",
    duplicate: false,
    selected: true,
    dateProblem: null,
    ...overrides,
  };
}

const ROWS: StatementRow[] = [
  row(0),
  row(1, { duplicate: true, selected: false }),
  row(2, { type: "income", category: "Salary", categoryId: "" }),
  row(3, { date: "31/02", selected: false, dateProblem: "Date not recognised: 31/02" }),
];

const CHOICES: StatementReview["choices"] = {
  expense: [
    { id: "groceries", label: "Groceries" },
    { id: "coffee", label: "  ↳ Coffee" },
  ],
  income: [{ id: "salary", label: "Salary" }],
};

// Figures a test can tell apart, made from the rows the page sent.
function fakeReview({
  fileName,
  rows,
  createdCategoryIds,
}: {
  fileName: string;
  rows: StatementRow[];
  createdCategoryIds: string[];
}): StatementReview {
  const selected = rows.filter((r) => r.selected).length;
  const incomes = rows.filter((r) => r.type === "income").length;
  const duplicates = rows.filter((r) => r.duplicate).length;
  const created = createdCategoryIds.map((id) => ({ id, label: `Made ${id}` }));
  return {
    fileName,
    foundText: `${rows.length} found`,
    incomeText: incomes ? `${incomes} income` : null,
    duplicatesText: duplicates ? `${duplicates} duplicates` : null,
    allSelected: rows.every((r) => r.selected || r.dateProblem !== null),
    selectedText: `${selected} of ${rows.length} selected`,
    footerText: selected ? `${selected} will be imported` : "Select transactions",
    importLabel: selected ? `Import ${selected}` : "Import ",
    canImport: selected > 0,
    rows: rows.map((r) => ({
      key: r.key,
      dateText: r.dateProblem ? r.date : `day ${r.date}`,
      typeLabel: r.type === "expense" ? "− Expense" : "+ Income",
      amountText: `$${r.amount.toFixed(2)}`,
    })),
    choices: { expense: [...CHOICES.expense, ...created], income: [...CHOICES.income, ...created] },
  };
}

const PARENTS: Record<string, ParentChoices> = {
  expense: { parents: [{ id: "groceries", label: "Groceries" }], note: null },
  income: { parents: [], note: "No income parent categories yet — save this as top-level first." },
};

let app: MountedApp | undefined;
let bridge: FakeBridge;
let reading: () => StatementReading | Promise<StatementReading>;
let chosen: FileChoice;
let importAnswer: Deferred<ImportOutcome>;
const upload = vi.fn((_url: string, _init: RequestInit) => new Response(JSON.stringify({ id: "up-1" }), { status: 200 }));

beforeEach(() => {
  vi.useFakeTimers();
  reading = () => ({ rows: ROWS, error: null });
  chosen = { file: { id: "f1", name: "march.pdf" }, error: null };
  importAnswer = deferred();
  vi.stubGlobal("fetch", upload);
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  upload.mockClear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function openDialog() {
  app = await mountApp({
    route: "/add",
    state: signedIn({ isDatabaseOpen: true }),
    setup(b) {
      handleEntryPage(b);
      b.handle("statements.chooseFile", () => chosen);
      b.handle("statements.read", () => reading());
      b.handle("statements.review", fakeReview);
      b.handle("statements.parentChoices", ({ type }) => PARENTS[type]);
      b.handle("statements.addCategory", ({ name }) =>
        name.trim() === "" ? { categoryId: null, problem: "Name is required" } : { categoryId: "new-cat", problem: null },
      );
      b.handle("statements.import", () => importAnswer.promise);
      b.handle("uploads.discard", () => ({}));
    },
  });
  bridge = app.bridge;
  await click([...document.querySelectorAll("button")].find((b) => b.textContent?.includes("Import Statement")));
}

const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name).map((c) => c.args);
const box = () => document.querySelector<HTMLElement>(".statement-dialog");
const dropArea = () => box()!.querySelector<HTMLButtonElement>(".statement-drop")!;
const rowLines = () => [...box()!.querySelectorAll<HTMLElement>(".statement-row")];
const rowOf = (index: number) => rowLines()[index];
const checkOf = (index: number) => rowOf(index).querySelector<HTMLInputElement>(".statement-check")!;
const selectOf = (index: number) => rowOf(index).querySelector<HTMLSelectElement>("select")!;
const selectAll = () => box()!.querySelector<HTMLInputElement>(".statement-select-all input")!;
const lastReviewRows = () => callsOf("statements.review").at(-1)!.rows as StatementRow[];
const text = () => box()!.textContent ?? "";

async function settleAll() {
  for (let i = 0; i < 5; i++) await settle();
}

async function dropStatement(name = "march.pdf") {
  const file = new File(["%PDF"], name, { type: "application/pdf" });
  const event = new Event("drop", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "dataTransfer", { value: { types: ["Files"], files: [file] } });
  await act(async () => {
    dropArea().dispatchEvent(event);
  });
  await settleAll();
  return file;
}

async function toggle(input: HTMLInputElement) {
  await click(input);
  await settleAll();
}

async function pick(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await settleAll();
}

describe("statement import: the file", () => {
  it("starts with the drop area, the note on where the file goes, and the focus inside", async () => {
    await openDialog();
    expect(box()!.getAttribute("role")).toBe("dialog");
    expect(dropArea().textContent).toContain("Drop your statement here");
    expect(dropArea().textContent).toContain("PDF or image — bank & credit card statements");
    expect(box()!.querySelector(".statement-note")?.textContent).toBe(
      "Your file is sent to the AI service the server is set up with, or read on the server itself, and is not stored anywhere.",
    );
    expect(FILE_NOTE).not.toMatch(/Gemini/);
    expect(document.activeElement).toBe(dropArea());
  });

  it("a dropped file is handed over once, read while its name shows, then reviewed", async () => {
    const answer = deferred<StatementReading>();
    reading = () => answer.promise;
    await openDialog();
    const file = await dropStatement("März.pdf");
    const [url, init] = upload.mock.calls[0];
    expect(url).toBe("/_upload");
    expect(await bytesOf(init.body)).toEqual(await bytesOf(file));
    expect(callsOf("statements.read")).toEqual([{ viewId: "v1", fileId: "up-1" }]);
    expect(text()).toContain("Reading März.pdf…");
    expect(text()).toContain("Extracting transactions");
    expect(text()).not.toContain("AI is extracting");

    await act(async () => answer.resolve({ rows: ROWS, error: null }));
    await settleAll();
    expect(callsOf("statements.review")[0]).toEqual({
      viewId: "v1",
      fileName: "März.pdf",
      rows: ROWS,
      createdCategoryIds: [],
    });
    expect(box()!.querySelector(".statement-summary-text")?.textContent).toBe(
      "März.pdf · 4 found1 income⚠ 1 duplicates",
    );
    expect(text()).toContain("2 of 4 selected");
    expect(box()!.querySelector(".statement-footer")?.textContent).toBe("2 will be importedImport 2");
    // Rows keep the order read, each with the core's figures.
    expect(rowLines().map((r) => r.querySelector(".statement-date")?.textContent)).toEqual([
      "day 2025-03-01",
      "day 2025-03-02",
      "day 2025-03-03",
      "31/02",
    ]);
    expect(rowOf(1).querySelector(".statement-duplicate")).not.toBeNull();
    expect(rowOf(0).querySelector(".statement-duplicate")).toBeNull();
    expect(rowOf(2).querySelector(".statement-type")?.textContent).toBe("+ Income");
    expect(rowOf(2).querySelector<HTMLElement>(".statement-type")?.title).toBe("Tap to toggle");
    expect(rowOf(2).querySelector(".statement-amount")?.textContent).toBe("$12.00");
    expect(rowOf(0).querySelector<HTMLInputElement>('input[placeholder="Merchant / description"]')?.value).toBe("Shop 0");
    expect(rowOf(1).classList.contains("is-unselected")).toBe(true);
  });

  it("a click on the drop area opens the core's chooser and reads the chosen file", async () => {
    await openDialog();
    await click(dropArea());
    await settleAll();
    expect(callsOf("statements.chooseFile")).toHaveLength(1);
    expect(upload).not.toHaveBeenCalled();
    expect(callsOf("statements.read")).toEqual([{ viewId: "v1", fileId: "f1" }]);
    expect(rowLines()).toHaveLength(4);
  });

  it.each([
    [
      "the chooser refused the file",
      () => {
        chosen = { file: null, error: "Statements are PDF files or images." };
      },
      "Statements are PDF files or images.",
    ],
    [
      "no transactions in the file",
      () => {
        reading = () => ({ rows: [], error: "No transactions found in this file." });
      },
      "No transactions found in this file.",
    ],
    [
      "the read was rejected",
      () => {
        reading = () => Promise.reject(new Error("The file could not be read."));
      },
      "The file could not be read.",
    ],
  ])("%s: back to the drop area with the error under it", async (_case, arrange, error) => {
    arrange();
    await openDialog();
    await click(dropArea());
    await settleAll();
    expect(dropArea()).toBeDefined();
    expect(box()!.querySelector('.statement-upload [role="alert"]')?.textContent).toBe(error);
    expect(callsOf("statements.review")).toEqual([]);
    // The next file clears it.
    reading = () => ({ rows: ROWS, error: null });
    chosen = { file: { id: "f2", name: "april.pdf" }, error: null };
    await click(dropArea());
    await settleAll();
    expect(box()!.querySelector('[role="alert"]')).toBeNull();
    expect(rowLines()).toHaveLength(4);
  });
});

describe("statement import: the review", () => {
  async function review() {
    await openDialog();
    await dropStatement();
  }

  it("the header box unselects all when all are selected, else selects all but rows without a date", async () => {
    await review();
    expect(selectAll().checked).toBe(false);
    await toggle(selectAll());
    expect(lastReviewRows().map((r) => r.selected)).toEqual([true, true, true, false]);
    expect(selectAll().checked).toBe(true);
    expect(text()).toContain("3 of 4 selected");
    await toggle(selectAll());
    expect(lastReviewRows().map((r) => r.selected)).toEqual([false, false, false, false]);
    expect(box()!.querySelector(".statement-footer")?.textContent).toBe("Select transactionsImport ");
    expect(buttonByText(box()!, "Import")!.disabled).toBe(true);
  });

  it("a row whose date could not be read says so and cannot be selected", async () => {
    await review();
    expect(rowOf(3).querySelector(".statement-row-problem")?.textContent).toBe("Date not recognised: 31/02");
    expect(checkOf(3).disabled).toBe(true);
    expect(checkOf(0).disabled).toBe(false);
    // Even a click that reaches it changes nothing.
    checkOf(3).disabled = false;
    await toggle(checkOf(3));
    expect(lastReviewRows()[3].selected).toBe(false);
  });

  it.each([
    ["its checkbox", (i: number) => toggle(checkOf(i)), { selected: false }],
    ["its type", (i: number) => click(rowOf(i).querySelector(".statement-type")).then(settleAll), { type: "income" }],
    [
      "its description",
      (i: number) => typeInto(rowOf(i).querySelector("input[type=text]"), "Corner Market").then(settleAll),
      { description: "Corner Market" },
    ],
    ["its category", (i: number) => pick(selectOf(i), "coffee"), { categoryId: "coffee" }],
  ])("changing %s asks the core again with the changed row only", async (_what, change, changed) => {
    await review();
    const asked = callsOf("statements.review").length;
    await change(0);
    expect(callsOf("statements.review")).toHaveLength(asked + 1);
    expect(lastReviewRows()).toEqual([{ ...ROWS[0], ...changed }, ...ROWS.slice(1)]);
  });

  it("a change redraws only its own row, the core's answer included", async () => {
    await review();
    const drawn: string[] = [];
    const before = options.diffed;
    options.diffed = (vnode: VNode) => {
      const type = vnode.type as { name?: string } | null;
      if (type?.name === "StatementRowLineView") drawn.push((vnode.props as unknown as { row: StatementRow }).row.key);
      before?.(vnode);
    };
    try {
      await typeInto(rowOf(1).querySelector("input[type=text]"), "Bakery");
      await settleAll();
      await click(rowOf(2).querySelector(".statement-type"));
      await settleAll();
      await toggle(selectAll());
    } finally {
      options.diffed = before;
    }
    expect(callsOf("statements.review").length).toBeGreaterThan(3);
    // The type switch twice: once as toggled, once with the core's new label.
    // Select all touched the one row not yet selected (row 3 cannot be).
    expect(drawn).toEqual([ROWS[1].key, ROWS[2].key, ROWS[2].key, ROWS[1].key]);
  });

  it("a type switch redraws the row's label and keeps its category, still shown as chosen", async () => {
    await review();
    await click(rowOf(0).querySelector(".statement-type"));
    await settleAll();
    expect(rowOf(0).querySelector(".statement-type")?.textContent).toBe("+ Income");
    expect(lastReviewRows()[0].categoryId).toBe("groceries");
    const options = [...selectOf(0).options].map((o) => o.textContent);
    expect(options).toEqual(["Groceries", "Salary", "＋ New category…"]);
    expect(selectOf(0).value).toBe("groceries");
  });

  it("the category choice: the placeholder only while none is chosen, the type's choices, then a new one", async () => {
    await review();
    expect([...selectOf(0).options].map((o) => o.textContent)).toEqual([
      "Groceries",
      "  ↳ Coffee",
      "＋ New category…",
    ]);
    expect([...selectOf(2).options].map((o) => o.textContent)).toEqual([
      "— category —",
      "Salary",
      "＋ New category…",
    ]);
    await pick(selectOf(2), "salary");
    expect([...selectOf(2).options].map((o) => o.textContent)).toEqual(["Salary", "＋ New category…"]);
  });

  it("a new category from a row: parents of the type, the core's problem, then the row takes it", async () => {
    await review();
    await pick(selectOf(0), "+new");
    // The choice is not changed by opening the dialog.
    expect(callsOf("statements.review").at(-1)!.rows).toEqual(ROWS);
    expect(selectOf(0).value).toBe("groceries");
    const dialog = document.querySelector<HTMLElement>(".new-category-dialog")!;
    expect(dialog.querySelector("h2")?.textContent).toBe("New Category");
    expect(dialog.textContent).toContain("Category name *");
    expect(dialog.textContent).toContain("Subcategory of (optional)");
    const name = dialog.querySelector<HTMLInputElement>('input[placeholder="e.g. Utilities"]')!;
    expect(document.activeElement).toBe(name);
    expect(callsOf("statements.parentChoices")).toEqual([{ viewId: "v1", type: "expense" }]);
    const parent = () => dialog.querySelector<HTMLSelectElement>("#new-category-parent");
    expect([...parent()!.options].map((o) => o.textContent)).toEqual(["— None (top-level) —", "Groceries"]);
    await pick(parent()!, "groceries");

    // The other type has no parents: its note instead, and the parent choice is cleared.
    await click(dialog.querySelector('[role="radio"][aria-checked="false"]'));
    await settleAll();
    expect(callsOf("statements.parentChoices").at(-1)).toEqual({ viewId: "v1", type: "income" });
    expect(dialog.textContent).toContain("No income parent categories yet — save this as top-level first.");
    await click(dialog.querySelector('[role="radio"][aria-checked="false"]'));
    await settleAll();
    expect(parent()!.value).toBe("");

    await click(buttonByText(dialog, "Save"));
    await settleAll();
    expect(dialog.querySelector('[role="alert"]')?.textContent).toBe("Name is required");
    await typeInto(name, "Snacks");
    expect(dialog.querySelector('[role="alert"]')).toBeNull();
    await click(buttonByText(dialog, "Save"));
    await settleAll();
    expect(callsOf("statements.addCategory").at(-1)).toEqual({
      viewId: "v1",
      name: "Snacks",
      type: "expense",
      parentId: "",
    });
    expect(document.querySelector(".new-category-dialog")).toBeNull();
    const asked = callsOf("statements.review").at(-1)!;
    expect(asked.createdCategoryIds).toEqual(["new-cat"]);
    expect((asked.rows as StatementRow[])[0].categoryId).toBe("new-cat");
    expect(selectOf(0).value).toBe("new-cat");
    expect(selectOf(0).selectedOptions[0].textContent).toBe("Made new-cat");
  });

  it("Save shows it is busy and cannot be pressed twice", async () => {
    await review();
    const answer = deferred<{ categoryId: string | null; problem: string | null }>();
    bridge.handle("statements.addCategory", () => answer.promise);
    await pick(selectOf(0), "+new");
    const dialog = document.querySelector<HTMLElement>(".new-category-dialog")!;
    await typeInto(dialog.querySelector("input"), "Snacks");
    await click(buttonByText(dialog, "Save"));
    await settle();
    const save = [...dialog.querySelectorAll("button")].find((b) => b.textContent?.trim() === "Save")!;
    expect(save.disabled).toBe(true);
    expect(save.querySelector(".button-spinner")).not.toBeNull();
    await act(async () => answer.resolve({ categoryId: "c9", problem: null }));
    await settleAll();
    expect(callsOf("statements.addCategory")).toHaveLength(1);
  });

  it("Import sends the rows as edited, then the core's heading and Done, which closes and lets the file go", async () => {
    await review();
    await typeInto(rowOf(0).querySelector("input[type=text]"), "Corner Market");
    await settleAll();
    await click(buttonByText(box()!, "Import 2"));
    await settleAll();
    expect(buttonByText(box()!, "Import 2")!.disabled).toBe(true);
    await click(buttonByText(box()!, "Import 2"));
    expect(callsOf("statements.import")).toEqual([{ viewId: "v1", rows: [{ ...ROWS[0], description: "Corner Market" }, ...ROWS.slice(1)] }]);

    await act(async () => importAnswer.resolve({ imported: 2, heading: "2 transactions imported", problem: null }));
    await settleAll();
    expect(box()!.querySelector(".statement-done-heading")?.textContent).toBe("2 transactions imported");
    expect(text()).toContain("They now appear in your transaction list");
    expect(box()!.contains(document.activeElement)).toBe(true);
    expect(callsOf("uploads.discard")).toEqual([]);
    await click(buttonByText(box()!, "Done"));
    expect(box()).toBeNull();
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "up-1" }]);
  });

  it("an import the core stopped part-way says so beside its heading", async () => {
    await review();
    await click(buttonByText(box()!, "Import 2"));
    await act(async () =>
      importAnswer.resolve({ imported: 1, heading: "1 transactions imported", problem: "The ledger could not be saved." }),
    );
    await settleAll();
    expect(box()!.querySelector(".statement-done-heading")?.textContent).toBe("1 transactions imported");
    expect(box()!.querySelector('[role="alert"]')?.textContent).toBe("The ledger could not be saved.");
  });

  it("an import the core turned down before booking anything keeps the review, with why", async () => {
    await review();
    await click(buttonByText(box()!, "Import 2"));
    await act(async () =>
      importAnswer.resolve({ imported: 0, heading: "0 transactions imported", problem: "Date not recognised: 31/02" }),
    );
    await settleAll();
    expect(box()!.querySelector(".statement-done")).toBeNull();
    expect(rowLines()).toHaveLength(4);
    expect(box()!.querySelector('.statement-review [role="alert"]')?.textContent).toBe("Date not recognised: 31/02");
    expect(buttonByText(box()!, "Import 2")!.disabled).toBe(false);
  });

  it("Change file lets the file and the categories made here go and returns to the drop area", async () => {
    await review();
    await pick(selectOf(0), "+new");
    const dialog = document.querySelector<HTMLElement>(".new-category-dialog")!;
    await typeInto(dialog.querySelector("input"), "Snacks");
    await click(buttonByText(dialog, "Save"));
    await settleAll();
    await click(buttonByText(box()!, "Change file"));
    await settleAll();
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "up-1" }]);
    expect(rowLines()).toHaveLength(0);
    expect(dropArea()).toBeDefined();
    expect(box()!.contains(document.activeElement)).toBe(true);
    await dropStatement("april.pdf");
    expect(callsOf("statements.review").at(-1)).toMatchObject({ fileName: "april.pdf", createdCategoryIds: [] });
  });
});

describe("statement import: closing", () => {
  it.each([
    ["the close control", () => click(box()!.querySelector('button[aria-label="Close"]'))],
    ["Escape", () => pressKey(document.activeElement, "Escape")],
  ])("%s while reading drops the file, and a late answer changes nothing", async (_way, close) => {
    const answer = deferred<StatementReading>();
    reading = () => answer.promise;
    await openDialog();
    await dropStatement();
    expect(text()).toContain("Reading march.pdf…");
    await close();
    await settleAll();
    expect(box()).toBeNull();
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "up-1" }]);
    await act(async () => answer.resolve({ rows: ROWS, error: null }));
    await settleAll();
    expect(callsOf("statements.review")).toEqual([]);
    expect(document.querySelector(".entry-chooser")).not.toBeNull();
  });
});
