/*
 * Keeps the editable copy of the server's settings, secrets, AI providers and presets for the
 * settings screen, as strings and small structs. load replaces everything from the two GET answers
 * except the model lists. Those are kept per provider list key and survive a reload. Edits change
 * the maps and the provider vector in place. settingsBody and providersBody turn them back into
 * the two PUT bodies. clearTypedSecrets then drops what was typed. Providers are looked up by
 * configKey, and an empty or unknown key matches nothing, so edits aimed at it are ignored.
 */
#include "admin/settings/settings_draft.hpp"

#include <algorithm>

namespace quavel::admin::settings {

namespace {

// The fields of GET "/settings" that are no plain setting.
const std::set<std::string, std::less<>> kNotPlain = {"secrets", "chatProvider", "receiptProvider",
                                                      "statementProvider"};

// Missing or null gives ""; a string is returned as is; any other value becomes its JSON text, so
// 5 gives "5" and true gives "true".
std::string text(const Json& object, const char* field) {
    const auto it = object.find(field);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// Only a real JSON boolean true counts; "true" as a string, or 1, gives false.
bool flag(const Json& object, const char* field) {
    const auto it = object.find(field);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Most significant digit first: 1000 = 27·36 + 28 gives "rs". Zero or negative input gives "0".
std::string base36(std::int64_t value) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value <= 0) return "0";
    std::string out;
    for (; value > 0; value /= 36) out.insert(out.begin(), kDigits[value % 36]);
    return out;
}

// The GET "/settings" field that holds the server's check of this task's selection.
const char* verifiedField(Task task) {
    switch (task) {
    case Task::Chat: return "chatProvider";
    case Task::Receipt: return "receiptProvider";
    case Task::Statement: return "statementProvider";
    }
    return "";
}

} // namespace

std::string_view taskName(Task task) {
    switch (task) {
    case Task::Chat: return "chat";
    case Task::Receipt: return "receipt";
    case Task::Statement: return "statement";
    }
    return "";
}

// Exact, case-sensitive match against taskName over kTasks.
std::optional<Task> taskNamed(std::string_view name) {
    for (const auto task : kTasks)
        if (taskName(task) == name) return task;
    return std::nullopt;
}

// Setting names are built from the task name: Receipt gives "ai_receipt_provider", and
// fallbackModelSetting(Statement, 2) gives "ai_statement_fallback2_model".
std::string providerSetting(Task task) { return "ai_" + std::string(taskName(task)) + "_provider"; }
std::string modelSetting(Task task) { return "ai_" + std::string(taskName(task)) + "_model"; }
std::string fallbackProviderSetting(Task task, int tier) {
    return "ai_" + std::string(taskName(task)) + "_fallback" + std::to_string(tier) + "_provider";
}
std::string fallbackModelSetting(Task task, int tier) {
    return "ai_" + std::string(taskName(task)) + "_fallback" + std::to_string(tier) + "_model";
}

// "custom" needs no key but still needs a base URL; "offline" needs neither.
bool needsNoKey(std::string_view providerType) { return providerType == "custom" || providerType == "offline"; }
bool needsNoBaseUrl(std::string_view providerType) { return providerType == "offline"; }

// Clears all loaded state except models_, so model lists fetched earlier stay. A non-object
// settings answer leaves settings, secrets and checks empty, and a non-object providers answer
// leaves presets and providers empty.
void SettingsDraft::load(const Json& settings, const Json& providersAnswer) {
    plain_.clear();
    secrets_.clear();
    typedSecrets_.clear();
    verified_.clear();
    if (settings.is_object()) {
        // Every field outside kNotPlain becomes a string setting: null gives "", 1 gives "1",
        // false gives "false".
        for (const auto& [name, value] : settings.items())
            if (!kNotPlain.contains(name)) plain_[name] = value.is_string() ? value.get<std::string>()
                                                          : value.is_null()  ? std::string()
                                                                             : value.dump();
        if (const auto it = settings.find("secrets"); it != settings.end() && it->is_object())
            for (const auto& [name, status] : it->items()) {
                // Entries whose status is not an object are skipped; a missing or empty source is
                // stored as "none".
                if (!status.is_object()) continue;
                const auto source = text(status, "source");
                secrets_[name] = {flag(status, "set"), text(status, "preview"), source.empty() ? "none" : source};
            }
        // Only tasks whose verified field is an object get an entry; for the others verified()
        // returns nullopt.
        for (const auto task : kTasks)
            if (const auto it = settings.find(verifiedField(task)); it != settings.end() && it->is_object())
                verified_[task] = {text(*it, "name"), text(*it, "model"), flag(*it, "ready")};
    }
    presets_.clear();
    providers_.clear();
    if (!providersAnswer.is_object()) return;
    if (const auto it = providersAnswer.find("presets"); it != providersAnswer.end() && it->is_array())
        for (const auto& p : *it)
            presets_.push_back({text(p, "type"), text(p, "name"), text(p, "baseUrl"), text(p, "model"),
                                text(p, "wireApi"), text(p, "note")});
    if (const auto it = providersAnswer.find("providers"); it != providersAnswer.end() && it->is_array())
        for (const auto& p : *it) {
            Provider provider;
            provider.id = text(p, "id");
            provider.configKey = text(p, "configKey");
            provider.providerType = text(p, "providerType");
            provider.name = text(p, "name");
            provider.baseUrl = text(p, "baseUrl");
            provider.model = text(p, "model");
            provider.wireApi = text(p, "wireApi");
            provider.active = flag(p, "active");
            // Without an integer "order", a provider takes its 1-based position, so a third entry
            // with no order gets 3.
            provider.order = static_cast<int>(providers_.size()) + 1;
            if (const auto o = p.find("order"); o != p.end() && o->is_number_integer()) provider.order = o->get<int>();
            provider.apiKeySet = flag(p, "apiKeySet");
            provider.apiKeyPreview = text(p, "apiKeyPreview");
            providers_.push_back(std::move(provider));
        }
}

std::string SettingsDraft::setting(const std::string& name) const {
    const auto it = plain_.find(name);
    return it == plain_.end() ? std::string() : it->second;
}

void SettingsDraft::setSetting(const std::string& name, std::string value) { plain_[name] = std::move(value); }

SecretStatus SettingsDraft::secret(const std::string& name) const {
    const auto it = secrets_.find(name);
    return it == secrets_.end() ? SecretStatus{} : it->second;
}

std::string SettingsDraft::typedSecret(const std::string& name) const {
    const auto it = typedSecrets_.find(name);
    return it == typedSecrets_.end() ? std::string() : it->second;
}

void SettingsDraft::typeSecret(const std::string& name, std::string value) { typedSecrets_[name] = std::move(value); }

std::optional<VerifiedSelection> SettingsDraft::verified(Task task) const {
    const auto it = verified_.find(task);
    if (it == verified_.end()) return std::nullopt;
    return it->second;
}

const Preset* SettingsDraft::preset(std::string_view type) const {
    const auto it = std::find_if(presets_.begin(), presets_.end(), [&](const Preset& p) { return p.type == type; });
    return it == presets_.end() ? nullptr : &*it;
}

const Provider* SettingsDraft::provider(std::string_view configKey) const {
    if (configKey.empty()) return nullptr;
    const auto it = std::find_if(providers_.begin(), providers_.end(),
                                 [&](const Provider& p) { return p.configKey == configKey; });
    return it == providers_.end() ? nullptr : &*it;
}

// Mutable lookup through provider(), so an empty configKey also yields null here.
Provider* SettingsDraft::find(std::string_view configKey) { return const_cast<Provider*>(provider(configKey)); }

const Provider* SettingsDraft::activeProvider() const {
    const auto it = std::find_if(providers_.begin(), providers_.end(), [](const Provider& p) { return p.active; });
    return it == providers_.end() ? nullptr : &*it;
}

// An unknown preset type adds nothing. The first provider added to an empty list becomes the
// active one, and each new order is the last entry's order plus one.
void SettingsDraft::addProvider(std::string_view presetType, std::int64_t nowMs) {
    const Preset* from = preset(presetType);
    if (!from) return;
    // Two providers added within one millisecond still get keys of their own.
    std::string key;
    // If the key is taken, the millisecond count is bumped: preset "openai" at 1000 ms tries
    // "openai-rs", then "openai-rt" at 1001.
    for (auto ms = nowMs; key.empty() || provider(key); ++ms) key = from->type + "-" + base36(ms);
    Provider p;
    p.configKey = key;
    p.providerType = from->type;
    p.name = from->name;
    p.baseUrl = from->baseUrl;
    p.model = from->model;
    p.wireApi = from->wireApi;
    p.active = providers_.empty();
    p.order = providers_.empty() ? 1 : providers_.back().order + 1;
    providers_.push_back(std::move(p));
}

// Unknown configKeys and unknown field names are ignored.
void SettingsDraft::editProvider(std::string_view configKey, std::string_view field, std::string value) {
    Provider* p = find(configKey);
    if (!p) return;
    if (field == "providerType") {
        // A type that matches a preset first takes that preset's name, base URL, model and wire
        // API. A type with no preset changes only providerType.
        if (const Preset* from = preset(value)) {
            p->name = from->name;
            p->baseUrl = from->baseUrl;
            p->model = from->model;
            p->wireApi = from->wireApi;
        }
        p->providerType = std::move(value);
    } else if (field == "name") {
        p->name = std::move(value);
    } else if (field == "baseUrl") {
        p->baseUrl = std::move(value);
    } else if (field == "wireApi") {
        p->wireApi = std::move(value);
    } else if (field == "model") {
        p->model = std::move(value);
    } else if (field == "apiKey") {
        p->apiKey = std::move(value);
    }
}

// With a known key exactly that provider becomes active and all others inactive; an unknown key
// changes nothing.
void SettingsDraft::useForScanning(std::string_view configKey) {
    if (!provider(configKey)) return;
    for (auto& p : providers_) p.active = p.configKey == configKey;
}

// Fails when one or no provider remains, or when the key is unknown. If the removed provider was
// active, the first remaining one takes over, and orders are renumbered from 1, so orders 1, 3, 4
// with the first removed become 1, 2.
bool SettingsDraft::removeProvider(std::string_view configKey) {
    if (providers_.size() <= 1) return false;
    const auto it = std::find_if(providers_.begin(), providers_.end(),
                                 [&](const Provider& p) { return p.configKey == configKey; });
    if (it == providers_.end()) return false;
    const bool wasActive = it->active;
    providers_.erase(it);
    if (wasActive) providers_.front().active = true;
    int order = 1;
    for (auto& p : providers_) p.order = order++;
    return true;
}

// An empty or stale provider setting finds nothing and falls through to the active provider, then
// to the first.
const Provider* SettingsDraft::taskProvider(Task task) const {
    if (const Provider* chosen = provider(setting(providerSetting(task)))) return chosen;
    if (const Provider* active = activeProvider()) return active;
    return providers_.empty() ? nullptr : &providers_.front();
}

// The model is emptied, so effectiveModel falls back to the new provider's own model.
void SettingsDraft::chooseTaskProvider(Task task, std::string configKey) {
    setSetting(providerSetting(task), std::move(configKey));
    setSetting(modelSetting(task), "");
}

// Only turning the tier off empties its model; switching to another provider keeps the typed
// model.
void SettingsDraft::chooseFallbackProvider(Task task, int tier, std::string configKey) {
    if (configKey.empty()) setSetting(fallbackModelSetting(task, tier), "");
    setSetting(fallbackProviderSetting(task, tier), std::move(configKey));
}

// Both "" and "none" count as off.
bool SettingsDraft::tierOn(Task task, int tier) const {
    const auto value = setting(fallbackProviderSetting(task, tier));
    return !value.empty() && value != "none";
}

std::string SettingsDraft::effectiveModel(Task task) const {
    const auto chosen = setting(modelSetting(task));
    if (!chosen.empty()) return chosen;
    const Provider* p = taskProvider(task);
    return p ? p->model : std::string();
}

const std::vector<ModelEntry>* SettingsDraft::models(const Provider& p) const {
    const auto it = models_.find(p.listKey());
    return it == models_.end() ? nullptr : &it->second;
}

void SettingsDraft::setModels(const std::string& listKey, std::vector<ModelEntry> models) {
    models_[listKey] = std::move(models);
}

// Every plain setting plus each non-empty typed secret; a secret typed empty is left out, so the
// stored value stays. A typed secret overwrites a plain setting of the same name.
Json SettingsDraft::settingsBody() const {
    Json body = Json::object();
    for (const auto& [name, value] : plain_) body[name] = value;
    for (const auto& [name, value] : typedSecrets_)
        if (!value.empty()) body[name] = value;
    return body;
}

// "id" is sent only once the server has given one, and "apiKey" only when a key was typed, so an
// untyped key is not sent.
Json SettingsDraft::providersBody() const {
    Json list = Json::array();
    for (const auto& p : providers_) {
        Json entry = {{"configKey", p.configKey}, {"providerType", p.providerType}, {"name", p.name},
                      {"baseUrl", p.baseUrl},     {"model", p.model},               {"wireApi", p.wireApi},
                      {"active", p.active},       {"order", p.order}};
        if (!p.id.empty()) entry["id"] = p.id;
        if (!p.apiKey.empty()) entry["apiKey"] = p.apiKey;
        list.push_back(std::move(entry));
    }
    return {{"providers", std::move(list)}};
}

// Typed provider keys are cleared too, so the next save does not send them again.
void SettingsDraft::clearTypedSecrets() {
    typedSecrets_.clear();
    for (auto& p : providers_) p.apiKey.clear();
}

} // namespace quavel::admin::settings
