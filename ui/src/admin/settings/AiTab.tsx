// "AI & Scanning": the providers with their cards and the add control, then
// the three task sections.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { adminSettings, type AdminSettingsView } from "../../bridge";
import { PlusIcon } from "../../common/icons";
import { ProviderCard } from "./ProviderCard";
import { Chooser, Section } from "./SettingsParts";
import { TaskSection } from "./TaskSection";
import type { Act } from "./useAdminSettings";

export function AiTab({ view, act }: { view: AdminSettingsView; act: Act }): VNode {
  const [preset, setPreset] = useState(view.addPreset);
  return (
    <div class="settings-tab-body">
      <Section
        title="AI Providers"
        testId="ai-providers"
        lead={
          <>
            <strong class="settings-lead-strong">Connect AI services</strong>
            <p class="settings-section-text">
              The active provider handles receipt scanning and statement import. Provider keys are encrypted and are
              never shown again.
            </p>
            <div class="settings-chips">
              <span class="settings-chip" data-testid="providers-chip">{view.chips.providers}</span>
              <span class="settings-chip" data-testid="scanning-chip">{view.chips.scanning}</span>
            </div>
          </>
        }
      >
        <div class="settings-add">
          <Chooser
            id="settings-add-preset"
            label="AI provider service to add"
            value={preset}
            entries={view.presets}
            onChoose={setPreset}
          />
          <button type="button" class="btn btn-secondary" onClick={() => act(adminSettings.addProvider(preset))}>
            <PlusIcon size={16} /> Add provider
          </button>
        </div>
        <div class="settings-providers">
          {view.providers.map((p) => (
            <ProviderCard key={p.configKey} provider={p} view={view} act={act} />
          ))}
        </div>
      </Section>
      {view.tasks.map((task) => (
        <TaskSection key={task.task} task={task} act={act} />
      ))}
    </div>
  );
}
