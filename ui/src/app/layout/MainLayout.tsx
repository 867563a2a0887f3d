// The frame of every money screen: the brand and navigation (a sidebar on wide
// windows; a bottom bar and a drawer on narrow ones), the signed-in user with
// "Log out", and the content area that can be pulled down to reload.
import type { VNode } from "preact";
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { AuthUser } from "../../bridge";
import { Avatar } from "../../common/Avatar";
import { CloseIcon, LogOutIcon, PlusIcon } from "../../common/icons";
import { useAuth } from "../auth";
import { PRODUCT_NAME, PRODUCT_TAGLINE } from "../brand";
import { useRouter, type RouteProps } from "../router";
import { LayoutContext, type LayoutServices, type Refresh } from "./layoutContext";
import { ADD_ROUTE, BOTTOM_END, BOTTOM_START, isCurrentRoute, NAV_ENTRIES, showsBottomBar, type NavEntry } from "./navigation";
import { PullToRefresh } from "./PullToRefresh";
import "./layout.css";

export const LOGO_SRC = "/logo.png";

function Logo({ size }: { size: "large" | "small" }): VNode {
  return (
    <span class={`layout-logo layout-logo-${size}`}>
      <img src={LOGO_SRC} alt="" />
    </span>
  );
}

function NavList({ path, onChoose }: { path: string; onChoose: (to: string) => void }): VNode {
  return (
    <nav class="layout-nav" aria-label="Main">
      {NAV_ENTRIES.map(({ label, to, icon: Icon }) => {
        const current = isCurrentRoute(path, to);
        return (
          <a
            key={to}
            href={`#${to}`}
            class={`layout-nav-entry${current ? " is-current" : ""}`}
            aria-current={current ? "page" : undefined}
            onClick={(event) => {
              event.preventDefault();
              onChoose(to);
            }}
          >
            <Icon size={18} />
            <span>{label}</span>
          </a>
        );
      })}
    </nav>
  );
}

function AddTransactionButton({ onChoose }: { onChoose: (to: string) => void }): VNode {
  return (
    <button type="button" class="layout-add glow" onClick={() => onChoose(ADD_ROUTE)}>
      <PlusIcon size={18} />
      <span>Add Transaction</span>
    </button>
  );
}

function UserRow({ user, onLogout }: { user: AuthUser | null; onLogout: () => void }): VNode {
  const name = typeof user?.name === "string" && user.name !== "" ? user.name : "User";
  const email = typeof user?.email === "string" ? user.email : "";
  return (
    <div class="layout-user">
      <Avatar user={user} size="small" />
      <div class="layout-user-text">
        <span class="layout-user-name">{name}</span>
        {email && <span class="layout-user-email">{email}</span>}
      </div>
      <button type="button" class="layout-logout" title="Log out" aria-label="Log out" onClick={onLogout}>
        <LogOutIcon size={18} />
      </button>
    </div>
  );
}

function NavFooter({ user, onChoose, onLogout }: { user: AuthUser | null; onChoose: (to: string) => void; onLogout: () => void }): VNode {
  return (
    <div class="layout-nav-footer">
      <AddTransactionButton onChoose={onChoose} />
      <hr class="layout-divider" />
      <UserRow user={user} onLogout={onLogout} />
    </div>
  );
}

function BottomPlace({ entry, path, onChoose }: { entry: NavEntry; path: string; onChoose: (to: string) => void }): VNode {
  const { label, to, icon: Icon } = entry;
  const current = isCurrentRoute(path, to);
  return (
    <button
      type="button"
      class={`layout-bottom-place${current ? " is-current" : ""}`}
      aria-current={current ? "page" : undefined}
      onClick={() => onChoose(to)}
    >
      <Icon size={20} />
      <span>{label}</span>
    </button>
  );
}

function BottomBar({ path, onChoose }: { path: string; onChoose: (to: string) => void }): VNode {
  return (
    <nav class="layout-bottom-bar" aria-label="Quick" data-testid="bottom-bar">
      {BOTTOM_START.map((entry) => (
        <BottomPlace key={entry.label} entry={entry} path={path} onChoose={onChoose} />
      ))}
      <button type="button" class="layout-bottom-add glow" aria-label="Add Transaction" onClick={() => onChoose(ADD_ROUTE)}>
        <PlusIcon size={24} />
      </button>
      {BOTTOM_END.map((entry) => (
        <BottomPlace key={entry.label} entry={entry} path={path} onChoose={onChoose} />
      ))}
    </nav>
  );
}

const nothingToRefresh: Refresh = () => undefined;

export function MainLayout({ location, outlet }: RouteProps): VNode {
  const { navigate } = useRouter();
  const { state, signOut } = useAuth();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const refresh = useRef<Refresh | null>(null);
  const path = location.path;

  const services = useMemo<LayoutServices>(
    () => ({
      openDrawer: () => setDrawerOpen(true),
      setRefresh: (next) => {
        refresh.current = next;
        return () => {
          if (refresh.current === next) refresh.current = null;
        };
      },
    }),
    [],
  );
  const runRefresh = useCallback(() => (refresh.current ?? nothingToRefresh)(), []);

  const go = useCallback((to: string) => navigate(to), [navigate]);
  const goAndClose = useCallback(
    (to: string) => {
      setDrawerOpen(false);
      navigate(to);
    },
    [navigate],
  );
  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setDrawerOpen(false);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [drawerOpen]);

  const logOut = useCallback(() => void signOut("logout"), [signOut]);

  return (
    <LayoutContext.Provider value={services}>
      <div class="layout">
        <aside class="layout-sidebar" data-testid="sidebar">
          <div class="layout-brand">
            <Logo size="large" />
            <div class="layout-brand-text">
              <span class="layout-brand-name">{PRODUCT_NAME}</span>
              <span class="layout-brand-tagline">{PRODUCT_TAGLINE}</span>
            </div>
          </div>
          <NavList path={path} onChoose={go} />
          <NavFooter user={state.user} onChoose={go} onLogout={logOut} />
        </aside>

        <main class={`layout-content${showsBottomBar(path) ? " has-bottom-bar" : ""}`}>
          <PullToRefresh refresh={runRefresh}>
            <div class="layout-column">{outlet}</div>
          </PullToRefresh>
        </main>

        {showsBottomBar(path) && <BottomBar path={path} onChoose={go} />}

        {drawerOpen && (
          <div class="layout-drawer-layer" data-testid="drawer">
            <div class="layout-backdrop" data-testid="drawer-backdrop" onClick={() => setDrawerOpen(false)} />
            <aside class="layout-drawer" role="dialog" aria-modal="true" aria-label="Navigation">
              <div class="layout-drawer-head">
                <Logo size="small" />
                <span class="layout-brand-name">{PRODUCT_NAME}</span>
                <button type="button" class="layout-drawer-close" aria-label="Close" onClick={() => setDrawerOpen(false)}>
                  <CloseIcon size={20} />
                </button>
              </div>
              <NavList path={path} onChoose={goAndClose} />
              <NavFooter user={state.user} onChoose={goAndClose} onLogout={logOut} />
            </aside>
          </div>
        )}
      </div>
    </LayoutContext.Provider>
  );
}

// The content of a money route whose screen is not there yet.
export function EmptyContent(): VNode {
  return <div class="layout-empty" data-testid="empty-content" />;
}
