// "Session": signing out.
import type { VNode } from "preact";
import { LogOutIcon } from "../../common/icons";
import { SettingsRow, SettingsSection } from "./SettingsParts";

export function SessionSection({ onLogOut }: { onLogOut(): void }): VNode {
  return (
    <SettingsSection id="session" title="Session">
      <SettingsRow icon={<LogOutIcon />} title="Log Out" subtitle="Sign out of your account" danger onClick={onLogOut} />
    </SettingsSection>
  );
}
