// The settings screen: profile, account, shortcuts, backup and restore, the
// storage place, sign-out and, in the desktop app, the update check. Every
// rule and figure comes from the core; the screen draws the answers and keeps
// what the user types.
import type { VNode } from "preact";
import { useCallback, useEffect, useState } from "preact/hooks";
import { APP_VERSION } from "../../app/brand";
import { useAuth } from "../../app/auth";
import { useRouter } from "../../app/router";
import { account, type PlatformKinds } from "../../bridge";
import { useWideLayout } from "../../screens/transactions/useWideLayout";
import { AccountSection } from "./AccountSection";
import { CloudInviteCard } from "./CloudInviteCard";
import { DataSection } from "./DataSection";
import { DesktopSection } from "./DesktopSection";
import { PasswordDialog } from "./PasswordDialog";
import { displayName, ProfileCard } from "./ProfileCard";
import { QuickAccess } from "./QuickAccess";
import { ReplaceCloudDialog } from "./ReplaceCloudDialog";
import { SessionSection } from "./SessionSection";
import { SettingsFooter } from "./SettingsFooter";
import { StorageSection } from "./StorageSection";
import { useStorageSettings } from "./useStorageSettings";
import "./settings.css";

function usePlatform(): PlatformKinds | null {
  const [platform, setPlatform] = useState<PlatformKinds | null>(null);
  useEffect(() => {
    let current = true;
    account.platform().then(
      (answer) => current && setPlatform(answer),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);
  return platform;
}

export function SettingsScreen(): VNode {
  const wide = useWideLayout();
  const { state, signOut } = useAuth();
  const { navigate } = useRouter();
  const platform = usePlatform();
  const [changingPassword, setChangingPassword] = useState(false);
  const store = useStorageSettings(useCallback(() => navigate("/setup"), [navigate]));
  const user = state.user;
  const showInvite = store.state !== null && !store.cloud && !store.state.cloudInviteDismissed;

  return (
    <section class="settings-screen" aria-labelledby="settings-title">
      <header class="settings-header">
        <h1 id="settings-title" class="money-title">
          {wide ? "Settings" : "More"}
        </h1>
      </header>
      <ProfileCard user={user} />
      <AccountSection name={displayName(user)} onChangePassword={() => setChangingPassword(true)} />
      <QuickAccess />
      <DataSection />
      {showInvite && (
        <CloudInviteCard busy={store.busy} onEnable={() => store.enableCloudSync()} onKeepLocal={store.keepLocal} />
      )}
      <StorageSection store={store} />
      <SessionSection onLogOut={() => void signOut("logout")} />
      {platform?.isDesktopApp && <DesktopSection platform={platform} />}
      <SettingsFooter appVersion={platform?.appVersion ?? APP_VERSION} />
      {changingPassword && <PasswordDialog onClose={() => setChangingPassword(false)} />}
      {store.replacing && (
        <ReplaceCloudDialog
          lastModified={store.replacing.lastModified}
          onCancel={store.cancelReplace}
          onReplace={() => store.enableCloudSync(true)}
        />
      )}
    </section>
  );
}
