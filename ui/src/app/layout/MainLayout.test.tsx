import type { VNode } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthUser } from "../../bridge";
import { Avatar } from "../../common/Avatar";
import { advance, click, mountApp, settle, signedIn, TEST_USER, type MountedApp } from "../../testing/appHarness";
import { appRoutes } from "../routes";
import type { FakeBridge } from "../../testing/fakeBridge";
import { useLayout, useLayoutRefresh } from "./layoutContext";
import { EmptyContent, MainLayout } from "./MainLayout";
import { LAYOUT_ROUTES } from "./navigation";
import { ProtectedRoute } from "../guards";

let app: MountedApp | undefined;

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

const withLedger = (user: AuthUser | null = TEST_USER) => signedIn({ user, isDatabaseOpen: true });

const sidebar = () => document.querySelector('[data-testid="sidebar"]') as HTMLElement;
const drawer = () => document.querySelector('[data-testid="drawer"]') as HTMLElement | null;
const currentLabels = (root: ParentNode) =>
  [...root.querySelectorAll(".layout-nav-entry.is-current")].map((e) => e.textContent);
const entry = (root: ParentNode, label: string) =>
  [...root.querySelectorAll<HTMLElement>(".layout-nav-entry")].find((e) => e.textContent === label);

// Routes whose screens are built draw them instead of the empty area.
const BUILT_SCREENS = new Set(["/transactions", "/wallets", "/categories", "/add", "/prices", "/budgets", "/goals", "/advisor", "/settings"]);

describe("main layout", () => {
  it.each(LAYOUT_ROUTES.filter((route) => !BUILT_SCREENS.has(route)))("frames %s with an empty content area", async (route) => {
    app = await mountApp({ route, state: withLedger() });
    expect(app.route()).toBe(route);
    expect(sidebar()).not.toBeNull();
    expect(document.querySelector('[data-testid="empty-content"]')).not.toBeNull();
  });

  it("shows the brand, the entries in order and the user row", async () => {
    app = await mountApp({ route: "/", state: withLedger() });
    const side = sidebar();
    expect(side.querySelector(".layout-brand-name")?.textContent).toBe("Quavel");
    expect(side.querySelector(".layout-brand-tagline")?.textContent).toBe("Financial Instincts");
    expect(side.querySelector(".layout-logo img")?.getAttribute("src")).toBe("/logo.png");
    expect([...side.querySelectorAll(".layout-nav-entry")].map((e) => e.textContent)).toEqual([
      "Dashboard",
      "Transactions",
      "Wallets",
      "Budgets",
      "Goals",
      "Categories",
      "Price Tracker",
      "Money Coach",
      "Settings",
    ]);
    expect(side.querySelector(".layout-user-name")?.textContent).toBe("Avery Lindqvist");
    expect(side.querySelector(".layout-user-email")?.textContent).toBe("avery@example.com");
    expect(side.querySelector(".layout-logout")?.getAttribute("title")).toBe("Log out");
  });

  it("highlights only the current route's entry", async () => {
    app = await mountApp({ route: "/transactions", state: withLedger() });
    expect(currentLabels(sidebar())).toEqual(["Transactions"]);
    await click(entry(sidebar(), "Dashboard"));
    expect(app.route()).toBe("/");
    expect(currentLabels(sidebar())).toEqual(["Dashboard"]);
    await click(entry(sidebar(), "Price Tracker"));
    expect(app.route()).toBe("/prices");
    expect(currentLabels(sidebar())).toEqual(["Price Tracker"]);
  });

  it("names a user without name or e-mail \"User\"", async () => {
    app = await mountApp({ route: "/", state: withLedger({ id: 3 }) });
    expect(sidebar().querySelector(".layout-user-name")?.textContent).toBe("User");
    expect(sidebar().querySelector(".layout-user-email")).toBeNull();
  });

  it("sends \"Add Transaction\" to the entry screen, where the bottom bar is hidden", async () => {
    app = await mountApp({ route: "/budgets", state: withLedger() });
    const bar = () => document.querySelector('[data-testid="bottom-bar"]');
    expect([...bar()!.querySelectorAll(".layout-bottom-place")].map((e) => e.textContent)).toEqual([
      "Home",
      "Transact",
      "Budgets",
      "More",
    ]);
    expect(bar()!.querySelector(".layout-bottom-place.is-current")?.textContent).toBe("Budgets");
    await click(sidebar().querySelector(".layout-add"));
    expect(app.route()).toBe("/add");
    expect(bar()).toBeNull();
    await click(entry(sidebar(), "Settings"));
    expect(bar()!.querySelector(".layout-bottom-place.is-current")?.textContent).toBe("More");
  });

  it("logs out through the Auth session, then shows the sign-in screen", async () => {
    let bridgeRef: FakeBridge | undefined;
    app = await mountApp({
      route: "/wallets",
      state: withLedger(),
      setup: (bridge) => {
        bridgeRef = bridge;
        bridge.handle("auth.logout", () => {
          bridge.emit("auth.changed", signedIn({ user: null, isAuthenticated: false }));
          return { signedOut: true };
        });
      },
    });
    await click(sidebar().querySelector(".layout-logout"));
    await settle();
    expect(bridgeRef!.calls.map((c) => c.name)).toContain("auth.logout");
    expect(app.route()).toBe("/login?logout=true");
    expect(sidebar()).toBeNull();
  });
});

describe("avatar", () => {
  const avatarOf = (user: AuthUser | null) => {
    const host = document.createElement("div");
    render(<Avatar user={user} />, host);
    return host.querySelector('[data-testid="avatar"]') as HTMLElement;
  };

  it("shows the picture when there is one", () => {
    const shown = avatarOf({ name: "Avery", avatar: "data:image/png;base64,AAAA" });
    expect(shown.tagName).toBe("IMG");
    expect(shown.getAttribute("src")).toBe("data:image/png;base64,AAAA");
    expect(shown.className).toContain("avatar-small");
  });

  it.each([
    [{ name: "avery" }, "A"],
    [{ name: "  émile" }, "É"],
    [{ name: "" }, "U"],
    [{ email: "x@example.com" }, "U"],
    [null, "U"],
  ])("shows %o as the letter %s", (user, letter) => {
    const shown = avatarOf(user as AuthUser | null);
    expect(shown.tagName).toBe("SPAN");
    expect(shown.textContent).toBe(letter);
  });
});

// A screen that opens the drawer and offers a reload, as the dashboard will.
function Probe({ refresh }: { refresh: () => Promise<void> }): VNode {
  const { openDrawer } = useLayout();
  useLayoutRefresh(refresh);
  return (
    <button type="button" data-testid="open-drawer" onClick={openDrawer}>
      Menu
    </button>
  );
}

async function mountWithProbe(refresh: () => Promise<void>, route = "/"): Promise<MountedApp> {
  const routes = [
    {
      path: "/",
      guard: ProtectedRoute,
      screen: MainLayout,
      children: [
        { index: true, screen: () => <Probe refresh={refresh} /> },
        ...LAYOUT_ROUTES.map((path) => ({ path, screen: EmptyContent })),
      ],
    },
    ...appRoutes.filter((r) => r.path !== "/"),
  ];
  return mountApp({ route, state: withLedger(), routes });
}

describe("navigation drawer", () => {
  const openDrawer = () => click(document.querySelector('[data-testid="open-drawer"]'));

  it("starts closed and opens when the screen asks", async () => {
    app = await mountWithProbe(async () => undefined);
    expect(drawer()).toBeNull();
    await openDrawer();
    expect(drawer()!.querySelector(".layout-brand-name")?.textContent).toBe("Quavel");
    expect(drawer()!.querySelectorAll(".layout-nav-entry")).toHaveLength(9);
    expect(drawer()!.querySelector(".layout-logout")?.getAttribute("title")).toBe("Log out");
  });

  it("closes on Escape", async () => {
    app = await mountWithProbe(async () => undefined);
    await openDrawer();
    await act(async () => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(drawer()).toBeNull();
  });

  it.each([
    ["the backdrop", () => drawer()!.querySelector('[data-testid="drawer-backdrop"]'), "/"],
    ["the close button", () => drawer()!.querySelector(".layout-drawer-close"), "/"],
    ["an entry", () => entry(drawer()!, "Goals"), "/goals"],
    ["Add Transaction", () => drawer()!.querySelector(".layout-add"), "/add"],
  ])("closes on %s", async (_name, target, route) => {
    app = await mountWithProbe(async () => undefined);
    await openDrawer();
    await click(target());
    expect(drawer()).toBeNull();
    expect(app.route()).toBe(route);
  });
});

function touch(target: Element, type: string, clientY?: number): void {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, "touches", { value: clientY === undefined ? [] : [{ clientY }] });
  target.dispatchEvent(event);
}

async function drag(area: Element, distance: number): Promise<void> {
  await act(async () => {
    touch(area, "touchstart", 100);
    touch(area, "touchmove", 100 + distance / 2);
    touch(area, "touchmove", 100 + distance);
  });
}

describe("pull to refresh", () => {
  const area = () => document.querySelector('[data-testid="pull-area"]') as HTMLElement;
  const shift = () => (document.querySelector('[data-testid="pull-content"]') as HTMLElement).style.transform;
  const indicator = () => document.querySelector('[data-testid="pull-indicator"]') as HTMLElement;

  it("follows a 100 px pull to 45 px and lets go without a refresh", async () => {
    const refresh = vi.fn(async () => undefined);
    app = await mountWithProbe(refresh);
    await drag(area(), 100);
    expect(shift()).toBe("translateY(45px)");
    expect(indicator().style.top).toBe("-3px");
    await act(async () => touch(area(), "touchend"));
    await settle();
    expect(refresh).not.toHaveBeenCalled();
    expect(shift()).toBe("translateY(0px)");
  });

  it("refreshes the shown screen after a 160 px pull, holding 72 px until it has finished", async () => {
    let finish: () => void = () => undefined;
    const refresh = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    app = await mountWithProbe(refresh);
    await drag(area(), 160);
    expect(shift()).toBe("translateY(72px)");
    await act(async () => touch(area(), "touchend"));
    await settle();
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(shift()).toBe("translateY(72px)");
    expect(indicator().className).toContain("is-refreshing");

    // No second pull while the first refresh runs.
    await drag(area(), 160);
    await act(async () => touch(area(), "touchend"));
    await settle();
    expect(refresh).toHaveBeenCalledTimes(1);

    await act(async () => finish());
    await settle();
    expect(shift()).toBe("translateY(0px)");
    expect(indicator().className).not.toContain("is-refreshing");
  });

  it("ends a failed refresh all the same", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const refresh = vi.fn(async () => {
      throw new Error("offline");
    });
    app = await mountWithProbe(refresh);
    await drag(area(), 200);
    await act(async () => touch(area(), "touchend"));
    await advance(10);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalled();
    expect(shift()).toBe("translateY(0px)");
    expect(indicator().className).not.toContain("is-refreshing");
  });

  it("never pulls when the touch starts one pixel down the content", async () => {
    const refresh = vi.fn(async () => undefined);
    app = await mountWithProbe(refresh);
    area().scrollTop = 1;
    expect(area().scrollTop).toBe(1);
    await drag(area(), 200);
    expect(shift()).toBe("translateY(0px)");
    await act(async () => touch(area(), "touchend"));
    await settle();
    expect(refresh).not.toHaveBeenCalled();
  });

  it("leaves touches inside excluded elements alone", async () => {
    const refresh = vi.fn(async () => undefined);
    app = await mountWithProbe(refresh);
    const button = document.querySelector('[data-testid="open-drawer"]') as HTMLElement;
    button.setAttribute("data-pull-refresh-exclude", "");
    await drag(button, 200);
    expect(shift()).toBe("translateY(0px)");
  });

  it("has nothing to reload once the screen has gone", async () => {
    const refresh = vi.fn(async () => undefined);
    app = await mountWithProbe(refresh);
    app.history.navigate("/goals");
    await settle();
    await drag(area(), 200);
    await act(async () => touch(area(), "touchend"));
    await settle();
    expect(refresh).not.toHaveBeenCalled();
  });
});
