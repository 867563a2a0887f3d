import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Router, createHashHistory } from "../../app/router";
import type { AdminSettingsView, FallbackTierView, TaskView } from "../../bridge";
import { installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { buttonByText, click, settle } from "../../testing/appHarness";
import { AdminSettingsScreen } from "./AdminSettingsScreen";

const secret = (stored: boolean) => ({
  stored,
  placeholder: stored ? "Leave blank to keep the stored value" : "SMTP password",
  status: stored ? "Stored, encrypted · ab…yz" : "Not set",
  typed: "",
});

const action = (label: string) => ({ label, busy: false, enabled: true, result: null });

function tier(title: string, on: boolean, disabled: boolean): FallbackTierView {
  return {
    title,
    providerSetting: "p",
    modelSetting: "m",
    choice: on ? "beta" : "",
    options: [
      { value: "", label: "None (Disabled)" },
      { value: "beta", label: "Beta (Same provider as Model 1)" },
    ],
    model: "",
    modelPlaceholder: "Provider's default model",
    on,
    disabled,
    tag: on ? "Reuses Beta API key" : null,
    providerKey: on ? "beta" : null,
    models: [],
    loadingModels: false,
  };
}

function chatTask(): TaskView {
  return {
    task: "chat",
    title: "Advisor Chat",
    providerLabel: "Chat provider",
    modelLabel: "Chat model",
    providerSetting: "ai_chat_provider",
    modelSetting: "ai_chat_model",
    choice: "",
    options: [{ value: "", label: "Follow the active scanning provider" }],
    providerKey: "beta",
    model: "",
    modelPlaceholder: "m-1",
    models: [],
    loadingModels: false,
    loadLabel: "Load models",
    help: "Load models from Beta, or leave blank to use its default.",
    effectiveModel: "m-1",
    readiness: { text: "Advisor is configured with Beta · m-1", ready: true, note: null },
    fallback: {
      count: 0,
      badge: null,
      header: "No Fallbacks",
      pipeline: [
        { step: "1.", name: "Beta", model: "m-1", tag: null, off: false },
        { step: "2.", name: null, model: null, tag: "No Fallback 2", off: true },
      ],
      tiers: [tier("Fallback Model 2 (First Backup)", false, false), tier("Fallback Model 3 (Final Backup)", false, true)],
    },
  };
}

function viewOn(tab: AdminSettingsView["tab"]): AdminSettingsView {
  return {
    tab,
    loading: false,
    loaded: true,
    saving: false,
    saveLabel: "Save Settings",
    status: null,
    settings: { smtp_host: "mail.example.com", support_emails: "" },
    smtpEncryption: "tls",
    maintenance: false,
    secrets: { smtp_password: secret(true), r2_secret_access_key: secret(false) },
    chips: { providers: "0 providers connected", scanning: "No active scanning provider" },
    presets: [{ value: "openai", label: "OpenAI" }],
    addPreset: "openai",
    wireApis: [],
    providers: [],
    tasks: [chatTask()],
    supportChips: [],
    testEmail: { ...action(" Send"), to: "" },
    supportAlert: action(" Send Test Support Alert"),
    r2Test: action("Test R2 Connection"),
  };
}

let bridge: FakeBridge;
let root: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  bridge.handle("adminSettings.open", ({ tab }) =>
    viewOn(tab === "email" || tab === "system" ? tab : "ai"),
  );
  bridge.handle("adminSettings.showTab", ({ tab }) => viewOn(tab === "email" || tab === "system" ? tab : "ai"));
  bridge.handle("adminSettings.close", () => viewOn("ai"));
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
  removeBridge();
  window.location.hash = "";
  vi.useRealTimers();
});

async function mount(address: string) {
  window.location.hash = `#${address}`;
  await act(async () => {
    render(
      <Router history={createHashHistory()} routes={[{ path: "/admin/settings", screen: AdminSettingsScreen }]} />,
      root,
    );
  });
  await settle();
}

const selectedTab = () => root.querySelector('[role="tab"][aria-selected="true"]')?.textContent;

describe("admin settings screen", () => {
  it("opens the tab the address names and keeps a chosen tab in the address", async () => {
    await mount("/admin/settings?tab=email");
    expect(bridge.calls.find((c) => c.name === "adminSettings.open")?.args).toEqual({ tab: "email" });
    expect(selectedTab()).toBe("Email (SMTP)");
    expect(root.querySelector("#setting-smtp_host")).not.toBeNull();

    await click(root.querySelector("#settings-tab-system"));
    await settle();
    expect(window.location.hash).toBe("#/admin/settings?tab=system");
    expect(bridge.calls.at(-1)).toEqual({ name: "adminSettings.showTab", args: { tab: "system" } });
    expect(selectedTab()).toBe("Storage & Server");
    expect(root.textContent).toContain("Users see a maintenance message when enabled");
  });

  it("shows and hides a secret, with the stored value's status and placeholder", async () => {
    await mount("/admin/settings?tab=email");
    const input = root.querySelector<HTMLInputElement>("#setting-smtp_password")!;
    expect(input.type).toBe("password");
    expect(input.placeholder).toBe("Leave blank to keep the stored value");
    expect(root.querySelector('[data-testid="setting-smtp_password-status"]')?.textContent).toBe(
      "Stored, encrypted · ab…yz",
    );
    await click(root.querySelector('button[aria-label="Show Password"]'));
    expect(input.type).toBe("text");
    await click(root.querySelector('button[aria-label="Hide Password"]'));
    expect(input.type).toBe("password");
  });

  it("draws Model 3 disabled while Model 2 is off, once the fallback details are open", async () => {
    await mount("/admin/settings");
    expect(selectedTab()).toBe("AI & ScanningVision & Chat");
    expect(root.querySelector('[data-testid="fallback-chat-2"]')).toBeNull();
    await click(buttonByText(root, "Failover Fallback Models (Max 3 Tiers)No Fallbacks") ?? null);
    const model3 = root.querySelector<HTMLFieldSetElement>('[data-testid="fallback-chat-2"]')!;
    expect(model3.disabled).toBe(true);
    expect(model3.classList.contains("is-disabled")).toBe(true);
    expect(root.querySelector<HTMLFieldSetElement>('[data-testid="fallback-chat-1"]')!.disabled).toBe(false);
    expect(root.querySelector<HTMLInputElement>("#fallback-chat-1-model")!.disabled).toBe(true);
    expect(root.querySelector('[data-testid="pipeline-chat"]')?.textContent).not.toContain("3.");
  });

  it("shows placeholder blocks until the core's view arrives", async () => {
    let answer: (view: AdminSettingsView) => void = () => undefined;
    bridge.handle("adminSettings.open", () => new Promise<AdminSettingsView>((resolve) => (answer = resolve)));
    await mount("/admin/settings");
    expect(root.querySelector('[data-testid="settings-placeholders"]')).not.toBeNull();
    expect(buttonByText(root, "Save Settings")?.disabled).toBe(true);
    await act(async () => answer(viewOn("ai")));
    await settle();
    expect(root.querySelector('[data-testid="settings-placeholders"]')).toBeNull();
    expect(buttonByText(root, "Save Settings")?.disabled).toBe(false);
  });
});
