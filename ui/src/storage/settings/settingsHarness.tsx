// Mounts the settings screen against the fake bridge, for this folder's page
// tests only: a local ledger with the core's answers a test can replace.
import type { PlatformKinds, StorageLocation, StorageState } from "../../bridge";
import { buttonByText, mountApp, signedIn, type MountedApp } from "../../testing/appHarness";
import type { FakeBridge } from "../../testing/fakeBridge";

export const LOCAL_PLACE: StorageLocation = {
  providerId: "local",
  label: "Local file",
  path: "/home/avery/Finance/quavel.sqlite",
  fileName: "quavel.sqlite",
};

export const CLOUD_PLACE: StorageLocation = {
  providerId: "cloud_r2",
  label: "Quavel Cloud Sync",
  path: "Cloudflare R2 (Encrypted)",
  fileName: "quavel.sqlite",
};

export function storageState(place: StorageLocation | null, overrides: Partial<StorageState> = {}): StorageState {
  return { location: place, savedLocation: place, lastModified: null, dirty: false, cloudInviteDismissed: false, ...overrides };
}

export const LINUX_DESKTOP: PlatformKinds = {
  isDesktopHost: true,
  isPackagedApp: true,
  isDesktopApp: true,
  desktopPlatformName: "other",
  appVersion: "1.0.4",
  operatingSystem: "linux",
};

// The window's width, which decides between the wide and the narrow layout.
export function setViewportWidth(width: number): void {
  (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 800,
  });
}

export interface SettingsMount {
  storage?: StorageState;
  platform?: PlatformKinds;
  width?: number;
  setup?: (bridge: FakeBridge) => void;
}

export async function mountSettings({
  storage = storageState(LOCAL_PLACE),
  platform = LINUX_DESKTOP,
  width = 1280,
  setup,
}: SettingsMount = {}): Promise<MountedApp> {
  setViewportWidth(width);
  return mountApp({
    route: "/settings",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("account.platform", () => platform);
      bridge.handle("host.info", () => ({
        name: "Quavel",
        version: "1.0.4",
        identifier: "app.quavel",
        tagline: "Financial Instincts",
        platform: "linux",
      }));
      bridge.handle("storage.getLocation", () => storage);
      bridge.handle("settings.pathLabel", () => ({ shown: LOCAL_PLACE.path, badge: "Custom Path", editText: LOCAL_PLACE.path }));
      setup?.(bridge);
    },
  });
}

export const screenRoot = () => document.querySelector(".settings-screen") as HTMLElement;
export const section = (id: string) => document.querySelector(`[data-section="${id}"]`) as HTMLElement | null;
export const dialog = () => document.querySelector('[role="dialog"]') as HTMLElement | null;
export const button = (root: ParentNode | null, text: string) => (root ? buttonByText(root, text) : undefined);
export const rowTitles = (root: ParentNode | null) =>
  [...(root?.querySelectorAll(".settings-row-title") ?? [])].map((e) => e.textContent);
export const callsOf = (app: MountedApp, name: string) => app.bridge.calls.filter((c) => c.name === name).map((c) => c.args);
// A row that acts, by its title.
export const rowButton = (title: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button.settings-row")].find(
    (row) => row.querySelector(".settings-row-title")?.textContent === title,
  );
