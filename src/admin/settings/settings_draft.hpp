#pragma once
// What the console's settings screen edits, held while the screen is open:
// the server's plain settings as loaded and edited, the secrets' statuses and
// the values typed for them, the verified task selections, the AI providers
// and presets, and the model lists loaded per provider. Edits here are plain
// rules without calls: adding a provider from a preset, editing one, making
// one the active, removing one, and choosing a task's or a fallback tier's
// provider. The screen (admin_settings.hpp) does the server calls.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::admin::settings {

using Json = nlohmann::json;

inline constexpr const char* kSmtpPassword = "smtp_password";
inline constexpr const char* kR2SecretKey = "r2_secret_access_key";

struct SecretStatus {
    bool set = false;
    std::string preview;
    std::string source = "none"; // "encrypted", "legacy", "env" or "none"
};

// The server's check of a task's first tier.
struct VerifiedSelection {
    std::string name;
    std::string model;
    bool ready = false;
};

struct Preset {
    std::string type;
    std::string name;
    std::string baseUrl;
    std::string model;
    std::string wireApi;
    std::string note;
};

struct Provider {
    std::string id; // empty until the server saved it
    std::string configKey;
    std::string providerType;
    std::string name;
    std::string baseUrl;
    std::string model;
    std::string wireApi;
    bool active = false;
    int order = 0;
    bool apiKeySet = false;
    std::string apiKeyPreview;
    std::string apiKey; // typed, sent on save

    // Model lists are kept under the server's id, or the configKey before it has one.
    std::string listKey() const { return id.empty() ? configKey : id; }
};

struct ModelEntry {
    std::string id;
    std::string name;
};

enum class Task { Chat, Receipt, Statement };
inline constexpr Task kTasks[] = {Task::Chat, Task::Receipt, Task::Statement};
std::string_view taskName(Task task); // "chat", "receipt", "statement"
std::optional<Task> taskNamed(std::string_view name);
std::string providerSetting(Task task);                // "ai_chat_provider"
std::string modelSetting(Task task);                   // "ai_chat_model"
std::string fallbackProviderSetting(Task task, int tier); // "ai_chat_fallback1_provider", tier 1 or 2
std::string fallbackModelSetting(Task task, int tier);

// A provider type that needs no key: a self-hosted service or the server's
// built-in reader. The built-in reader needs no base address either.
bool needsNoKey(std::string_view providerType);
bool needsNoBaseUrl(std::string_view providerType);

class SettingsDraft {
public:
    // From the answers of GET "/settings" and GET "/ai-providers".
    void load(const Json& settings, const Json& providersAnswer);

    const std::map<std::string, std::string>& plain() const { return plain_; }
    std::string setting(const std::string& name) const;
    void setSetting(const std::string& name, std::string value);

    const std::map<std::string, SecretStatus>& secrets() const { return secrets_; }
    SecretStatus secret(const std::string& name) const;
    std::string typedSecret(const std::string& name) const;
    void typeSecret(const std::string& name, std::string value);

    std::optional<VerifiedSelection> verified(Task task) const;

    const std::vector<Preset>& presets() const { return presets_; }
    const Preset* preset(std::string_view type) const;

    const std::vector<Provider>& providers() const { return providers_; }
    const Provider* provider(std::string_view configKey) const;
    const Provider* activeProvider() const;
    // The new provider gets `{type}-{nowMs in base 36}` (made unique).
    void addProvider(std::string_view presetType, std::int64_t nowMs);
    // field: providerType, name, baseUrl, wireApi, model or apiKey.
    void editProvider(std::string_view configKey, std::string_view field, std::string value);
    void useForScanning(std::string_view configKey);
    // Refused (false) while only one provider exists.
    bool removeProvider(std::string_view configKey);

    // The task's provider: the chosen one, else the active, else the first.
    const Provider* taskProvider(Task task) const;
    void chooseTaskProvider(Task task, std::string configKey);
    // "" turns the tier off and empties its model.
    void chooseFallbackProvider(Task task, int tier, std::string configKey);
    bool tierOn(Task task, int tier) const;
    std::string effectiveModel(Task task) const;

    const std::vector<ModelEntry>* models(const Provider& p) const;
    void setModels(const std::string& listKey, std::vector<ModelEntry> models);

    // The bodies of PUT "/settings" and PUT "/ai-providers".
    Json settingsBody() const;
    Json providersBody() const;
    // After a successful save: typed keys and passwords are gone.
    void clearTypedSecrets();

private:
    Provider* find(std::string_view configKey);

    std::map<std::string, std::string> plain_;
    std::map<std::string, SecretStatus> secrets_;
    std::map<std::string, std::string> typedSecrets_;
    std::map<Task, VerifiedSelection> verified_;
    std::vector<Preset> presets_;
    std::vector<Provider> providers_;
    std::map<std::string, std::vector<ModelEntry>> models_;
};

} // namespace quavel::admin::settings
