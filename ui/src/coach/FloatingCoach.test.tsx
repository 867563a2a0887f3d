import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CoachState, Dashboard } from "../bridge";
import { buttonByText, click, mountApp, pressKey, settle, signedIn, type MountedApp } from "../testing/appHarness";
import { coachState, installFakeCoach, reply, user } from "./coachFixtures";

const HOME: Dashboard = {
  totalBalanceText: "$120.00",
  totalBelowZero: false,
  incomeText: "$200.00",
  expenseText: "$80.00",
  pendingNotice: null,
  balanceLine: [],
  months: [],
  axis: { max: 0, ticks: [] },
  wallets: [],
  budgets: [],
};

let app: MountedApp | undefined;

function setViewport(width: number): void {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 800,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  setViewport(1280);
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountHome(start: CoachState): Promise<MountedApp> {
  app = await mountApp({
    route: "/",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      bridge.handle("dashboard.figures", () => HOME);
      installFakeCoach(bridge, start);
    },
  });
  await settle();
  return app;
}

const launcher = () => buttonByText(document.body, "Money Coach");
const panel = () => document.querySelector<HTMLElement>('[data-testid="coach-panel"]');
const coachReads = () => app!.bridge.calls.filter((c) => c.name === "coach.state");

describe("floating coach on the home screen", () => {
  it("reads the coach only once the launcher opens the panel, over the home screen's view", async () => {
    await mountHome(coachState({ messages: [user("Hi"), reply("Hello.")] }));
    expect(launcher()?.querySelector(".coach-mark")).not.toBeNull();
    expect(panel()).toBeNull();
    expect(coachReads()).toHaveLength(0);

    await click(launcher());
    await settle();
    expect(coachReads().map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    const shown = panel()!;
    expect(shown.querySelector("h2")?.textContent).toBe("Money Coach");
    expect(shown.querySelector(".coach-subtitle")?.textContent).toBe("AI guidance from your financial summary");
    expect(shown.querySelectorAll(".coach-message")).toHaveLength(2);
    // The same chat, without the full screen's header.
    expect(shown.querySelector(".coach-clear")).toBeNull();
    expect(shown.querySelector(".coach-title")).toBeNull();
    expect(shown.querySelector('button[aria-label="Send question"]')).not.toBeNull();
  });

  it("shows the introduction while it is not accepted, and the chat after", async () => {
    await mountHome(coachState({ acknowledged: false }));
    await click(launcher());
    await settle();
    expect(panel()!.querySelector('[data-testid="coach-intro"]')).not.toBeNull();
    expect(panel()!.querySelector("textarea")).toBeNull();
    await click(buttonByText(panel()!, "Got it — start chatting"));
    await settle();
    expect(panel()!.querySelector('[data-testid="coach-intro"]')).toBeNull();
    expect(panel()!.querySelector('[data-testid="coach-suggestions"]')).not.toBeNull();
  });

  it.each([
    ["the close button", () => click(panel()!.querySelector('button[aria-label="Close Money Coach"]'))],
    ["Escape", () => pressKey(panel()!.querySelector("textarea"), "Escape")],
    ["Escape anywhere in the window", () => pressKey(document.body, "Escape")],
  ])("%s closes the panel and gives the focus back to the launcher", async (_how, close) => {
    await mountHome(coachState());
    await click(launcher());
    await settle();
    expect(panel()).not.toBeNull();
    await close();
    await settle();
    expect(panel()).toBeNull();
    expect(document.activeElement).toBe(launcher());
  });
});
