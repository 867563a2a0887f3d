import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ANY_OTHER_PATH,
  createHashHistory,
  formatLocation,
  matchRoutes,
  parseLocation,
  Redirect,
  Router,
  type GuardProps,
  type RouteDefinition,
  type RouteProps,
} from "./router";

describe("parseLocation", () => {
  it.each([
    ["", "/", {}],
    ["/", "/", {}],
    ["/login", "/login", {}],
    ["login", "/login", {}],
    ["/transactions/", "/transactions", {}],
    ["/login?switch=true", "/login", { switch: "true" }],
    ["/login?logout=true&switch=false", "/login", { logout: "true", switch: "false" }],
    ["/transactions?year=2025&month=3", "/transactions", { year: "2025", month: "3" }],
    ["/search?q=caf%C3%A9%20bar", "/search", { q: "café bar" }],
    ["/a?x=1&x=2", "/a", { x: "1" }],
    ["/admin%2Fusers", "/admin/users", {}],
    ["/bad%E0", "/bad%E0", {}],
    ["/?flag", "/", { flag: "" }],
  ])("%j → path %j, query %j", (target, path, query) => {
    expect(parseLocation(target)).toEqual({ path, query });
  });

  it("formats a location back into a route address", () => {
    expect(formatLocation({ path: "/login", query: { switch: "true" } })).toBe("/login?switch=true");
    expect(formatLocation({ path: "/", query: {} })).toBe("/");
  });
});

const Screen = (name: string) => {
  const Component = ({ outlet }: RouteProps) => (
    <div data-screen={name}>
      {name}
      {outlet}
    </div>
  );
  return Component;
};

describe("matchRoutes", () => {
  const layout: RouteDefinition = {
    path: "/",
    screen: Screen("layout"),
    children: [
      { index: true, screen: Screen("dashboard") },
      { path: "transactions", screen: Screen("transactions") },
      { path: "/budgets", screen: Screen("budgets") },
    ],
  };
  const login: RouteDefinition = { path: "/login", screen: Screen("login") };
  const admin: RouteDefinition = {
    path: "/admin",
    screen: Screen("admin"),
    children: [{ index: true, screen: Screen("overview") }, { path: "users", screen: Screen("users") }],
  };
  const fallback: RouteDefinition = { path: ANY_OTHER_PATH, screen: Screen("fallback") };
  const routes = [login, layout, admin, fallback];

  it.each([
    ["/login", [login]],
    ["/", [layout, layout.children![0]]],
    ["/transactions", [layout, layout.children![1]]],
    ["/budgets", [layout, layout.children![2]]],
    ["/admin", [admin, admin.children![0]]],
    ["/admin/users", [admin, admin.children![1]]],
    ["/nowhere", [fallback]],
    ["/login/extra", [fallback]],
    ["/transactions/2025", [fallback]],
  ])("%s", (path, chain) => {
    expect(matchRoutes(routes, path)).toEqual(chain);
  });

  it("gives nothing when no route and no fallback matches", () => {
    expect(matchRoutes([login], "/setup")).toBeNull();
  });

  it("takes the fallback only after every other route had its turn", () => {
    expect(matchRoutes([fallback, login], "/login")).toEqual([login]);
  });
});

describe("Router in the window", () => {
  let container: HTMLElement;

  beforeEach(() => {
    window.history.replaceState(null, "", "#/start");
    container = document.createElement("div");
    document.body.append(container);
  });

  afterEach(() => {
    act(() => render(null, container));
    container.remove();
  });

  function mount(routes: RouteDefinition[]) {
    const history = createHashHistory(window);
    act(() => render(<Router history={history} routes={routes} />, container));
    return history;
  }

  const shown = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");

  it("shows the screen of the address's fragment and follows navigation", () => {
    const history = mount([
      { path: "/start", screen: Screen("start") },
      { path: "/login", screen: Screen("login") },
    ]);
    expect(shown()).toBe("start");
    act(() => history.navigate("/login"));
    expect(window.location.hash).toBe("#/login");
    expect(shown()).toBe("login");
  });

  it("follows a change the user makes to the address", async () => {
    mount([
      { path: "/start", screen: Screen("start") },
      { path: "/goals", screen: Screen("goals") },
    ]);
    await act(async () => {
      window.location.hash = "#/goals";
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shown()).toBe("goals");
  });

  it("hands the query keys to the screen", () => {
    let seen: Record<string, string> | undefined;
    const Login = ({ location }: RouteProps) => {
      seen = location.query;
      return <div data-screen="login" />;
    };
    const history = mount([{ path: "/start" }, { path: "/login", screen: Login }]);
    act(() => history.navigate("/login?switch=true&logout=false"));
    expect(seen).toEqual({ switch: "true", logout: "false" });
  });

  it("redirects by replacing the entry, so going back skips the redirecting screen", async () => {
    const history = mount([
      { path: "/start", screen: Screen("start") },
      { path: "/old", screen: () => <Redirect to="/new?from=old" /> },
      { path: "/new", screen: Screen("new") },
    ]);
    const before = window.history.length;
    act(() => history.navigate("/old"));
    expect(window.history.length).toBe(before + 1);
    expect(window.location.hash).toBe("#/new?from=old");
    expect(shown()).toBe("new");

    await act(async () => {
      window.history.back();
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(window.location.hash).toBe("#/start");
    expect(shown()).toBe("start");
  });

  it("adds an entry for an ordinary navigation and none for a replacing one", () => {
    const history = mount([{ path: ANY_OTHER_PATH, screen: Screen("any") }]);
    const before = window.history.length;
    act(() => history.navigate("/a"));
    act(() => history.navigate("/b", { replace: true }));
    expect(window.history.length).toBe(before + 1);
    expect(window.location.hash).toBe("#/b");
  });

  it("wraps a route's screen and its children in the route's guard", () => {
    const Guard = ({ location, children }: GuardProps) =>
      location.query.locked === "true" ? <div data-screen="locked" /> : <>{children}</>;
    const history = mount([
      { path: "/start", screen: Screen("start") },
      { path: "/", guard: Guard, screen: Screen("layout"), children: [{ path: "goals", screen: Screen("goals") }] },
    ]);
    act(() => history.navigate("/goals"));
    expect(container.querySelector('[data-screen="layout"] [data-screen="goals"]')).not.toBeNull();
    act(() => history.navigate("/goals?locked=true"));
    expect(shown()).toBe("locked");
  });

  it("stops listening to the window when the router goes", () => {
    const removed = vi.spyOn(window, "removeEventListener");
    mount([{ path: ANY_OTHER_PATH, screen: Screen("any") }]);
    act(() => render(null, container));
    const events = removed.mock.calls.map(([type]) => type);
    expect(events).toEqual(expect.arrayContaining(["popstate", "hashchange"]));
  });
});
