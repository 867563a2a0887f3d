// Page-test helpers for the setup screen: the whole page mounted at "/setup"
// with the answers of the first show registered. For tests only.
import { act } from "preact/test-utils";
import type { CloudStatus, StorageLocation } from "../../bridge";
import { buttonByText, click, mountApp, settle, signedIn, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";

export const SAVED_PLACE: StorageLocation = {
  providerId: "local",
  label: "Local file",
  path: "/home/avery/Documents/quavel.sqlite",
  fileName: "quavel.sqlite",
};

export function cloudStatus(overrides: Partial<CloudStatus> = {}): CloudStatus {
  return {
    configured: true,
    dbInitialized: false,
    hasCloudDatabase: false,
    size: null,
    lastModified: null,
    etag: null,
    ...overrides,
  };
}

export const NEVER_HAD_A_LEDGER = cloudStatus();
export const LEDGER_ELSEWHERE = cloudStatus({ dbInitialized: true });
export const LEDGER_IN_CLOUD = cloudStatus({ dbInitialized: true, hasCloudDatabase: true, size: 4096, etag: "abc" });

export interface SetupMount {
  saved?: StorageLocation | null;
  // A status, or an Error the request fails with.
  status?: CloudStatus | Error;
  setup?: (bridge: FakeBridge) => void;
}

export async function mountSetup({ saved = null, status = LEDGER_ELSEWHERE, setup }: SetupMount = {}): Promise<MountedApp> {
  const app = await mountApp({
    route: "/setup",
    state: signedIn(),
    setup: (bridge) => {
      bridge.handle("storage.getLocation", () => ({
        location: null,
        savedLocation: saved,
        lastModified: null,
        dirty: false,
        cloudInviteDismissed: false,
      }));
      bridge.handle("setup.cloudStatus", () => {
        if (status instanceof Error) throw status;
        return status;
      });
      bridge.handle("auth.sendDeviceAuthCode", () => ({}));
      bridge.handle("auth.verifyDeviceAuthCode", () => ({}));
      setup?.(bridge);
    },
  });
  // The first show asks one thing after another.
  for (let step = 0; step < 4; step++) await settle();
  return app;
}

// What the core does when a flow opens the ledger: the session says so from
// now on, and announces it unless told the announcement comes later.
export function ledgerOpened(bridge: FakeBridge, { announce = true } = {}): void {
  const session = signedIn({ isDatabaseOpen: true });
  bridge.handle("auth.state", () => session);
  if (announce) bridge.emit("auth.changed", session);
}

// A command answer the test lets go of when it chooses.
export function later<T>(): { promise: Promise<T>; resolve(value: T): void; reject(error: Error): void } {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: Error) => void = () => undefined;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export async function answer<T>(pending: { resolve(value: T): void }, value: T): Promise<void> {
  await act(async () => pending.resolve(value));
  await settle();
}

export async function press(text: string): Promise<void> {
  const button = buttonByText(document, text);
  if (!button) throw new Error(`no button "${text}"`);
  await click(button);
  await settle();
}

export async function selectTab(label: string): Promise<void> {
  const tab = [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((t) => t.textContent === label);
  if (!tab) throw new Error(`no tab "${label}"`);
  await click(tab);
  await settle();
}

export function tabLabels(): string[] {
  return [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent ?? "");
}

export function selectedTab(): string | null {
  return document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? null;
}

export function heading(): string | null {
  return document.querySelector(".setup-card h1")?.textContent ?? null;
}

export function callsOf(app: MountedApp, name: string) {
  return app.bridge.calls.filter((c) => c.name === name);
}

export function errorText(): string | null {
  return document.querySelector(".setup-card .form-error")?.textContent ?? null;
}

// Authorises the device with a pasted code, as the user would.
export async function enterDeviceCode(code = "482913"): Promise<void> {
  const first = document.querySelector<HTMLElement>('[data-testid="code-box-0"]');
  if (!first) throw new Error("no device code boxes");
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", { value: { getData: () => code } });
  await act(async () => {
    first.dispatchEvent(event);
  });
  await settle();
}
