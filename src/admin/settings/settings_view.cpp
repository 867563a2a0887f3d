/*
 * Turns the draft and the screen state into the JSON view the page renders, without changing
 * either. adminSettingsView assembles the top level. Provider cards and the per-task sections come
 * from helpers that read only the draft and ScreenState; each task section carries its fallback
 * tiers and a pipeline. Task readiness prefers the server's check while it still matches the
 * selection, and otherwise applies local rules for key, base URL and model. The public helpers
 * (tabOf, secretStatusLine, supportChips, keyReady, taskReadiness) are plain functions of their
 * arguments.
 */
#include "admin/settings/settings_view.hpp"

#include <algorithm>
#include <regex>

namespace quavel::admin::settings {

namespace {

// Replaces the field's own placeholder whenever a value is already stored.
constexpr const char* kStoredPlaceholder = "Leave blank to keep the stored value";

// The wording that differs between the three task sections.
struct TaskTexts {
    const char* title;
    const char* providerLabel;
    const char* activeSuffix;
    const char* modelLabel;
    const char* readyPrefix; // followed by "{name} · {model}"
    const char* needsSuffix; // after "{name} needs {piece}"
    const char* noProvider;
    const char* blankModel;
    const char* loadedHelp;  // after "{n} models loaded from {name}."
    const char* emptyHelp;   // after "Load models from {name}, or leave blank"
};

// The texts are listed in TaskTexts member order; an unknown task gets null pointers.
TaskTexts textsOf(Task task) {
    switch (task) {
    case Task::Chat:
        return {"Advisor Chat", "Chat provider", " (active)", "Chat model", "Advisor is configured with ",
                " before Advisor Chat can be enabled.", "Add and configure an AI provider before enabling Advisor Chat.",
                "Leave blank to use the provider's model", " You can also type a custom ID.", " to use its default."};
    case Task::Receipt:
        return {"Receipt Image Scanner AI", "Receipt Scanner Provider", " (active default)", "Receipt Scanner Model",
                "Receipt scanner will use ", " before receipt scanning can run.",
                "Add and configure an AI provider before enabling Receipt Scanning.",
                "Leave blank to use provider's model", " You can also enter a custom model ID.", " for default."};
    case Task::Statement:
        return {"Bank & Credit Card Statement Parser AI", "Statement Parser Provider", " (active default)",
                "Statement Parser Model", "Statement parser will use ", " before statement parsing can run.",
                "Add and configure an AI provider before enabling Statement Parsing.",
                "Leave blank to use provider's model", " You can also enter a custom model ID.", " for default."};
    }
    return {};
}

// Trims only spaces, tabs, CR and LF; all-blank text gives "".
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool blank(const std::string& text) { return trim(text).empty(); }

// No line gives JSON null, so the page can tell "nothing to show" from an empty text.
Json resultJson(const std::optional<ResultLine>& line) {
    if (!line) return nullptr;
    return {{"text", line->text}, {"ok", line->ok}};
}

Json modelsJson(const std::vector<ModelEntry>* models) {
    Json list = Json::array();
    if (models)
        for (const auto& m : *models) list.push_back({{"id", m.id}, {"name", m.name}});
    return list;
}

Json secretJson(bool stored, const std::string& placeholder, const std::string& status, const std::string& typed) {
    return {{"stored", stored},
            {"placeholder", stored ? std::string(kStoredPlaceholder) : placeholder},
            {"status", status},
            {"typed", typed}};
}

// A busy action is always reported disabled, whatever `enabled` says.
Json actionJson(const std::string& label, bool busy, bool enabled, const std::optional<ResultLine>& result) {
    return {{"label", label}, {"busy", busy}, {"enabled", enabled && !busy}, {"result", resultJson(result)}};
}

// "Loading…" while the provider's list key is being fetched, "Reload models" once a list is held,
// else "Load models"; no provider gives "Load models".
std::string loadLabel(const ScreenState& state, const SettingsDraft& draft, const Provider* p) {
    if (!p) return "Load models";
    if (state.loadingModels.contains(p->listKey())) return "Loading…";
    return draft.models(*p) ? "Reload models" : "Load models";
}

std::string modelCount(std::size_t n) { return std::to_string(n) + " models"; }

// Help text priority: the model-load error, then the hint for a loaded list, then the manual-entry
// hint.
Json providerCard(const SettingsDraft& draft, const ScreenState& state, const Provider& p) {
    const auto* models = draft.models(p);
    const auto error = state.modelErrors.find(p.listKey());
    const Preset* preset = draft.preset(p.providerType);
    std::string help;
    if (error != state.modelErrors.end())
        help = error->second;
    else if (models)
        help = "Choose a returned model or enter a custom model ID.";
    else
        help = "Load the provider catalog, or enter a model ID manually.";
    const bool ready = keyReady(p);
    std::string status = "Not set";
    // With a stored key, a non-empty preview is appended after " · "; without a stored key the
    // status stays "Not set", even when a key has been typed.
    if (p.apiKeySet) status = p.apiKeyPreview.empty() ? "Stored, encrypted" : "Stored, encrypted · " + p.apiKeyPreview;
    return {{"configKey", p.configKey},
            {"providerType", p.providerType},
            {"name", p.name},
            {"baseUrl", p.baseUrl},
            {"model", p.model},
            {"wireApi", p.wireApi},
            {"active", p.active},
            {"order", p.order},
            {"keyReady", ready},
            {"keyBadge", ready ? "Key ready" : "Key required"},
            {"modelCount", models ? Json(modelCount(models->size())) : Json(nullptr)},
            {"note", preset && !preset->note.empty() ? preset->note : "Custom AI service configuration."},
            {"keyLabel", p.providerType == "copilot" ? "Token / API key" : "API key"},
            {"key", secretJson(p.apiKeySet,
                               p.providerType == "custom" ? "Optional for local providers" : "Paste provider API key",
                               status, p.apiKey)},
            {"models", modelsJson(models)},
            {"loadingModels", state.loadingModels.contains(p.listKey())},
            {"loadLabel", loadLabel(state, draft, &p)},
            {"modelError", error != state.modelErrors.end() ? Json(error->second) : Json(nullptr)},
            {"modelHelp", help},
            {"canRemove", draft.providers().size() > 1},
            {"removeLabel", "Remove " + p.name}};
}

// A fallback tier's provider: the one its setting names, if it still exists.
const Provider* tierProvider(const SettingsDraft& draft, Task task, int tier) {
    // Null when the tier is off, or when its setting names a configKey that no longer exists.
    return draft.tierOn(task, tier) ? draft.provider(draft.setting(fallbackProviderSetting(task, tier))) : nullptr;
}

// The typed tier model, else the tier provider's model, else the literal "default".
std::string tierModel(const SettingsDraft& draft, Task task, int tier) {
    const auto chosen = draft.setting(fallbackModelSetting(task, tier));
    if (!chosen.empty()) return chosen;
    const Provider* p = tierProvider(draft, task, tier);
    return p && !p->model.empty() ? p->model : "default";
}

// Step labels are one ahead of the tier: tier 1 is "2." and, when off, is tagged "No Fallback 2".
// A tier whose provider is gone shows the raw setting text as its name.
Json pipelineStep(const SettingsDraft& draft, Task task, int tier, const Provider* taskProvider) {
    const std::string step = std::to_string(tier + 1) + ".";
    if (!draft.tierOn(task, tier))
        return {{"step", step}, {"name", nullptr}, {"model", nullptr},
                {"tag", "No Fallback " + std::to_string(tier + 1)}, {"off", true}};
    const Provider* p = tierProvider(draft, task, tier);
    const bool same = p && taskProvider && p->configKey == taskProvider->configKey;
    return {{"step", step},
            {"name", p ? p->name : draft.setting(fallbackProviderSetting(task, tier))},
            {"model", tierModel(draft, task, tier)},
            {"tag", same ? Json("Same Key") : Json(nullptr)},
            {"off", false}};
}

Json tierJson(const SettingsDraft& draft, const ScreenState& state, Task task, int tier, const Provider* taskProvider) {
    const bool on = draft.tierOn(task, tier);
    const Provider* p = tierProvider(draft, task, tier);
    // The empty value comes first, so choosing it turns the tier off through
    // chooseFallbackProvider.
    Json options = Json::array({{{"value", ""}, {"label", "None (Disabled)"}}});
    for (const auto& candidate : draft.providers()) {
        const bool same = taskProvider && candidate.configKey == taskProvider->configKey;
        options.push_back({{"value", candidate.configKey},
                           {"label", same ? candidate.name + " (Same provider as Model 1)" : candidate.name}});
    }
    Json tag = nullptr;
    if (p) tag = (taskProvider && p->configKey == taskProvider->configKey ? "Reuses " : "Uses ") + p->name + " API key";
    // Tier 2 is disabled while tier 1 is off, even if tier 2 has a setting.
    const bool disabled = tier == 2 && !draft.tierOn(task, 1);
    return {{"title", tier == 1 ? "Fallback Model 2 (First Backup)" : "Fallback Model 3 (Final Backup)"},
            {"providerSetting", fallbackProviderSetting(task, tier)},
            {"modelSetting", fallbackModelSetting(task, tier)},
            {"choice", on ? draft.setting(fallbackProviderSetting(task, tier)) : std::string()},
            {"options", std::move(options)},
            {"model", draft.setting(fallbackModelSetting(task, tier))},
            {"modelPlaceholder", p && !p->model.empty() ? p->model : "Provider's default model"},
            {"on", on},
            {"disabled", disabled},
            {"tag", std::move(tag)},
            {"providerKey", p ? Json(p->configKey) : Json(nullptr)},
            {"models", modelsJson(p ? draft.models(*p) : nullptr)},
            {"loadingModels", p && state.loadingModels.contains(p->listKey())}};
}

Json fallbackJson(const SettingsDraft& draft, const ScreenState& state, Task task, const Provider* taskProvider) {
    // Counts tiers that are on: both on gives "2 Fallbacks Active", one gives "1 Fallback Active",
    // none leaves badge null and header "No Fallbacks".
    const int count = (draft.tierOn(task, 1) ? 1 : 0) + (draft.tierOn(task, 2) ? 1 : 0);
    Json badge = nullptr;
    if (count > 0) badge = std::to_string(count) + " Fallback" + (count > 1 ? "s" : "") + " Active";
    const auto effective = draft.effectiveModel(task);
    Json pipeline = Json::array();
    pipeline.push_back({{"step", "1."},
                        {"name", taskProvider ? taskProvider->name : "Default"},
                        {"model", effective.empty() ? "default" : effective},
                        {"tag", nullptr},
                        {"off", false}});
    pipeline.push_back(pipelineStep(draft, task, 1, taskProvider));
    // The tier 2 step is listed only while tier 1 is on, so the pipeline has two or three steps.
    if (draft.tierOn(task, 1)) pipeline.push_back(pipelineStep(draft, task, 2, taskProvider));
    return {{"count", count},
            {"badge", badge},
            {"header", badge.is_null() ? Json("No Fallbacks") : badge},
            {"pipeline", std::move(pipeline)},
            {"tiers", Json::array({tierJson(draft, state, task, 1, taskProvider),
                                   tierJson(draft, state, task, 2, taskProvider)})}};
}

// "choice" is emptied when the setting names no existing provider, so the select shows the
// follow-active option while taskProvider falls back.
Json taskJson(const SettingsDraft& draft, const ScreenState& state, Task task) {
    const TaskTexts t = textsOf(task);
    const Provider* p = draft.taskProvider(task);
    const auto* models = p ? draft.models(*p) : nullptr;
    const std::string name = p ? p->name : "the selected provider";
    Json options = Json::array({{{"value", ""}, {"label", "Follow the active scanning provider"}}});
    for (const auto& candidate : draft.providers())
        options.push_back({{"value", candidate.configKey},
                           {"label", candidate.active ? candidate.name + t.activeSuffix : candidate.name}});
    const auto chosen = draft.setting(providerSetting(task));
    const auto readiness = taskReadiness(draft, task);
    return {{"task", taskName(task)},
            {"title", t.title},
            {"providerLabel", t.providerLabel},
            {"modelLabel", t.modelLabel},
            {"providerSetting", providerSetting(task)},
            {"modelSetting", modelSetting(task)},
            {"choice", draft.provider(chosen) ? chosen : std::string()},
            {"options", std::move(options)},
            {"providerKey", p ? Json(p->configKey) : Json(nullptr)},
            {"model", draft.setting(modelSetting(task))},
            {"modelPlaceholder", p && !p->model.empty() ? p->model : t.blankModel},
            {"models", modelsJson(models)},
            {"loadingModels", p && state.loadingModels.contains(p->listKey())},
            {"loadLabel", loadLabel(state, draft, p)},
            {"help", models ? std::to_string(models->size()) + " models loaded from " + name + "." + t.loadedHelp
                            : "Load models from " + name + ", or leave blank" + t.emptyHelp},
            {"effectiveModel", draft.effectiveModel(task)},
            {"readiness", {{"text", readiness.text},
                           {"ready", readiness.ready},
                           {"note", readiness.note ? Json(*readiness.note) : Json(nullptr)}}},
            {"fallback", fallbackJson(draft, state, task, p)}};
}

} // namespace

// Only "email" and "system" are kept; anything else, including no parameter, gives "ai".
std::string tabOf(const std::optional<std::string>& parameter) {
    if (parameter && (*parameter == "email" || *parameter == "system")) return *parameter;
    return "ai";
}

// "env" ignores the preview; an unknown source reads "Not set".
std::string secretStatusLine(const SecretStatus& status) {
    const auto withPreview = [&](std::string line) {
        return status.preview.empty() ? line : line + " · " + status.preview;
    };
    if (status.source == "encrypted") return withPreview("Stored, encrypted");
    if (status.source == "legacy") return withPreview("Stored in plaintext — save it again to encrypt it");
    if (status.source == "env") return "Set from the server environment";
    return "Not set";
}

bool wellFormedAddress(const std::string& address) {
    // local@domain.suffix, each part one or more characters that are neither
    // white space nor "@".
    static const std::regex shape(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    return std::regex_match(address, shape);
}

std::vector<SupportChip> supportChips(const std::string& addresses) {
    std::vector<SupportChip> chips;
    std::size_t start = 0;
    while (start <= addresses.size()) {
        const auto comma = addresses.find(',', start);
        const auto entry = trim(addresses.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!entry.empty()) chips.push_back({entry, wellFormedAddress(entry)});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return chips;
}

// A stored key, a typed key, or a type that needs none all count as ready.
bool keyReady(const Provider& p) { return p.apiKeySet || !p.apiKey.empty() || needsNoKey(p.providerType); }

// Checks in order: the server's verified check, then a missing provider, then the local
// completeness rules. The verified check is used only while its name and model still equal the
// current provider's name and effective model.
Readiness taskReadiness(const SettingsDraft& draft, Task task) {
    const TaskTexts t = textsOf(task);
    const Provider* p = draft.taskProvider(task);
    const auto model = draft.effectiveModel(task);
    // The server's check holds only while the task still names what it checked.
    if (const auto verified = draft.verified(task);
        verified && verified->ready && p && verified->name == p->name && verified->model == model)
        return {t.readyPrefix + verified->name + " · " + verified->model, true, std::nullopt};
    if (!p) return {t.noProvider, false, std::nullopt};
    const bool hasBase = !p->baseUrl.empty() || needsNoBaseUrl(p->providerType);
    // Locally complete selections count as ready but carry a note that the server has not yet
    // checked them.
    if (keyReady(*p) && hasBase && !model.empty())
        return {t.readyPrefix + p->name + " · " + model, true, "Save changes to verify this selection with the server."};
    // The first missing piece is reported: with neither key nor model, the text asks for "an API
    // key".
    const char* missing = !keyReady(*p) ? "an API key" : !hasBase ? "a base URL" : "a model";
    return {p->name + " needs " + missing + t.needsSuffix, false, std::nullopt};
}

// Provider count drives the chip: 1 gives "1 provider connected", 0 or 2 give the plural.
Json adminSettingsView(const SettingsDraft& draft, const ScreenState& state) {
    const auto count = draft.providers().size();
    const Provider* active = draft.activeProvider();
    Json providers = Json::array();
    for (const auto& p : draft.providers()) providers.push_back(providerCard(draft, state, p));
    Json tasks = Json::array();
    for (const auto task : kTasks) tasks.push_back(taskJson(draft, state, task));
    Json presets = Json::array();
    for (const auto& preset : draft.presets()) presets.push_back({{"value", preset.type}, {"label", preset.name}});
    Json chips = Json::array();
    for (const auto& chip : supportChips(draft.setting("support_emails")))
        chips.push_back({{"text", chip.text}, {"valid", chip.valid},
                         {"label", chip.valid ? chip.text : chip.text + " (invalid)"}});
    Json plain = Json::object();
    for (const auto& [name, value] : draft.plain()) plain[name] = value;
    // An empty encryption setting is shown as "tls".
    const auto encryption = draft.setting("smtp_encryption");
    const auto smtpPassword = draft.secret(kSmtpPassword);
    const auto r2Secret = draft.secret(kR2SecretKey);
    // The send button is enabled only when the recipient is not blank and no send is running.
    Json testEmail = actionJson(state.sendingEmail ? " Sending…" : " Send", state.sendingEmail,
                                !blank(state.testEmailTo), state.emailResult);
    testEmail["to"] = state.testEmailTo;
    return {
        {"tab", state.tab},
        {"loading", state.loading},
        {"loaded", state.loaded},
        {"saving", state.saving},
        {"saveLabel", state.saving ? "Saving…" : "Save Settings"},
        {"status", resultJson(state.status)},
        {"settings", std::move(plain)},
        {"smtpEncryption", encryption.empty() ? "tls" : encryption},
        {"maintenance", draft.setting("maintenance_mode") == "1"},
        {"secrets",
         {{kSmtpPassword, secretJson(smtpPassword.set, "SMTP password", secretStatusLine(smtpPassword),
                                     draft.typedSecret(kSmtpPassword))},
          {kR2SecretKey, secretJson(r2Secret.set, "Paste R2 Secret Access Key", secretStatusLine(r2Secret),
                                    draft.typedSecret(kR2SecretKey))}}},
        {"chips",
         {{"providers", std::to_string(count) + (count == 1 ? " provider" : " providers") + " connected"},
          {"scanning", active ? "Scanning: " + active->name : std::string("No active scanning provider")}}},
        {"presets", std::move(presets)},
        {"addPreset", "openai"},
        {"wireApis", Json::array({{{"value", "gemini"}, {"label", "Gemini generateContent"}},
                                  {{"value", "responses"}, {"label", "OpenAI Responses"}},
                                  {{"value", "chat_completions"}, {"label", "OpenAI-compatible Chat Completions"}},
                                  {{"value", "anthropic"}, {"label", "Anthropic Messages"}}})},
        {"providers", std::move(providers)},
        {"tasks", std::move(tasks)},
        {"supportChips", std::move(chips)},
        {"testEmail", std::move(testEmail)},
        {"supportAlert", actionJson(state.sendingAlert ? " Sending Test Alert…" : " Send Test Support Alert",
                                    state.sendingAlert, !blank(draft.setting("support_emails")), state.alertResult)},
        {"r2Test", actionJson(state.testingR2 ? "Testing connection…" : "Test R2 Connection", state.testingR2, true,
                              state.r2Result)},
    };
}

} // namespace quavel::admin::settings
