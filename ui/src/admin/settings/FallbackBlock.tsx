// A task's failover tiers: the header with the number of tiers on, the
// pipeline line always shown, and the two tiers' choices (opened on demand).
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { adminSettings, type AiTask, type FallbackTierView, type TaskView } from "../../bridge";
import { ChevronRightIcon, RefreshIcon } from "../../common/icons";
import { Chooser, DraftInput, Field, ModelList } from "./SettingsParts";
import type { Act } from "./useAdminSettings";

function Tier({ task, index, tier, act }: { task: AiTask; index: number; tier: FallbackTierView; act: Act }): VNode {
  const id = `fallback-${task}-${index}`;
  return (
    <fieldset class={`settings-tier${tier.disabled ? " is-disabled" : ""}`} disabled={tier.disabled} data-testid={id}>
      <legend class="settings-tier-title">
        {tier.title}
        {tier.tag && <span class="settings-badge">{tier.tag}</span>}
      </legend>
      <div class="settings-grid">
        <Field id={`${id}-provider`} label="Provider">
          <Chooser
            id={`${id}-provider`}
            value={tier.choice}
            entries={tier.options}
            onChoose={(key) => act(adminSettings.chooseFallbackProvider(task, index, key))}
          />
        </Field>
        <Field id={`${id}-model`} label="Model Override">
          <div class="settings-model-row">
            <DraftInput
              id={`${id}-model`}
              value={tier.model}
              placeholder={tier.modelPlaceholder}
              disabled={!tier.on}
              list={`${id}-models`}
              onValue={(value) => act(adminSettings.setSetting(tier.modelSetting, value))}
            />
            <button
              type="button"
              class="settings-icon-button"
              title="Load available models"
              aria-label="Load available models"
              disabled={!tier.providerKey || tier.loadingModels}
              onClick={() => tier.providerKey && act(adminSettings.loadModels(tier.providerKey))}
            >
              <RefreshIcon size={16} />
            </button>
          </div>
          <ModelList id={`${id}-models`} models={tier.models} />
        </Field>
      </div>
    </fieldset>
  );
}

export function FallbackBlock({ task, act }: { task: TaskView; act: Act }): VNode {
  const [open, setOpen] = useState(false);
  const f = task.fallback;
  return (
    <div class="settings-fallback">
      <button type="button" class="settings-fallback-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronRightIcon size={16} class={`settings-chevron${open ? " is-open" : ""}`} />
        <span class="settings-fallback-title">Failover Fallback Models (Max 3 Tiers)</span>
        <span class={`settings-badge${f.count > 0 ? " is-ready" : ""}`}>{f.header}</span>
      </button>
      <p class="settings-hint">
        If Model 1 fails (rate limits, timeouts, or downtime), automatically fails over to Model 2, then Model 3.
      </p>
      <p class="settings-pipeline" data-testid={`pipeline-${task.task}`}>
        <span class="settings-pipeline-label">Pipeline:</span>
        {f.pipeline.map((step, i) => (
          <span key={step.step} class="settings-pipeline-part">
            {i > 0 && <span class="settings-pipeline-arrow" aria-hidden="true">→</span>}
            <span class={`settings-pipeline-step${step.off ? " is-off" : ""}`}>
              <b>{step.step}</b> {step.name && `${step.name} · ${step.model}`}
              {step.tag && <span class="settings-badge">{step.tag}</span>}
            </span>
          </span>
        ))}
      </p>
      {open && (
        <div class="settings-tiers">
          {f.tiers.map((tier, i) => (
            <Tier key={tier.title} task={task.task} index={i + 1} tier={tier} act={act} />
          ))}
        </div>
      )}
    </div>
  );
}
