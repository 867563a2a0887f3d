import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buttonByText, submit, typeInto, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import { answer, callsOf, errorText, later, ledgerOpened, mountSetup, press } from "./setupTesting";

vi.mock("./CloudPanel", () => ({ CloudPanel: () => <div data-testid="cloud-panel" /> }));

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const nameField = () => $<HTMLInputElement>("#setup-create-name");
const emailField = () => $<HTMLInputElement>("#setup-create-email");
const createButton = () => buttonByText(document, "Create Database");

async function createTab(createLocal: () => unknown = () => ({})) {
  app = await mountSetup({ setup: (b) => b.handle("setup.createLocal", createLocal) });
  await press("View all setup options (Open, Create, Cloud, Import)");
}

describe("create panel", () => {
  it("starts with the user's name and e-mail, the name focused", async () => {
    await createTab();
    expect(nameField()?.value).toBe("Avery Lindqvist");
    expect(nameField()?.placeholder).toBe("e.g. John");
    expect(emailField()?.value).toBe("avery@example.com");
    expect(document.body.textContent).toContain("Email (optional)");
    expect(document.body.textContent).toContain("Zero-knowledge AES-256 database encryption active.");
    expect(document.activeElement).toBe(nameField());
  });

  it.each(["", "   "])("sends nothing while the name is blank (%j)", async (typed) => {
    await createTab();
    await typeInto(nameField(), typed);
    expect(createButton()?.disabled).toBe(true);
    await submit($(".setup-panel"));
    expect(callsOf(app!, "setup.createLocal")).toHaveLength(0);
  });

  it("creates with what was typed, says 'Creating…' and enters the app", async () => {
    const creating = later<unknown>();
    await createTab(() => creating.promise);
    await typeInto(nameField(), "Avery");
    await typeInto(emailField(), "");
    await submit($(".setup-panel"));
    expect(callsOf(app!, "setup.createLocal")[0]?.args).toEqual({ name: "Avery", email: "" });
    expect(buttonByText(document, "Creating…")?.disabled).toBe(true);
    ledgerOpened(app!.bridge);
    await answer(creating, {});
    expect(app!.route()).toBe("/");
  });

  it.each([
    ["its message", "File selection cancelled", "File selection cancelled"],
    ["the fallback text", "", "Could not create the database."],
  ])("shows a failure with %s", async (_label, message, shown) => {
    await createTab(() => Promise.reject(hostError("Error", message)));
    await press("Create Database");
    expect(errorText()).toBe(shown);
    expect(createButton()?.disabled).toBe(false);
    expect(app!.route()).toBe("/setup");
  });
});
