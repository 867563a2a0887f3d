// One AI task (chat, receipts, statements): its provider and model, the
// readiness line, the fallback tiers and the information cards.
import type { VNode } from "preact";
import { adminSettings, type AiTask, type TaskView } from "../../bridge";
import { CheckIcon, AlertIcon, RefreshIcon } from "../../common/icons";
import { FallbackBlock } from "./FallbackBlock";
import { Chooser, DraftInput, Field, InfoCard, ModelList, Section } from "./SettingsParts";
import type { Act } from "./useAdminSettings";

const INFO: Record<AiTask, { kicker: string; title: string; text: string }[]> = {
  chat: [
    {
      kicker: "Privacy boundary",
      title: "Financial summary only",
      text: "The advisor receives aggregate figures and recent context, never the user’s full database.",
    },
  ],
  receipt: [
    {
      kicker: "Vision OCR & Field Extraction",
      title: "Multi-modal Receipt Scanning",
      text: "Extracts vendor, amount, line items, date, category and payment details directly from camera photos or images.",
    },
    {
      kicker: "Model Recommendation",
      title: "Fast & Low-Cost Vision Models",
      text: "Recommended: gpt-4.1-mini, gemini-2.5-flash, claude-haiku-4-5 or a local llama3.2-vision.",
    },
  ],
  statement: [
    {
      kicker: "Multi-Page Statement Ingestion",
      title: "PDF & Image Statement Parsing",
      text: "Extracts entire tables of banking or credit card statement transactions with automated dates, debits, credits, and merchant names.",
    },
    {
      kicker: "Large Context Window",
      title: "Handles High-Token Documents",
      text: "Recommended: gemini-2.5-flash, gpt-4.1 or claude-sonnet-4-5 for long multi-page statements.",
    },
  ],
};

export function TaskSection({ task, act }: { task: TaskView; act: Act }): VNode {
  const id = (field: string) => `task-${task.task}-${field}`;
  const r = task.readiness;
  return (
    <Section title={task.title} testId={id("section")}>
      <div class="settings-grid">
        <Field id={id("provider")} label={task.providerLabel}>
          <Chooser
            id={id("provider")}
            value={task.choice}
            entries={task.options}
            onChoose={(key) => act(adminSettings.chooseTaskProvider(task.task, key))}
          />
        </Field>
        <Field id={id("model")} label={task.modelLabel} hint={task.help}>
          <div class="settings-model-row">
            <DraftInput
              id={id("model")}
              value={task.model}
              placeholder={task.modelPlaceholder}
              list={id("models")}
              onValue={(value) => act(adminSettings.setSetting(task.modelSetting, value))}
            />
            <button
              type="button"
              class="btn btn-secondary settings-small"
              disabled={!task.providerKey || task.loadingModels}
              onClick={() => task.providerKey && act(adminSettings.loadModels(task.providerKey))}
            >
              <RefreshIcon size={15} />
              {task.loadLabel}
            </button>
          </div>
          <ModelList id={id("models")} models={task.models} />
        </Field>
      </div>
      <p class={`settings-readiness${r.ready ? " is-ready" : " is-missing"}`} data-testid={id("readiness")}>
        {r.ready ? <CheckIcon size={16} /> : <AlertIcon size={16} />}
        <span>
          {r.text}
          {r.note && <span class="settings-readiness-note"> {r.note}</span>}
        </span>
      </p>
      <FallbackBlock task={task} act={act} />
      <div class="settings-infos">
        {INFO[task.task].map((card) => (
          <InfoCard key={card.kicker} {...card} />
        ))}
      </div>
    </Section>
  );
}
