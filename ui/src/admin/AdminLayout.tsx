// The console's frame: a side bar on wide windows; on narrow ones a top bar
// whose menu button opens the side bar over a dimmed backdrop.
import type { VNode } from "preact";
import { useCallback, useEffect, useState } from "preact/hooks";
import { useRouter, type RouteProps } from "../app/router";
import { admin, toBridgeError } from "../bridge";
import { CloseIcon, GearIcon, HomeIcon, LogOutIcon, MenuIcon, UsersIcon } from "../common/icons";
import { CONSOLE_HOME, CONSOLE_SIGN_IN } from "./adminState";
import "../app/layout/layout.css";
import "./admin.css";

const ENTRIES = [
  { label: "Dashboard", to: CONSOLE_HOME, icon: HomeIcon },
  { label: "Users", to: `${CONSOLE_HOME}/users`, icon: UsersIcon },
  { label: "Settings", to: `${CONSOLE_HOME}/settings`, icon: GearIcon },
];

// "Dashboard" only on "/admin" itself; the others also below their own path.
export function isCurrentConsoleEntry(path: string, to: string): boolean {
  return to === CONSOLE_HOME ? path === to : path === to || path.startsWith(`${to}/`);
}

function ConsoleNav({ path, onChoose, onSignOut }: { path: string; onChoose: (to: string) => void; onSignOut: () => void }): VNode {
  return (
    <>
      <nav class="layout-nav" aria-label="Console">
        {ENTRIES.map(({ label, to, icon: Icon }) => {
          const current = isCurrentConsoleEntry(path, to);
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
      <div class="admin-nav-footer">
        <button type="button" class="admin-sign-out" onClick={onSignOut}>
          <LogOutIcon size={18} />
          <span>Sign out</span>
        </button>
      </div>
    </>
  );
}

function Brand(): VNode {
  return (
    <div class="admin-brand">
      <span class="admin-brand-name">Quavel</span>
      <span class="admin-brand-tag">Admin Panel</span>
    </div>
  );
}

export function AdminLayout({ location, outlet }: RouteProps): VNode {
  const { navigate } = useRouter();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const path = location.path;

  const go = useCallback((to: string) => navigate(to), [navigate]);
  const goAndClose = useCallback(
    (to: string) => {
      setDrawerOpen(false);
      navigate(to);
    },
    [navigate],
  );
  const signOut = useCallback(async () => {
    setDrawerOpen(false);
    try {
      await admin.logout();
    } catch (reason) {
      console.error("[AdminAuth] Sign-out failed:", toBridgeError(reason).message);
    }
    navigate(CONSOLE_SIGN_IN, { replace: true });
  }, [navigate]);

  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setDrawerOpen(false);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [drawerOpen]);

  return (
    <div class="layout admin-layout">
      <aside class="layout-sidebar admin-sidebar" data-testid="admin-sidebar">
        <Brand />
        <ConsoleNav path={path} onChoose={go} onSignOut={() => void signOut()} />
      </aside>

      <main class="layout-content admin-content">
        <header class="admin-top-bar" data-testid="admin-top-bar">
          <button type="button" class="admin-menu-button" aria-label="Open menu" onClick={() => setDrawerOpen(true)}>
            <MenuIcon size={22} />
          </button>
          <span class="admin-top-title">Quavel Admin</span>
        </header>
        <div class="admin-scroll">
          <div class="layout-column">{outlet}</div>
        </div>
      </main>

      {drawerOpen && (
        <div class="layout-drawer-layer" data-testid="admin-drawer">
          <div class="layout-backdrop" data-testid="admin-drawer-backdrop" onClick={() => setDrawerOpen(false)} />
          <aside class="layout-drawer admin-drawer" role="dialog" aria-modal="true" aria-label="Console menu">
            <div class="admin-drawer-head">
              <Brand />
              <button type="button" class="layout-drawer-close" aria-label="Close" onClick={() => setDrawerOpen(false)}>
                <CloseIcon size={20} />
              </button>
            </div>
            <ConsoleNav path={path} onChoose={goAndClose} onSignOut={() => void signOut()} />
          </aside>
        </div>
      )}
    </div>
  );
}
