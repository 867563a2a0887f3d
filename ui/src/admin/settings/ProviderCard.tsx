// One AI provider: its badges and note, "Use for scanning", removal, and its
// fields (service, name, base address, request format, key, model).
import type { VNode } from "preact";
import { adminSettings, type AdminSettingsView, type ProviderCardView } from "../../bridge";
import { RefreshIcon } from "../../common/icons";
import { TrashIcon } from "../../screens/common/actionIcons";
import { SecretField } from "./SecretField";
import { Chooser, DraftInput, Field, ModelList } from "./SettingsParts";
import type { Act } from "./useAdminSettings";

export function ProviderCard({
  provider: p,
  view,
  act,
}: {
  provider: ProviderCardView;
  view: AdminSettingsView;
  act: Act;
}): VNode {
  const id = (field: string) => `provider-${p.configKey}-${field}`;
  const edit = (field: string) => (value: string) => act(adminSettings.editProvider(p.configKey, field, value));
  // A type the presets do not know still shows in the chooser.
  const services = view.presets.some((s) => s.value === p.providerType)
    ? view.presets
    : [...view.presets, { value: p.providerType, label: p.providerType }];
  return (
    <article class={`settings-provider${p.active ? " is-active" : ""}`} data-testid="provider-card">
      <header class="settings-provider-head">
        <div class="settings-provider-who">
          <h3 class="settings-provider-name">{p.name || "—"}</h3>
          <div class="settings-badges">
            {p.active && <span class="settings-badge is-active">Active</span>}
            <span class={`settings-badge${p.keyReady ? " is-ready" : " is-missing"}`}>{p.keyBadge}</span>
            {p.modelCount && <span class="settings-badge">{p.modelCount}</span>}
          </div>
          <p class="settings-provider-note">{p.note}</p>
        </div>
        <div class="settings-provider-actions">
          {!p.active && (
            <button type="button" class="btn btn-secondary settings-small" onClick={() => act(adminSettings.useForScanning(p.configKey))}>
              Use for scanning
            </button>
          )}
          <button
            type="button"
            class="settings-icon-button"
            title="Remove provider"
            aria-label={p.removeLabel}
            disabled={!p.canRemove}
            onClick={() => act(adminSettings.removeProvider(p.configKey))}
          >
            <TrashIcon size={17} />
          </button>
        </div>
      </header>
      <div class="settings-grid">
        <Field id={id("service")} label="Service">
          <Chooser id={id("service")} value={p.providerType} entries={services} onChoose={edit("providerType")} />
        </Field>
        <Field id={id("name")} label="Display name">
          <DraftInput id={id("name")} value={p.name} placeholder="My AI provider" onValue={edit("name")} />
        </Field>
        <Field id={id("base")} label="Base URL">
          <DraftInput id={id("base")} value={p.baseUrl} placeholder="https://api.example.com/v1" onValue={edit("baseUrl")} />
        </Field>
        <Field id={id("format")} label="API format">
          <Chooser id={id("format")} value={p.wireApi} entries={view.wireApis} onChoose={edit("wireApi")} />
        </Field>
        <SecretField id={id("key")} label={p.keyLabel} secret={p.key} onValue={edit("apiKey")} />
        <Field
          id={id("model")}
          label="Model"
          hint={<span class={p.modelError ? "settings-error-text" : undefined}>{p.modelHelp}</span>}
        >
          <div class="settings-model-row">
            <DraftInput
              id={id("model")}
              value={p.model}
              placeholder="provider/model-name"
              list={id("models")}
              onValue={edit("model")}
            />
            <button
              type="button"
              class="btn btn-secondary settings-small"
              disabled={p.loadingModels}
              onClick={() => act(adminSettings.loadModels(p.configKey))}
            >
              <RefreshIcon size={15} />
              {p.loadLabel}
            </button>
          </div>
          <ModelList id={id("models")} models={p.models} />
        </Field>
      </div>
    </article>
  );
}
