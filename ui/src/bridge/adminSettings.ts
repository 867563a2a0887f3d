// The console's settings screen ("/admin/settings"). The core holds the
// draft while the screen is open (the server's settings and providers, the
// typed secrets, the loaded model lists), sends every call to the server
// and computes every text the screen shows; the page draws the view below
// and keeps what is being typed. Each command answers the whole view;
// "adminSettings.changed" carries it when work finishes later (a load, a
// save, a test, a timed message running out).
import { call } from "./transport";

export type AdminSettingsTab = "ai" | "email" | "system";
export type AiTask = "chat" | "receipt" | "statement";

export interface ChoiceEntry {
  value: string;
  label: string;
}

// A timed or lasting line: green when `ok`, red otherwise.
export interface ResultLine {
  text: string;
  ok: boolean;
}

export interface ModelEntry {
  id: string;
  name: string;
}

// A masked key or password field.
export interface SecretFieldView {
  stored: boolean; // shows the lock mark
  placeholder: string;
  status: string; // "Stored, encrypted · sk-…abcd", "Not set", …
  typed: string; // the value typed since the last save
}

export interface ProviderCardView {
  configKey: string;
  providerType: string;
  name: string;
  baseUrl: string;
  model: string;
  wireApi: string;
  active: boolean;
  order: number;
  keyReady: boolean;
  keyBadge: string; // "Key ready" / "Key required"
  modelCount: string | null; // "12 models" once loaded
  note: string;
  keyLabel: string; // "Token / API key" / "API key"
  key: SecretFieldView;
  models: ModelEntry[];
  loadingModels: boolean;
  loadLabel: string; // "Load models" / "Reload models" / "Loading…"
  modelError: string | null;
  modelHelp: string;
  canRemove: boolean;
  removeLabel: string; // "Remove {name}"
}

export interface ReadinessView {
  text: string;
  ready: boolean;
  note: string | null; // "Save changes to verify this selection with the server."
}

export interface PipelineStep {
  step: string; // "1.", "2.", "3."
  name: string | null;
  model: string | null;
  tag: string | null; // "Same Key", "No Fallback 2", "No Fallback 3"
  off: boolean;
}

export interface FallbackTierView {
  title: string; // "Fallback Model 2 (First Backup)"
  providerSetting: string;
  modelSetting: string;
  choice: string; // "" while off
  options: ChoiceEntry[];
  model: string;
  modelPlaceholder: string;
  on: boolean;
  disabled: boolean; // the whole block (Model 3 while Model 2 is off)
  tag: string | null; // "Reuses {name} API key" / "Uses {name} API key"
  providerKey: string | null;
  models: ModelEntry[];
  loadingModels: boolean;
}

export interface FallbackView {
  count: number;
  badge: string | null; // "2 Fallbacks Active"
  header: string; // the badge, or "No Fallbacks"
  pipeline: PipelineStep[];
  tiers: FallbackTierView[];
}

export interface TaskView {
  task: AiTask;
  title: string;
  providerLabel: string;
  modelLabel: string;
  providerSetting: string;
  modelSetting: string;
  choice: string; // "" follows the active provider
  options: ChoiceEntry[];
  providerKey: string | null;
  model: string;
  modelPlaceholder: string;
  models: ModelEntry[];
  loadingModels: boolean;
  loadLabel: string;
  help: string;
  effectiveModel: string;
  readiness: ReadinessView;
  fallback: FallbackView;
}

export interface SupportChip {
  text: string;
  valid: boolean;
  label: string; // the address, with " (invalid)" when not well-formed
}

export interface ActionView {
  label: string; // " Send" / " Sending…"
  busy: boolean;
  enabled: boolean;
  result: ResultLine | null;
}

export interface AdminSettingsView {
  tab: AdminSettingsTab;
  loading: boolean; // placeholder blocks
  loaded: boolean;
  saving: boolean;
  saveLabel: string; // "Save Settings" / "Saving…"
  status: ResultLine | null;
  settings: Record<string, string>;
  smtpEncryption: string;
  maintenance: boolean;
  secrets: Record<"smtp_password" | "r2_secret_access_key", SecretFieldView>;
  chips: { providers: string; scanning: string };
  presets: ChoiceEntry[];
  addPreset: string; // the add chooser's first choice: "openai"
  wireApis: ChoiceEntry[];
  providers: ProviderCardView[];
  tasks: TaskView[];
  supportChips: SupportChip[];
  testEmail: ActionView & { to: string };
  supportAlert: ActionView;
  r2Test: ActionView;
}

export const ADMIN_SETTINGS_CHANGED_EVENT = "adminSettings.changed";

export type AdminSettingsEvents = {
  [ADMIN_SETTINGS_CHANGED_EVENT]: AdminSettingsView;
};

type V = { result: AdminSettingsView };

export type AdminSettingsCommands = {
  // Loads the settings and providers afresh; `tab` is the address's `tab`
  // parameter (anything else shows "ai"). Answers once loaded or failed.
  "adminSettings.open": { args: { tab: string | null } } & V;
  "adminSettings.view": { args: Record<string, never> } & V;
  "adminSettings.showTab": { args: { tab: string } } & V;
  // The screen went away: the draft, typed secrets and timers are dropped.
  "adminSettings.close": { args: Record<string, never> } & V;
  "adminSettings.setSetting": { args: { name: string; value: string } } & V;
  "adminSettings.typeSecret": { args: { name: string; value: string } } & V;
  "adminSettings.addProvider": { args: { presetType: string } } & V;
  // field: "providerType" | "name" | "baseUrl" | "wireApi" | "model" | "apiKey".
  "adminSettings.editProvider": { args: { configKey: string; field: string; value: string } } & V;
  "adminSettings.useForScanning": { args: { configKey: string } } & V;
  "adminSettings.removeProvider": { args: { configKey: string } } & V;
  "adminSettings.chooseTaskProvider": { args: { task: AiTask; configKey: string } } & V;
  // tier 1 is Model 2, tier 2 Model 3; "" is "None (Disabled)".
  "adminSettings.chooseFallbackProvider": { args: { task: AiTask; tier: number; configKey: string } } & V;
  // Answers when the list (or its error) is in.
  "adminSettings.loadModels": { args: { configKey: string } } & V;
  "adminSettings.save": { args: Record<string, never> } & V;
  "adminSettings.setTestEmailTo": { args: { to: string } } & V;
  "adminSettings.sendTestEmail": { args: Record<string, never> } & V;
  "adminSettings.sendTestSupportAlert": { args: Record<string, never> } & V;
  "adminSettings.testStorage": { args: Record<string, never> } & V;
};

export const adminSettings = {
  open: (tab: string | null) => call("adminSettings.open", { tab }),
  view: () => call("adminSettings.view", {}),
  showTab: (tab: string) => call("adminSettings.showTab", { tab }),
  close: () => call("adminSettings.close", {}),
  setSetting: (name: string, value: string) => call("adminSettings.setSetting", { name, value }),
  typeSecret: (name: string, value: string) => call("adminSettings.typeSecret", { name, value }),
  addProvider: (presetType: string) => call("adminSettings.addProvider", { presetType }),
  editProvider: (configKey: string, field: string, value: string) =>
    call("adminSettings.editProvider", { configKey, field, value }),
  useForScanning: (configKey: string) => call("adminSettings.useForScanning", { configKey }),
  removeProvider: (configKey: string) => call("adminSettings.removeProvider", { configKey }),
  chooseTaskProvider: (task: AiTask, configKey: string) =>
    call("adminSettings.chooseTaskProvider", { task, configKey }),
  chooseFallbackProvider: (task: AiTask, tier: number, configKey: string) =>
    call("adminSettings.chooseFallbackProvider", { task, tier, configKey }),
  loadModels: (configKey: string) => call("adminSettings.loadModels", { configKey }),
  save: () => call("adminSettings.save", {}),
  setTestEmailTo: (to: string) => call("adminSettings.setTestEmailTo", { to }),
  sendTestEmail: () => call("adminSettings.sendTestEmail", {}),
  sendTestSupportAlert: () => call("adminSettings.sendTestSupportAlert", {}),
  testStorage: () => call("adminSettings.testStorage", {}),
};
