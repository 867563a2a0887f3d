#pragma once
// AiSettings over the stored providers and task settings: which provider and
// model each task uses, with its fallback tiers, and whether the first tier
// is ready to be called.
#include "ai/ai_provider_store.hpp"
#include "ai/ai_settings.hpp"
#include "core/logger.hpp"
#include "settings/server_settings.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

// What the console shows as a task's checked choice.
struct TaskSelection {
    std::string name;
    std::string model;
    // A base address (the built-in reader needs none), a model and a key
    // that opens (custom services and the built-in reader need none).
    bool ready = false;
};

class StoredAiSettings final : public AiSettings {
public:
    StoredAiSettings(const ServerSettings& settings, const AiProviderStore& providers, Logger& logger)
        : settings_(settings), providers_(providers), logger_(logger) {}

    std::vector<AiTarget> routeFor(AiTask task) const override;
    std::vector<std::string> supportEmails() const override;

private:
    const ServerSettings& settings_;
    const AiProviderStore& providers_;
    Logger& logger_;
};

// The first tier of a task, checked: what the console shows as ready.
TaskSelection selectionFor(const ServerSettings& settings, const AiProviderStore& providers, AiTask task);

// The well-formed addresses of a comma-separated list, trimmed, each once:
// local part, "@", domain, ".", suffix, none of them empty, holding white
// space or another "@".
std::vector<std::string> wellFormedAddresses(std::string_view list);

} // namespace quavel::server
