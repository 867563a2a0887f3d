// "Storage & Server": the object store that keeps users' encrypted ledgers,
// its test against what the server has stored, and the general options.
import type { VNode } from "preact";
import { adminSettings, type AdminSettingsView } from "../../bridge";
import { ShieldIcon } from "../../common/icons";
import { SecretField } from "./SecretField";
import { DraftInput, Field, InfoCard, Result, Section } from "./SettingsParts";
import type { Act } from "./useAdminSettings";

export function StorageTab({ view, act }: { view: AdminSettingsView; act: Act }): VNode {
  const s = view.settings;
  const set = (name: string) => (value: string) => act(adminSettings.setSetting(name, value));
  const text = (name: string, label: string, placeholder: string) => (
    <Field id={`setting-${name}`} label={label}>
      <DraftInput id={`setting-${name}`} value={s[name] ?? ""} placeholder={placeholder} onValue={set(name)} />
    </Field>
  );
  return (
    <div class="settings-tab-body">
      <Section
        title="Cloudflare R2 Storage (Cloud Sync)"
        testId="r2-section"
        lead={<p class="settings-section-text">The object store in which the server keeps users' encrypted ledgers.</p>}
      >
        <InfoCard
          kicker="Client-Side E2EE"
          title="AES-GCM encrypted at rest"
          text="Databases are encrypted client-side with user passphrases before uploading to R2."
        />
        <div class="settings-grid">
          {text("r2_account_id", "Account ID", "Cloudflare account ID")}
          {text("r2_bucket_name", "Bucket Name", "quavel-databases")}
          {text("r2_access_key_id", "Access Key ID", "Paste R2 Access Key ID")}
          <SecretField
            id="setting-r2_secret_access_key"
            label="Secret Access Key"
            secret={view.secrets.r2_secret_access_key}
            onValue={(value) => act(adminSettings.typeSecret("r2_secret_access_key", value))}
          />
        </div>
        <div class="settings-test">
          <button
            type="button"
            class="btn btn-secondary"
            disabled={!view.r2Test.enabled}
            onClick={() => act(adminSettings.testStorage())}
          >
            <ShieldIcon size={15} />
            {view.r2Test.label}
          </button>
          <Result line={view.r2Test.result} testId="r2-result" />
        </div>
      </Section>
      <Section title="General" testId="general-section">
        <div class="settings-grid">
          {text("app_name", "App Name", "Quavel")}
          <Field id="setting-support_email" label="Support Email">
            <DraftInput
              id="setting-support_email"
              type="email"
              value={s.support_email ?? ""}
              placeholder="support@example.com"
              onValue={set("support_email")}
            />
          </Field>
        </div>
        <label class="settings-switch-row">
          <span>
            <span class="settings-switch-label">Maintenance Mode</span>
            <span class="settings-hint">Users see a maintenance message when enabled</span>
          </span>
          <input
            type="checkbox"
            role="switch"
            class="settings-switch"
            aria-label="Maintenance Mode"
            checked={view.maintenance}
            onChange={(event) => act(adminSettings.setSetting("maintenance_mode", event.currentTarget.checked ? "1" : "0"))}
          />
        </label>
      </Section>
    </div>
  );
}
