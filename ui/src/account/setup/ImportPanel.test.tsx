import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LegacyImportCounts } from "../../bridge";
import { buttonByText, click, settle, typeInto, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import { answer, callsOf, errorText, later, ledgerOpened, mountSetup, press, selectTab } from "./setupTesting";

vi.mock("./CloudPanel", () => ({ CloudPanel: () => <div data-testid="cloud-panel" /> }));

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const text = () => document.body.textContent ?? "";
const nameField = () => $<HTMLInputElement>("#setup-import-name");
const dialog = () => $('[role="dialog"]');
const QUESTION = "This fills a new local database with all your cloud data. Continue?";

const COUNTS: LegacyImportCounts = {
  wallets: 3,
  categories: 24,
  transactions: 1870,
  budgets: 6,
  objectives: 2,
  associated_titles: 41,
  receipt_items: 305,
};

async function importTab(importLegacy: () => unknown) {
  app = await mountSetup({ setup: (b) => b.handle("setup.importLegacy", importLegacy) });
  await press("View all setup options (Open, Create, Cloud, Import)");
  await selectTab("Import");
}

async function confirmImport() {
  await press("Import My Cloud Data");
  expect(dialog()?.textContent).toContain(QUESTION);
  await click(buttonByText(dialog()!, "Yes, Import"));
}

describe("import panel", () => {
  it("names the account, starts with the user's name and asks before importing", async () => {
    await importTab(() => ({ counts: COUNTS }));
    expect(text()).toContain(
      "Download your data from the Quavel cloud into a new local database on this device. You're signed in as avery@example.com",
    );
    expect(text()).toContain("Bring your Quavel cloud data into a new local file.");
    expect(nameField()?.value).toBe("Avery Lindqvist");
    await press("Import My Cloud Data");
    expect(dialog()?.textContent).toContain(QUESTION);
    expect(callsOf(app!, "setup.importLegacy")).toHaveLength(0);
    await click(buttonByText(dialog()!, "Cancel"));
    expect(dialog()).toBeNull();
    expect(callsOf(app!, "setup.importLegacy")).toHaveLength(0);
  });

  it("closes the question with Escape", async () => {
    await importTab(() => ({ counts: COUNTS }));
    await press("Import My Cloud Data");
    await act(async () => {
      dialog()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(dialog()).toBeNull();
  });

  it("asks nothing while the name is blank", async () => {
    await importTab(() => ({ counts: COUNTS }));
    await typeInto(nameField(), "  ");
    expect(buttonByText(document, "Import My Cloud Data")?.disabled).toBe(true);
  });

  it("shows the counts once imported and stays until Continue, though the ledger is open", async () => {
    const importing = later<unknown>();
    await importTab(() => importing.promise);
    await typeInto(nameField(), "Avery");
    await confirmImport();
    expect(callsOf(app!, "setup.importLegacy")[0]?.args).toEqual({ name: "Avery" });
    expect(buttonByText(dialog()!, "Importing…")?.disabled).toBe(true);
    expect(buttonByText(dialog()!, "Cancel")?.disabled).toBe(true);

    // The core opens the ledger and signs into it before it answers.
    ledgerOpened(app!.bridge);
    await settle();
    expect(app!.route()).toBe("/setup");
    await answer(importing, { counts: COUNTS });

    expect(dialog()).toBeNull();
    expect(text()).toContain("Import complete");
    const shown = [...document.querySelectorAll(".import-count")].map((row) => [
      row.querySelector("dt")?.textContent,
      row.querySelector("dd")?.textContent,
    ]);
    expect(shown).toEqual([
      ["Wallets", "3"],
      ["Categories", "24"],
      ["Transactions", "1870"],
      ["Budgets", "6"],
      ["Goals", "2"],
      ["Receipt items", "305"],
    ]);
    await settle();
    expect(app!.route()).toBe("/setup");

    await press("Continue");
    expect(app!.route()).toBe("/");
  });

  it.each([
    ["its message", 'Failed to import "budgets": no such column', 'Failed to import "budgets": no such column'],
    ["the fallback text", "", "Import failed."],
  ])("shows a failure with %s, even with the ledger left open", async (_label, message, shown) => {
    await importTab(() => {
      ledgerOpened(app!.bridge);
      return Promise.reject(hostError("Error", message));
    });
    await confirmImport();
    await settle();
    expect(dialog()).toBeNull();
    expect(errorText()).toBe(shown);
    expect(app!.route()).toBe("/setup");
    expect(buttonByText(document, "Import My Cloud Data")?.disabled).toBe(false);
  });
});
