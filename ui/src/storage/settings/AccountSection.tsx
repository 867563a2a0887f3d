// "Account": the password change, the ledger's protection and the profile
// name. The biometric switch is left out here: the desktop has no biometric
// service to unlock with.
import type { VNode } from "preact";
import { KeyIcon, ShieldIcon } from "../../common/icons";
import { SettingsRow, SettingsSection } from "./SettingsParts";
import { UserIcon } from "./settingsIcons";

export function AccountSection({ name, onChangePassword }: { name: string; onChangePassword(): void }): VNode {
  return (
    <SettingsSection id="account" title="Account">
      <SettingsRow
        icon={<KeyIcon />}
        title="Change Password"
        subtitle="Update your account login password"
        onClick={onChangePassword}
      />
      <SettingsRow
        icon={<ShieldIcon />}
        title="Database Security"
        subtitle="Zero-knowledge AES-256 encryption active"
        end={<span class="settings-badge is-good">Protected</span>}
      />
      <SettingsRow icon={<UserIcon />} title="Profile" end={<span class="settings-row-value">{name}</span>} />
    </SettingsSection>
  );
}
