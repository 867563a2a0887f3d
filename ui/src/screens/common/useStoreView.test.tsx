import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, settle, type Deferred } from "../../testing/appHarness";
import { hostError, installFakeBridge, removeBridge, type FakeBridge } from "../../testing/fakeBridge";
import { useStoreView, type StoreView } from "./useStoreView";

let bridge: FakeBridge;
let container: HTMLElement;
let latest: StoreView;

function Probe() {
  latest = useStoreView();
  return null;
}

async function mount(): Promise<void> {
  await act(async () => render(<Probe />, container));
}

async function unmount(): Promise<void> {
  await act(async () => render(null, container));
}

const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name);

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  bridge.handle("store.close", () => ({ done: true }));
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(async () => {
  await unmount();
  container.remove();
  removeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("useStoreView", () => {
  it("is loading from mount until the open answers, and opens exactly once", async () => {
    const open = deferred<{ viewId: string }>();
    bridge.handle("store.open", () => open.promise);
    await mount();
    await settle();
    expect(latest).toMatchObject({ viewId: null, loading: true, error: null });
    await act(async () => open.resolve({ viewId: "v7" }));
    await settle();
    expect(latest).toMatchObject({ viewId: "v7", loading: false, error: null, revision: 0 });
    expect(bridge.calls.map((c) => c.name)).toEqual(["store.open"]);
  });

  it("stays loading until the last of overlapping reloads has answered, then reads again", async () => {
    bridge.handle("store.open", () => ({ viewId: "v1" }));
    const answers: Deferred<unknown>[] = [];
    bridge.handle("store.refresh", () => {
      const answer = deferred<unknown>();
      answers.push(answer);
      return answer.promise;
    });
    await mount();
    await settle();

    let first!: Promise<void>;
    let second!: Promise<void>;
    await act(async () => {
      first = latest.reload();
      second = latest.reload();
    });
    expect(latest.loading).toBe(true);
    expect(callsOf("store.refresh").map((c) => c.args)).toEqual([{ viewId: "v1" }, { viewId: "v1" }]);

    await act(async () => answers[0].resolve({ done: true }));
    await first;
    await settle();
    expect(latest.loading).toBe(true);
    expect(latest.revision).toBe(1);

    await act(async () => answers[1].resolve({ done: true }));
    await second;
    await settle();
    expect(latest.loading).toBe(false);
    expect(latest.revision).toBe(2);
  });

  it("passes a failed reload on, ends loading and leaves the revision", async () => {
    bridge.handle("store.open", () => ({ viewId: "v1" }));
    bridge.handle("store.refresh", () => Promise.reject(hostError("DatabaseError", "The ledger is busy.")));
    await mount();
    await settle();
    let failure: unknown;
    await act(async () => {
      await latest.reload().catch((e: unknown) => (failure = e));
    });
    await settle();
    expect((failure as Error).message).toBe("The ledger is busy.");
    expect(latest).toMatchObject({ loading: false, revision: 0, error: null });
  });

  it("reloads nothing before the view is open", async () => {
    bridge.handle("store.open", () => new Promise(() => undefined));
    await mount();
    await act(async () => latest.reload());
    expect(callsOf("store.refresh")).toHaveLength(0);
    expect(latest.loading).toBe(true);
  });

  it("gives the core's words when the open fails, and stops loading", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    bridge.handle("store.open", () => Promise.reject(hostError("DatabaseError", "No ledger is open.")));
    await mount();
    await settle();
    expect(latest).toMatchObject({ viewId: null, loading: false, error: "No ledger is open." });
  });

  it("closes its view on unmount, and a view that opened after it", async () => {
    bridge.handle("store.open", () => ({ viewId: "v1" }));
    await mount();
    await settle();
    await unmount();
    expect(callsOf("store.close").map((c) => c.args)).toEqual([{ viewId: "v1" }]);

    const open = deferred<{ viewId: string }>();
    bridge.handle("store.open", () => open.promise);
    await mount();
    await unmount();
    await act(async () => open.resolve({ viewId: "late" }));
    await settle();
    expect(callsOf("store.close").map((c) => c.args)).toEqual([{ viewId: "v1" }, { viewId: "late" }]);
  });

  it("moves the revision when the core reloads its own view only", async () => {
    bridge.handle("store.open", () => ({ viewId: "v1" }));
    await mount();
    await settle();
    await act(async () => bridge.emit("store.reloaded", { viewId: "v2" }));
    expect(latest.revision).toBe(0);
    await act(async () => bridge.emit("store.reloaded", { viewId: "v1" }));
    expect(latest.revision).toBe(1);
    expect(latest.loading).toBe(false);
  });
});
