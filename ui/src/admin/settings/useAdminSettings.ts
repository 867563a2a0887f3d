// The settings screen's view from the core: opened with the address's tab,
// followed through "adminSettings.changed", replaced by every command's
// answer, and closed (typed secrets dropped) when the screen goes away.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  ADMIN_SETTINGS_CHANGED_EVENT,
  adminSettings,
  on,
  toBridgeError,
  type AdminSettingsView,
} from "../../bridge";

export type Act = (command: Promise<AdminSettingsView>) => void;

export function useAdminSettings(tab: string | undefined): { view: AdminSettingsView | null; act: Act } {
  const [view, setView] = useState<AdminSettingsView | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    const stop = on(ADMIN_SETTINGS_CHANGED_EVENT, (next) => {
      if (live.current && next) setView(next);
    });
    act(adminSettings.open(tab ?? null));
    return () => {
      live.current = false;
      stop();
      void adminSettings.close().catch(() => undefined);
    };
  }, []);

  // The address's tab changed (a tab was chosen, or the address was typed).
  const firstTab = useRef(true);
  useEffect(() => {
    if (firstTab.current) {
      firstTab.current = false;
      return;
    }
    act(adminSettings.showTab(tab ?? ""));
  }, [tab]);

  function act(command: Promise<AdminSettingsView>) {
    command.then(
      (next) => live.current && setView(next),
      (reason) => console.error("[Admin settings]", toBridgeError(reason).message),
    );
  }
  return { view, act };
}
