import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "./App";
import { createHashHistory } from "./router";

describe("App", () => {
  let container: HTMLElement;

  beforeEach(() => {
    vi.useFakeTimers();
    container = document.createElement("div");
    document.body.append(container);
  });

  afterEach(() => {
    act(() => render(null, container));
    container.remove();
    vi.useRealTimers();
  });

  it.each(["#/login", "#/", "#/transactions?year=2025&month=3", "#/admin/login", ""])(
    "shows the loading screen at %j until sign-in exists",
    (hash) => {
      window.history.replaceState(null, "", hash || window.location.pathname);
      act(() => render(<App history={createHashHistory(window)} />, container));
      expect(container.querySelector('[data-testid="loading-screen"]')).not.toBeNull();
      expect(container.querySelector('[data-testid="loading-message"]')?.textContent).toBe(
        "Verifying your secure vault…",
      );
    },
  );
});
