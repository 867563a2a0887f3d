// The console's settings screen ("/admin/settings"): the AI providers and
// tasks, outgoing mail and alerts, the object store and general options. The
// core holds the draft and words everything; the tab lives in the address
// ("?tab=email") so it survives a reload and can be linked.
import type { VNode } from "preact";
import { adminSettings, type AdminSettingsTab } from "../../bridge";
import { useRouter, type RouteProps } from "../../app/router";
import { AiTab } from "./AiTab";
import { SmtpTab } from "./SmtpTab";
import { StorageTab } from "./StorageTab";
import { Result } from "./SettingsParts";
import { useAdminSettings } from "./useAdminSettings";
import "./adminSettings.css";

const TABS: { tab: AdminSettingsTab; label: string; tag?: string }[] = [
  { tab: "ai", label: "AI & Scanning", tag: "Vision & Chat" },
  { tab: "email", label: "Email (SMTP)" },
  { tab: "system", label: "Storage & Server" },
];

function Placeholders(): VNode {
  return (
    <div class="settings-placeholders" aria-busy="true" data-testid="settings-placeholders">
      {[0, 1, 2].map((i) => (
        <div key={i} class="settings-placeholder" />
      ))}
    </div>
  );
}

export function AdminSettingsScreen({ location }: Partial<RouteProps>): VNode {
  const { navigate } = useRouter();
  const { view, act } = useAdminSettings(location?.query.tab);
  const tab = view?.tab ?? "ai";
  const choose = (next: AdminSettingsTab) => navigate(`/admin/settings?tab=${next}`, { replace: true });

  return (
    <section class="admin-screen admin-settings" aria-label="Settings">
      <header class="settings-head">
        <div>
          <h1 class="admin-title">Settings</h1>
          <p class="admin-subtitle">
            Configure the AI providers and models, outgoing email and alerts, cloud storage and general server options.
          </p>
        </div>
        <div class="settings-save">
          <Result line={view?.status ?? null} testId="settings-status" />
          <button
            type="button"
            class="btn btn-primary"
            disabled={!view || view.saving || !view.loaded}
            onClick={() => act(adminSettings.save())}
          >
            {view?.saveLabel ?? "Save Settings"}
          </button>
        </div>
      </header>
      <div class="settings-tabs" role="tablist" aria-label="Settings sections">
        {TABS.map((t) => (
          <button
            key={t.tab}
            type="button"
            role="tab"
            id={`settings-tab-${t.tab}`}
            aria-selected={tab === t.tab}
            class={`settings-tab${tab === t.tab ? " is-selected" : ""}`}
            onClick={() => choose(t.tab)}
          >
            {t.label}
            {t.tag && <span class="settings-tab-tag">{t.tag}</span>}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-labelledby={`settings-tab-${tab}`}>
        {!view || view.loading ? (
          <Placeholders />
        ) : !view.loaded ? null : tab === "email" ? (
          <SmtpTab view={view} act={act} />
        ) : tab === "system" ? (
          <StorageTab view={view} act={act} />
        ) : (
          <AiTab view={view} act={act} />
        )}
      </div>
    </section>
  );
}
