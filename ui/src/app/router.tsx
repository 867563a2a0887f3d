// Screen addresses. In the desktop window the page shell is served for every
// address, so the route travels in the fragment: "#/login?switch=true".
// Screens navigate by path and read their own query keys.
import type { ComponentChildren, ComponentType, VNode } from "preact";
import { createContext, h } from "preact";
import { useContext, useEffect, useLayoutEffect, useMemo, useState } from "preact/hooks";

export interface RouteLocation {
  // Always begins with "/"; no trailing "/" except for the root itself.
  path: string;
  query: Record<string, string>;
}

export interface NavigateOptions {
  // Replace the current entry instead of adding one, so going back skips it.
  replace?: boolean;
}

// The navigation state: a history of entries, each a path with its query.
export interface NavigationHistory {
  location(): RouteLocation;
  navigate(to: string, options?: NavigateOptions): void;
  back(): void;
  subscribe(listener: () => void): () => void;
}

function normalisePath(path: string): string {
  const withSlash = path.startsWith("/") ? path : `/${path}`;
  return withSlash.length > 1 && withSlash.endsWith("/") ? withSlash.slice(0, -1) : withSlash;
}

// "/login?switch=true" → { path: "/login", query: { switch: "true" } }. A key
// given twice keeps its first value.
export function parseLocation(target: string): RouteLocation {
  const queryStart = target.indexOf("?");
  const rawPath = queryStart < 0 ? target : target.slice(0, queryStart);
  const query: Record<string, string> = {};
  if (queryStart >= 0) {
    for (const [key, value] of new URLSearchParams(target.slice(queryStart + 1))) {
      if (!(key in query)) query[key] = value;
    }
  }
  let path = rawPath;
  try {
    path = decodeURIComponent(rawPath);
  } catch {
    // A malformed escape is kept as typed; it simply matches no route.
  }
  return { path: normalisePath(path || "/"), query };
}

export function formatLocation(location: RouteLocation): string {
  const search = new URLSearchParams(location.query).toString();
  return search ? `${location.path}?${search}` : location.path;
}

// The history of the window, with the route in the address's fragment.
export function createHashHistory(win: Window = window): NavigationHistory {
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const onBrowserChange = () => notify();
  const fragment = () => win.location.hash.replace(/^#/, "");

  return {
    location: () => parseLocation(fragment()),
    navigate(to, options = {}) {
      const address = `#${to.startsWith("/") ? to : `/${to}`}`;
      if (options.replace) win.history.replaceState(null, "", address);
      else win.history.pushState(null, "", address);
      notify();
    },
    back() {
      win.history.back();
    },
    subscribe(listener) {
      if (listeners.size === 0) {
        win.addEventListener("popstate", onBrowserChange);
        win.addEventListener("hashchange", onBrowserChange);
      }
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0) {
          win.removeEventListener("popstate", onBrowserChange);
          win.removeEventListener("hashchange", onBrowserChange);
        }
      };
    },
  };
}

export interface RouteProps {
  location: RouteLocation;
  // The matched child route, for screens that frame others (the main layout).
  outlet: ComponentChildren;
}

export interface GuardProps {
  location: RouteLocation;
  children: ComponentChildren;
}

// One row of the route table. A child's path is relative to its parent's;
// `index` stands for the parent's own path; "*" takes any path nothing else
// matched.
export interface RouteDefinition {
  path?: string;
  index?: boolean;
  guard?: ComponentType<GuardProps>;
  screen?: ComponentType<RouteProps>;
  children?: RouteDefinition[];
}

export const ANY_OTHER_PATH = "*";

function joinPaths(base: string, path: string): string {
  if (path.startsWith("/")) return normalisePath(path);
  return normalisePath(base === "/" ? `/${path}` : `${base}/${path}`);
}

// The chain of routes, outermost first, that shows `path`; null when none does.
export function matchRoutes(routes: RouteDefinition[], path: string, base = "/"): RouteDefinition[] | null {
  let fallback: RouteDefinition | undefined;
  for (const route of routes) {
    if (route.path === ANY_OTHER_PATH) {
      fallback ??= route;
      continue;
    }
    if (route.index) {
      if (path === base) return [route];
      continue;
    }
    const full = joinPaths(base, route.path ?? "");
    if (route.children) {
      const inner = matchRoutes(route.children, path, full);
      if (inner) return [route, ...inner];
    }
    if (path === full && (route.screen || route.guard)) return [route];
  }
  return fallback ? [fallback] : null;
}

function renderChain(chain: RouteDefinition[], location: RouteLocation): ComponentChildren {
  let outlet: ComponentChildren = null;
  for (let i = chain.length - 1; i >= 0; i--) {
    const route = chain[i];
    let node: ComponentChildren = route.screen ? h(route.screen, { location, outlet }) : outlet;
    if (route.guard) node = h(route.guard, { location, children: node });
    outlet = node;
  }
  return outlet;
}

interface RouterValue {
  location: RouteLocation;
  navigate: (to: string, options?: NavigateOptions) => void;
  back: () => void;
}

const RouterContext = createContext<RouterValue | null>(null);

export function useRouter(): RouterValue {
  const value = useContext(RouterContext);
  if (!value) throw new Error("useRouter must be used inside <Router>");
  return value;
}

export function Router({ history, routes }: { history: NavigationHistory; routes: RouteDefinition[] }): VNode {
  const [address, setAddress] = useState(() => formatLocation(history.location()));

  useEffect(() => {
    const sync = () => setAddress(formatLocation(history.location()));
    const stop = history.subscribe(sync);
    sync(); // a change between the first render and now
    return stop;
  }, [history]);

  const value = useMemo<RouterValue>(
    () => ({
      location: parseLocation(address),
      navigate: (to, options) => history.navigate(to, options),
      back: () => history.back(),
    }),
    [address, history],
  );
  const chain = matchRoutes(routes, value.location.path);
  return <RouterContext.Provider value={value}>{chain ? renderChain(chain, value.location) : null}</RouterContext.Provider>;
}

// Sends the user elsewhere without leaving an entry to come back to.
export function Redirect({ to }: { to: string }): null {
  const { navigate } = useRouter();
  useLayoutEffect(() => navigate(to, { replace: true }), [to, navigate]);
  return null;
}
