import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PRODUCT_TAGLINE } from "./brand";
import { LoadingScreen, type LoadingScreenProps } from "./LoadingScreen";
import { DEFAULT_LOADING_MESSAGE, nextDots, pillMessage, ROTATING_LOADING_MESSAGES } from "./loadingTicker";

let container: HTMLElement;

function show(props: LoadingScreenProps = {}) {
  act(() => render(<LoadingScreen {...props} />, container));
}

function hide() {
  act(() => render(null, container));
}

function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

const byTestId = (id: string) => container.querySelector(`[data-testid="${id}"]`)?.textContent;
const message = () => byTestId("loading-message");
const dots = () => byTestId("loading-dots");

beforeEach(() => {
  vi.useFakeTimers();
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  hide();
  container.remove();
  vi.useRealTimers();
});

describe("loading screen texts", () => {
  it("shows the product name, the tagline and the default message", () => {
    show();
    expect(container.textContent).toContain("Quavel");
    expect(container.textContent).toContain(PRODUCT_TAGLINE);
    expect(message()).toBe("Verifying your secure vault…");
    expect(dots()).toBe("");
  });

  it("shows a caller's message and submessage as given", () => {
    show({ message: "Checking your vault status…", submessage: "One moment" });
    expect(message()).toBe("Checking your vault status…");
    expect(container.querySelector(".loading-submessage")?.textContent).toBe("One moment");
  });
});

describe("loading screen dots", () => {
  it("cycles through no dot, one, two and three dots every 400 ms", () => {
    show();
    const seen = [dots()];
    for (let i = 0; i < 8; i++) {
      advance(400);
      seen.push(dots());
    }
    expect(seen).toEqual(["", ".", "..", "...", "", ".", "..", "...", ""]);
  });

  it("does not add a dot before 400 ms have passed", () => {
    show();
    advance(399);
    expect(dots()).toBe("");
    advance(1);
    expect(dots()).toBe(".");
  });

  it.each([
    ["", "."],
    [".", ".."],
    ["..", "..."],
    ["...", ""],
  ])("after %j comes %j", (before, after) => {
    expect(nextDots(before)).toBe(after);
  });
});

describe("loading screen rotating message", () => {
  it("moves to the next message 2.4 s after showing the default one", () => {
    show();
    advance(2399);
    expect(message()).toBe("Verifying your secure vault…");
    advance(1);
    expect(message()).toBe("Syncing financial instincts…");
  });

  it("walks the whole list and wraps after the last", () => {
    show();
    const seen = [message()];
    for (let i = 0; i < ROTATING_LOADING_MESSAGES.length; i++) {
      advance(2400);
      seen.push(message());
    }
    expect(seen).toEqual([
      "Verifying your secure vault…",
      "Syncing financial instincts…",
      "Decrypting your offline ledger…",
      "Preparing zero-knowledge snapshot…",
      "Almost ready…",
      "Verifying your secure vault…",
    ]);
  });

  it.each(["Syncing financial instincts…", "Unlocking your financial instincts…", "Checking your vault status…"])(
    "never rotates the caller's own message %j",
    (own) => {
      show({ message: own });
      for (let i = 0; i < 6; i++) {
        advance(2400);
        expect(message()).toBe(own);
      }
    },
  );

  it("picks from the list only for the default message", () => {
    expect(pillMessage(DEFAULT_LOADING_MESSAGE, 3)).toBe("Preparing zero-knowledge snapshot…");
    expect(pillMessage("Almost ready…", 0)).toBe("Almost ready…");
  });
});

describe("loading screen timers", () => {
  it("starts both timers when shown and stops them when it goes", () => {
    expect(vi.getTimerCount()).toBe(0);
    show();
    expect(vi.getTimerCount()).toBe(2);
    hide();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("starts afresh when shown again", () => {
    show();
    advance(2400 + 400);
    expect(message()).toBe("Syncing financial instincts…");
    hide();
    show();
    expect(message()).toBe("Verifying your secure vault…");
    expect(dots()).toBe("");
  });
});
