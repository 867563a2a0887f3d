// "Desktop Application": the installed version and the update check. The
// core asks the account server and words the result.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { host, updates, type PlatformKinds, type UpdateCheckResult } from "../../bridge";
import { Spinner } from "../../common/fields";
import { RefreshIcon } from "../../common/icons";
import { failureText, SettingsSection } from "./SettingsParts";
import { MonitorIcon } from "./settingsIcons";

const PLATFORM_NAMES: Record<string, string> = {
  darwin: "macOS (iMac)",
  win32: "Windows",
  other: "Linux",
};

export function platformName(desktopPlatformName: string): string {
  return PLATFORM_NAMES[desktopPlatformName] ?? PLATFORM_NAMES.other;
}

export function DesktopSection({ platform }: { platform: PlatformKinds }): VNode {
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);

  const check = () => {
    setChecking(true);
    setOpenError(null);
    updates
      .check()
      .then(setResult, (reason) =>
        setResult({
          newer: false,
          failed: true,
          version: null,
          message: failureText(reason, "Could not check for updates."),
          downloadUrl: null,
        }),
      )
      .finally(() => setChecking(false));
  };

  const download = (url: string) => {
    host.openUrl(url).catch((reason) => setOpenError(failureText(reason, "Could not open the download page.")));
  };

  return (
    <SettingsSection id="desktop" title="Desktop Application">
      <div class="settings-desktop">
        <span class="settings-row-icon">
          <MonitorIcon />
        </span>
        <div class="settings-row-text">
          <span class="settings-row-title">Quavel for {platformName(platform.desktopPlatformName)}</span>
          <span class="settings-row-subtitle">Installed Version: v{platform.appVersion}</span>
        </div>
        <button type="button" class="btn btn-secondary settings-check" disabled={checking} onClick={check}>
          {checking ? <Spinner /> : <RefreshIcon size={16} />}
          {checking ? "Checking…" : "Check Updates"}
        </button>
      </div>
      {result && (
        <div
          class={`settings-update${result.newer ? " is-newer" : ""}${result.failed ? " is-failed" : ""}`}
          role="status"
          data-testid="update-result"
        >
          <span>{result.message}</span>
          {result.newer && result.downloadUrl && (
            <button type="button" class="btn btn-primary" onClick={() => download(result.downloadUrl as string)}>
              Download Update
            </button>
          )}
        </div>
      )}
      {openError && <p class="settings-update is-failed">{openError}</p>}
    </SettingsSection>
  );
}
