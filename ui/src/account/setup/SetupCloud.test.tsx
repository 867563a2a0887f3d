// The setup screen with the real cloud panel behind its Cloud tab.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buttonByText, settle, type MountedApp } from "../../testing/appHarness";
import { hostError } from "../../testing/fakeBridge";
import { callsOf, LEDGER_ELSEWHERE, ledgerOpened, mountSetup, press, selectedTab } from "./setupTesting";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

describe("setup screen and cloud panel", () => {
  it("falls back to the cloud panel when the quick cloud set-up fails, and enters from there", async () => {
    app = await mountSetup({
      status: LEDGER_ELSEWHERE,
      setup: (b) => {
        b.handle("setup.quickCreateCloud", () => Promise.reject(hostError("Error", "Upload failed")));
        b.handle("setup.createCloud", () => {
          ledgerOpened(b);
          return {};
        });
      },
    });
    await press("Set Up Cloud Database & Enter App");
    await settle();
    expect(selectedTab()).toBe("Cloud");
    expect(document.querySelector<HTMLInputElement>("#setup-cloud-name")?.value).toBe("Avery Lindqvist");

    await press("Create Cloud Database");
    await settle();
    expect(callsOf(app, "setup.createCloud")[0]?.args).toEqual({ name: "Avery Lindqvist" });
    expect(app.route()).toBe("/");
    expect(buttonByText(document, "Create Cloud Database")).toBeUndefined();
  });
});
