#pragma once
// The AI providers an operator set up, in their order, with their keys sealed
// at rest. The console saves the whole list at once.
#include "ai/ai_settings.hpp"
#include "core/sealed_values.hpp"
#include "db/database.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server {

struct StoredAiProvider {
    AiProvider provider;
    // The sealed key, a key an older data folder kept in clear, or "".
    std::string storedKey;
    std::string keyPreview;
    bool keySet() const { return !storedKey.empty(); }
};

// One provider as the console sends it: `provider.id` empty for a new one,
// `apiKey` empty to keep the stored key.
struct AiProviderDraft {
    AiProvider provider;
    std::string apiKey;
};

// A list that cannot be saved; the text is for the operator.
class AiProviderError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr std::size_t kMaxAiProviders = 50;

class AiProviderStore {
public:
    AiProviderStore(Database& db, const SealedValues& sealed) : db_(db), sealed_(sealed) {}

    // In their order.
    std::vector<StoredAiProvider> list() const;
    // The provider's key in clear: "" when none is stored, nullopt when the
    // stored one cannot be opened with this server key.
    std::optional<std::string> openKey(const StoredAiProvider& stored) const;
    // The opened key of the stored provider with this id, else of the one
    // with this configKey; nullopt when there is no such provider or key.
    std::optional<std::string> storedKey(std::string_view id, std::string_view configKey) const;

    // Replaces the stored list in one transaction. A provider that exists (by
    // id, else by configKey) keeps its key unless a new one is typed. Exactly
    // one provider ends up active (the first marked, else the first), and the
    // order is renumbered from 1. AiProviderError when a provider is not fit.
    void replaceAll(std::vector<AiProviderDraft> drafts);

    // Stored keys this server key cannot open (a changed key).
    int unopenableKeys() const;

private:
    Database& db_;
    const SealedValues& sealed_;
};

} // namespace quavel::server
