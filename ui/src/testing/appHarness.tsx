// Mounts the whole page against a fake bridge, for page tests only. Tests run
// with Vitest's fake timers; `settle` lets answers and renders land.
import { render } from "preact";
import { act } from "preact/test-utils";
import { vi } from "vitest";
import { App } from "../app/App";
import type { AfterSignIn } from "../app/auth";
import { createHashHistory, type NavigationHistory, type RouteDefinition } from "../app/router";
import type { AuthState, AuthUser } from "../bridge";
import { installFakeBridge, removeBridge, type FakeBridge } from "./fakeBridge";

export const SUPPORT_EMAIL = "support@quavel.app";

export const TEST_USER: AuthUser = { id: 7, name: "Avery Lindqvist", email: "avery@example.com", username: "avery" };

export function signedOut(overrides: Partial<AuthState> = {}): AuthState {
  return {
    user: null,
    isAuthenticated: false,
    isLoading: false,
    mustChangePassword: false,
    isBiometricLocked: false,
    banned: false,
    supportEmail: SUPPORT_EMAIL,
    biometricAvailable: false,
    ...overrides,
  };
}

export function signedIn(overrides: Partial<AuthState> = {}): AuthState {
  return signedOut({ user: TEST_USER, isAuthenticated: true, ...overrides });
}

// Lets every pending answer, timer of zero delay and render run.
export async function settle(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

// Start-up is a chain of answers (the signed-in state, then the start-up
// restore, then the guards): settles until the page stops changing.
async function settleStartUp(): Promise<void> {
  const snapshot = () => `${window.location.hash}\n${document.body.innerHTML}`;
  for (let round = 0; round < 10; round++) {
    const before = snapshot();
    await settle();
    if (round > 0 && snapshot() === before) return;
  }
}

export async function advance(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export async function typeInto(input: Element | null, value: string): Promise<void> {
  if (!(input instanceof HTMLInputElement)) throw new Error("no input to type into");
  await act(async () => {
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

// Types `text` one key at a time into whatever has the focus, replacing its
// selection, as a keyboard or WebDriver's sendKeys does. Nothing waits in
// between: renders, effects and timers run only when the caller lets them, so
// a burst of keys can be raced against the page's own work.
export function typeKeys(text: string): void {
  for (const key of text) {
    const input = document.activeElement;
    if (!(input instanceof HTMLInputElement)) throw new Error(`no input has the focus for "${key}"`);
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? input.value.length;
    input.value = input.value.slice(0, start) + key + input.value.slice(end);
    input.setSelectionRange(start + 1, start + 1);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, data: key, inputType: "insertText" }));
  }
}

// Pastes `text` into `target` the way the clipboard does.
export async function paste(target: Element | null, text: string): Promise<void> {
  if (!(target instanceof HTMLElement)) throw new Error("nothing to paste into");
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", { value: { getData: () => text } });
  await act(async () => {
    target.dispatchEvent(event);
  });
}

export async function pressKey(target: Element | null, key: string): Promise<void> {
  if (!(target instanceof HTMLElement)) throw new Error("no element for the key");
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

export async function click(element: Element | null | undefined): Promise<void> {
  if (!(element instanceof HTMLElement)) throw new Error("nothing to click");
  await act(async () => {
    element.click();
  });
}

export async function submit(form: Element | null): Promise<void> {
  if (!(form instanceof HTMLFormElement)) throw new Error("no form");
  await act(async () => {
    form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
  });
}

export function buttonByText(root: ParentNode, text: string): HTMLButtonElement | undefined {
  return [...root.querySelectorAll("button")].find((b) => b.textContent?.trim() === text);
}

export interface MountedApp {
  container: HTMLElement;
  bridge: FakeBridge;
  history: NavigationHistory;
  // The route in the window's address.
  route(): string;
  text(): string;
  unmount(): void;
}

export interface MountOptions {
  route?: string;
  state?: AuthState;
  afterSignIn?: AfterSignIn;
  // A route table other than the program's own.
  routes?: RouteDefinition[];
  // Registers command answers before the page starts.
  setup?: (bridge: FakeBridge) => void;
}

export async function mountApp({
  route = "/login",
  state = signedOut(),
  afterSignIn,
  routes,
  setup,
}: MountOptions = {}): Promise<MountedApp> {
  window.history.replaceState(null, "", `#${route}`);
  const bridge = installFakeBridge();
  bridge.handle("auth.state", () => state);
  bridge.handle("host.routeChanged", () => ({}));
  bridge.handle("host.windowVisible", () => ({}));
  // The core's restores answer "nothing restored" unless a test says otherwise.
  bridge.handle("setup.bootRestore", () => ({ restored: false }));
  bridge.handle("setup.autoRestoreCloud", () => ({ restored: false }));
  // No newer release is known unless a test says otherwise.
  bridge.handle("updates.state", () => ({ notice: null }));
  setup?.(bridge);
  const container = document.createElement("div");
  document.body.append(container);
  const history = createHashHistory(window);
  await act(async () => {
    render(<App history={history} routes={routes} afterSignIn={afterSignIn} />, container);
  });
  await settleStartUp();
  return {
    container,
    bridge,
    history,
    route: () => window.location.hash.replace(/^#/, ""),
    text: () => document.body.textContent ?? "",
    unmount() {
      act(() => render(null, container));
      container.remove();
      removeBridge();
    },
  };
}

// An answer the test gives later: a command handler returns `promise`, and
// the test settles it when it wants the core to have answered.
export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function touch(target: Element, type: string, clientY?: number): void {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, "touches", { value: clientY === undefined ? [] : [{ clientY }] });
  target.dispatchEvent(event);
}

// Pulls the main layout's content down far enough to reload the shown
// screen, and lets go.
export async function pullToRefresh(): Promise<void> {
  const area = document.querySelector('[data-testid="pull-area"]');
  if (!area) throw new Error("no pull area: the route is not inside the main layout");
  await act(async () => {
    touch(area, "touchstart", 100);
    touch(area, "touchmove", 200);
    touch(area, "touchmove", 300);
    touch(area, "touchend");
  });
}
