import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateNotice } from "../bridge";
import { buttonByText, click, mountApp, settle, signedIn, type MountedApp } from "../testing/appHarness";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const panel = () => document.querySelector<HTMLElement>('[aria-label="Application update available"]');

function release(overrides: Partial<UpdateNotice> = {}): UpdateNotice {
  return {
    version: "1.0.6",
    currentVersion: "1.0.4",
    platformName: "Linux",
    size: "70.5 MB",
    downloadUrl: "https://quavel.example/#download",
    ...overrides,
  };
}

async function mountWith(notice: UpdateNotice | null): Promise<MountedApp> {
  return mountApp({
    route: "/setup",
    state: signedIn(),
    setup: (bridge) => {
      bridge.handle("updates.state", () => ({ notice }));
      bridge.handle("updates.dismiss", () => ({ notice: null }));
      bridge.handle("host.openUrl", () => ({}));
    },
  });
}

describe("update notice", () => {
  it("draws nothing while no newer release is known", async () => {
    app = await mountWith(null);
    expect(panel()).toBeNull();
  });

  it.each([
    [
      "with the size",
      release(),
      "A new version of Quavel (v1.0.6) is available. You are currently on v1.0.4. (70.5 MB)",
    ],
    ["without a size", release({ size: null }), "A new version of Quavel (v1.0.6) is available. You are currently on v1.0.4."],
    [
      "with a version published as v…",
      release({ version: "v1.1.0", size: null }),
      "A new version of Quavel (v1.1.0) is available. You are currently on v1.0.4.",
    ],
  ])("shows the release read on mount %s", async (_name, notice, text) => {
    app = await mountWith(notice);
    const shown = panel();
    expect(shown?.getAttribute("role")).toBe("region");
    expect(shown?.querySelector("h2")?.textContent).toBe("Update Available");
    expect(shown?.querySelector(".update-notice-dot")).not.toBeNull();
    expect(shown?.querySelector(".update-notice-platform")?.textContent).toBe("Linux");
    expect(shown?.querySelector(".update-notice-text")?.textContent).toBe(text);
    const close = shown?.querySelector<HTMLButtonElement>(".update-notice-close");
    expect(close?.getAttribute("title")).toBe("Dismiss");
    expect(close?.getAttribute("aria-label")).toBe("Dismiss update notification");
    expect(buttonByText(shown!, "Download Update")).toBeDefined();
    expect(buttonByText(shown!, "Later")).toBeDefined();
  });

  it("follows the core's changes: appears, is replaced, goes", async () => {
    app = await mountWith(null);
    app.bridge.emit("updates.changed", { notice: release({ version: "1.0.5" }) });
    await settle();
    expect(panel()?.textContent).toContain("(v1.0.5)");
    app.bridge.emit("updates.changed", { notice: release({ version: "1.0.6", platformName: "Windows" }) });
    await settle();
    expect(panel()?.textContent).toContain("(v1.0.6)");
    expect(panel()?.querySelector(".update-notice-platform")?.textContent).toBe("Windows");
    app.bridge.emit("updates.changed", { notice: null });
    await settle();
    expect(panel()).toBeNull();
  });

  it.each([
    ["Later", (root: HTMLElement) => buttonByText(root, "Later")],
    ["the close control", (root: HTMLElement) => root.querySelector<HTMLButtonElement>(".update-notice-close")],
  ])("%s hides the notice and tells the core", async (_name, control) => {
    app = await mountWith(release());
    await click(control(panel()!));
    await settle();
    expect(panel()).toBeNull();
    expect(app.bridge.calls.filter((c) => c.name === "updates.dismiss")).toHaveLength(1);
    expect(app.bridge.calls.some((c) => c.name === "host.openUrl")).toBe(false);
  });

  it("Download Update opens the download address outside the app and keeps the notice", async () => {
    app = await mountWith(release({ downloadUrl: "https://quavel.example/api/download/windows" }));
    await click(buttonByText(panel()!, "Download Update"));
    await vi.dynamicImportSettled(); // the link opener loads on first use
    await settle();
    const opened = app.bridge.calls.filter((c) => c.name === "host.openUrl");
    expect(opened.map((c) => c.args)).toEqual([{ url: "https://quavel.example/api/download/windows" }]);
    expect(panel()).not.toBeNull();
    expect(app.bridge.calls.some((c) => c.name === "updates.dismiss")).toBe(false);
  });
});
