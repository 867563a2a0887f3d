/*
 * Resolves, for each AI task, an ordered list of provider tiers from the stored providers and the
 * "ai_<task>_" server settings. routeFor turns every tier into a call target with its opened key,
 * while selectionFor checks only the first tier for the console. Tiers point into the provider
 * list they were built from, so that list must stay alive while they are used.
 */
#include "ai/stored_ai_settings.hpp"

#include "ai/ai_presets.hpp"

#include <algorithm>

namespace quavel::server {

namespace {
// An empty key matches nothing, so an unset setting never picks a provider; otherwise the first
// provider with that config key wins.
const StoredAiProvider* byConfigKey(const std::vector<StoredAiProvider>& providers, const std::string& configKey) {
    if (configKey.empty()) return nullptr;
    const auto found = std::find_if(providers.begin(), providers.end(),
                                    [&](const StoredAiProvider& p) { return p.provider.configKey == configKey; });
    return found == providers.end() ? nullptr : &*found;
}

std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

bool isWellFormedAddress(std::string_view address) {
    if (address.find_first_of(" \t\r\n\f\v") != std::string_view::npos) return false;
    const auto at = address.find('@');
    if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view domain = address.substr(at + 1);
    // Some dot with a non-empty domain before it and a non-empty suffix after it.
    const auto dot = domain.find('.', 1);
    return dot != std::string_view::npos && dot + 1 < domain.size();
}

struct Tier {
    const StoredAiProvider* stored;
    std::string model;
};

std::vector<Tier> tiersOf(const ServerSettings& settings, const std::vector<StoredAiProvider>& providers, AiTask task) {
    if (providers.empty()) return {};
    const std::string prefix = std::string("ai_") + aiTaskName(task) + "_";
    // A task's model setting, trimmed, overrides the provider's own model; a blank or missing
    // setting falls back to the provider's model.
    const auto modelOr = [&](const std::string& setting, const StoredAiProvider& stored) {
        const std::string model = trimmedText(settings.value(prefix + setting));
        return model.empty() ? stored.provider.model : model;
    };

    // Tier 1: the task's own provider, else the active one, else the first.
    const StoredAiProvider* first = byConfigKey(providers, settings.value(prefix + "provider"));
    if (!first) {
        const auto active = std::find_if(providers.begin(), providers.end(),
                                         [](const StoredAiProvider& p) { return p.provider.active; });
        first = active != providers.end() ? &*active : &providers.front();
    }
    std::vector<Tier> tiers{{first, modelOr("model", *first)}};
    // A fallback tier is on when it names a stored provider ("none" and ""
    // name none); the third only follows a second.
    for (const char* fallback : {"fallback1", "fallback2"}) {
        const StoredAiProvider* stored = byConfigKey(providers, settings.value(prefix + fallback + "_provider"));
        // With fallback1 unset, a set fallback2 is ignored; a fallback may name the same provider
        // as an earlier tier.
        if (!stored) break;
        tiers.push_back({stored, modelOr(std::string(fallback) + "_model", *stored)});
    }
    return tiers;
}
} // namespace

std::vector<std::string> wellFormedAddresses(std::string_view list) {
    std::vector<std::string> addresses;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = std::min(list.find(',', start), list.size());
        const std::string entry = trimmedText(list.substr(start, comma - start));
        if (isWellFormedAddress(entry) && std::find(addresses.begin(), addresses.end(), entry) == addresses.end())
            addresses.push_back(entry);
        start = comma + 1;
    }
    return addresses;
}

std::vector<AiTarget> StoredAiSettings::routeFor(AiTask task) const {
    const auto providers = providers_.list();
    std::vector<AiTarget> targets;
    for (const auto& tier : tiersOf(settings_, providers, task)) {
        auto key = providers_.openKey(*tier.stored);
        // A key that fails to open still yields a target, with an empty key and a logged warning,
        // so every tier stays in the route.
        if (!key)
            logger_.warning("[ai] the stored key of a provider cannot be opened with this server key; type it again "
                            "in the console:",
                            tier.stored->provider.name);
        targets.push_back({tier.stored->provider, tier.model, key.value_or("")});
    }
    return targets;
}

std::vector<std::string> StoredAiSettings::supportEmails() const {
    return wellFormedAddresses(settings_.value("support_emails"));
}

TaskSelection selectionFor(const ServerSettings& settings, const AiProviderStore& store, AiTask task) {
    const auto providers = store.list();
    const auto found = tiersOf(settings, providers, task);
    // With no stored provider the selection is empty and not ready.
    if (found.empty()) return {};
    const StoredAiProvider& stored = *found.front().stored;
    const AiProvider& provider = stored.provider;
    const bool offline = provider.providerType == kOfflineProviderType;
    const auto key = store.openKey(stored);
    // The key is opened even for a type that needs none, but it only counts when providerNeedsKey
    // says so, and an empty opened key counts as missing.
    const bool keyReady = !providerNeedsKey(provider.providerType) || (key && !key->empty());
    // The built-in reader reads documents; it cannot hold a conversation.
    const bool servesTask = !(offline && task == AiTask::Chat);
    return {provider.name, found.front().model,
            servesTask && (offline || !provider.baseUrl.empty()) && !found.front().model.empty() && keyReady};
}

} // namespace quavel::server
