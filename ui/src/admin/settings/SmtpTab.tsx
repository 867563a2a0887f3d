// "Email (SMTP)": the outgoing mail server, a test e-mail, and the support
// addresses that receive the server's failure alerts, with their test.
import type { VNode } from "preact";
import { adminSettings, type AdminSettingsView } from "../../bridge";
import { AlertIcon, MailIcon } from "../../common/icons";
import { SecretField } from "./SecretField";
import { Chooser, DraftInput, DraftTextArea, Field, Result, Section } from "./SettingsParts";
import type { Act } from "./useAdminSettings";

const ENCRYPTIONS = ["none", "ssl", "tls"].map((value) => ({ value, label: value.toUpperCase() }));

export function SmtpTab({ view, act }: { view: AdminSettingsView; act: Act }): VNode {
  const s = view.settings;
  const set = (name: string) => (value: string) => act(adminSettings.setSetting(name, value));
  const text = (name: string, label: string, placeholder: string, type = "text") => (
    <Field id={`setting-${name}`} label={label}>
      <DraftInput id={`setting-${name}`} type={type} value={s[name] ?? ""} placeholder={placeholder} onValue={set(name)} />
    </Field>
  );
  return (
    <div class="settings-tab-body">
      <Section title="Email (SMTP)" testId="smtp-section">
        <div class="settings-grid">
          {text("smtp_host", "SMTP Host", "smtp.example.com")}
          {text("smtp_port", "SMTP Port", "587")}
          {text("smtp_username", "Username", "mailer@example.com")}
          <SecretField
            id="setting-smtp_password"
            label="Password"
            secret={view.secrets.smtp_password}
            onValue={(value) => act(adminSettings.typeSecret("smtp_password", value))}
          />
          {text("smtp_from_name", "From Name", "Quavel")}
          {text("smtp_from_email", "From Email", "no-reply@example.com", "email")}
          <Field id="setting-smtp_encryption" label="Encryption">
            <Chooser
              id="setting-smtp_encryption"
              value={view.smtpEncryption}
              entries={ENCRYPTIONS}
              onChoose={set("smtp_encryption")}
            />
          </Field>
        </div>
        <div class="settings-test">
          <h3 class="settings-subtitle">Send Test Email</h3>
          <div class="settings-model-row">
            <DraftInput
              id="settings-test-email"
              type="email"
              aria-label="Test email address"
              placeholder="you@example.com"
              value={view.testEmail.to}
              onValue={(to) => act(adminSettings.setTestEmailTo(to))}
            />
            <button
              type="button"
              class="btn btn-primary settings-small"
              disabled={!view.testEmail.enabled}
              onClick={() => act(adminSettings.sendTestEmail())}
            >
              <MailIcon size={15} />
              {view.testEmail.label}
            </button>
          </div>
          <Result line={view.testEmail.result} testId="test-email-result" />
        </div>
      </Section>
      <Section title="Email Support & System Alerts" testId="support-section">
        <div class="settings-info is-alert">
          <span class="settings-info-kicker">
            <AlertIcon size={14} /> Automated Fallback Failure Alerts
          </span>
          <p class="settings-info-text">
            When receipt scanning or statement parsing fails on all three fallback models, the server sends an urgent
            diagnostic e-mail with the attempt logs to these addresses.
          </p>
        </div>
        <Field id="setting-support_emails" label="Support Notification Emails" hint="Separate multiple emails with commas">
          <DraftTextArea
            id="setting-support_emails"
            value={s.support_emails ?? ""}
            placeholder="support@example.com, ops@example.com"
            onValue={set("support_emails")}
          />
        </Field>
        {view.supportChips.length > 0 && (
          <ul class="settings-chips" aria-label="Support addresses">
            {view.supportChips.map((chip, i) => (
              <li key={`${chip.text}-${i}`} class={`settings-chip ${chip.valid ? "is-valid" : "is-invalid"}`}>
                {chip.label}
              </li>
            ))}
          </ul>
        )}
        <div class="settings-test">
          <h3 class="settings-subtitle">Verify Support Alert Delivery</h3>
          <button
            type="button"
            class="btn btn-secondary"
            disabled={!view.supportAlert.enabled}
            onClick={() => act(adminSettings.sendTestSupportAlert())}
          >
            <AlertIcon size={15} />
            {view.supportAlert.label}
          </button>
          <Result line={view.supportAlert.result} testId="support-alert-result" />
        </div>
      </Section>
    </div>
  );
}
