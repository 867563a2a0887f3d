import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UsernameAvailability, UsernameStatus } from "../bridge";
import { createUsernameWatch, type UsernameView } from "./usernameWatch";

// The core's classification, as far as these tests need it.
function classify(typed: string): UsernameStatus {
  const name = typed.trim().toLowerCase();
  if (name === "") return { kind: "idle", name, message: "" };
  if (name.length < 3) return { kind: "tooShort", name, message: "At least 3 characters" };
  if (!/^[a-z0-9_.-]+$/.test(name)) return { kind: "invalid", name, message: "Letters, numbers, _, - and . only" };
  return { kind: "check", name, message: "" };
}

interface PendingCheck {
  name: string;
  resolve: (a: UsernameAvailability) => void;
  reject: (e: Error) => void;
}

let views: UsernameView[];
let checks: PendingCheck[];

function makeWatch() {
  return createUsernameWatch({
    status: async (typed) => classify(typed),
    check: (name) =>
      new Promise<UsernameAvailability>((resolve, reject) => {
        checks.push({ name, resolve, reject });
      }),
    onView: (view) => views.push(view),
  });
}

const last = () => views[views.length - 1];
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  views = [];
  checks = [];
});

afterEach(() => vi.useRealTimers());

describe("user-name status while typing", () => {
  it.each([
    ["", "idle", ""],
    ["ab", "tooShort", "At least 3 characters"],
    ["a b!", "invalid", "Letters, numbers, _, - and . only"],
  ])("%j shows %s without asking the server", async (typed, kind, message) => {
    const watch = makeWatch();
    watch.update(typed);
    await flush();
    await vi.advanceTimersByTimeAsync(1000);
    expect(last()).toMatchObject({ kind, message });
    expect(checks).toHaveLength(0);
  });

  it("shows 'Checking availability…' at once and asks after 350 ms of quiet", async () => {
    const watch = makeWatch();
    watch.update("avery");
    await flush();
    expect(last()).toMatchObject({ kind: "checking", message: "Checking availability…" });
    await vi.advanceTimersByTimeAsync(349);
    expect(checks).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks.map((c) => c.name)).toEqual(["avery"]);
    checks[0].resolve({ available: true });
    await flush();
    expect(last()).toEqual({
      kind: "available",
      name: "avery",
      message: "Username is available",
      availability: { available: true },
    });
  });

  it("a keystroke within 350 ms cancels the pending check; only the last name is asked", async () => {
    const watch = makeWatch();
    for (const typed of ["ave", "aver", "avery"]) {
      watch.update(typed);
      await vi.advanceTimersByTimeAsync(200);
    }
    await vi.advanceTimersByTimeAsync(350);
    expect(checks.map((c) => c.name)).toEqual(["avery"]);
  });

  it("drops the answer of a check that a later keystroke made stale", async () => {
    const watch = makeWatch();
    watch.update("taken");
    await vi.advanceTimersByTimeAsync(350);
    watch.update("freename");
    await vi.advanceTimersByTimeAsync(350);
    expect(checks.map((c) => c.name)).toEqual(["taken", "freename"]);
    checks[1].resolve({ available: true });
    await flush();
    checks[0].resolve({ available: false, reason: "Reserved name" });
    await flush();
    expect(last()).toMatchObject({ kind: "available", name: "freename" });
    expect(views.some((v) => v.kind === "taken")).toBe(false);
  });

  it("drops a late answer once the field went below three characters", async () => {
    const watch = makeWatch();
    watch.update("avery");
    await vi.advanceTimersByTimeAsync(350);
    watch.update("av");
    await flush();
    checks[0].resolve({ available: true });
    await flush();
    expect(last()).toMatchObject({ kind: "tooShort" });
  });

  it.each([
    [{ available: false, reason: "That name is reserved" }, "That name is reserved"],
    [{ available: false }, "Username is already taken"],
  ])("a taken name shows the reason or the default (%j)", async (answer, message) => {
    const watch = makeWatch();
    watch.update("avery");
    await vi.advanceTimersByTimeAsync(350);
    checks[0].resolve(answer);
    await flush();
    expect(last()).toMatchObject({ kind: "taken", message });
  });

  it("counts a check that cannot run as available", async () => {
    const watch = makeWatch();
    watch.update("avery");
    await vi.advanceTimersByTimeAsync(350);
    checks[0].reject(new Error("bridge gone"));
    await flush();
    expect(last()).toMatchObject({ kind: "available" });
  });

  it("asks nothing and shows nothing more once disposed", async () => {
    const watch = makeWatch();
    watch.update("avery");
    await flush();
    const shown = views.length;
    watch.dispose();
    await vi.advanceTimersByTimeAsync(1000);
    expect(checks).toHaveLength(0);
    expect(views).toHaveLength(shown);
  });
});
