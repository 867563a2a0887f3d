/*
 * Checks and stores the operator's list of AI providers in the ai_providers table, with each key
 * sealed and a short preview beside it. replaceAll takes the whole list from the console and
 * normalises and checks every entry through checkedProvider. It matches each entry to the stored
 * provider it replaces, so a key left untyped is kept, and then rewrites the table in one
 * transaction. list reads the rows back in position order; openKey and storedKey turn a stored key
 * into clear text for a request.
 */
#include "ai/ai_provider_store.hpp"

#include "ai/ai_presets.hpp"
#include "core/secrets.hpp"

#include <algorithm>
#include <set>

namespace quavel::server {

namespace {
constexpr std::size_t kMaxTextLength = 200;
constexpr std::size_t kMaxUrlLength = 2048;

// Strips spaces, tabs and line ends from both ends: "  gpt-4.1 \n" gives "gpt-4.1", and text of
// only whitespace gives "", so a blank field counts as empty.
std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool hasSpace(std::string_view text) { return text.find_first_of(" \t\r\n") != std::string_view::npos; }

bool isHttpAddress(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"})
        if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size() && !hasSpace(url)) return true;
    return false;
}

// The provider's fields as they will be stored; AiProviderError names what is wrong.
AiProvider checkedProvider(const AiProvider& sent, std::size_t position) {
    AiProvider provider = sent;
    provider.providerType = trimmedText(sent.providerType);
    provider.name = trimmedText(sent.name);
    provider.baseUrl = trimmedText(sent.baseUrl);
    provider.model = trimmedText(sent.model);
    provider.wireApi = trimmedText(sent.wireApi);
    provider.configKey = trimmedText(sent.configKey);
    // An empty name throws on the next line, so the position label only appears in that message,
    // e.g. "Provider 3 needs a display name" for the third entry after sorting.
    const std::string label = provider.name.empty() ? "Provider " + std::to_string(position) : provider.name;
    if (provider.name.empty()) throw AiProviderError(label + " needs a display name");
    if (provider.providerType.empty() || provider.providerType.size() > 64 || hasSpace(provider.providerType))
        throw AiProviderError(label + " needs a service type");
    if (provider.name.size() > kMaxTextLength || provider.model.size() > kMaxTextLength)
        throw AiProviderError(label + ": the name and the model may have at most 200 characters");
    if (provider.baseUrl.size() > kMaxUrlLength) throw AiProviderError(label + ": the base URL is too long");
    const bool offline = provider.providerType == kOfflineProviderType;
    // The built-in reader calls nobody: address and format mean nothing to it.
    if (!offline && !isHttpAddress(provider.baseUrl))
        throw AiProviderError(label + ": the base URL must start with http:// or https://");
    // An offline provider may leave the format empty, but a format it does give must still be one
    // of the four.
    if (!(offline && provider.wireApi.empty()) && !isWireApi(provider.wireApi))
        throw AiProviderError(label + ": the API format must be gemini, responses, chat_completions or anthropic");
    // A generated key is the type, a dash and at most ten characters of a random token; with a
    // type of at most 64 characters it stays under the 100 limit checked next.
    if (provider.configKey.empty()) provider.configKey = provider.providerType + "-" + secrets::randomToken().substr(0, 10);
    // "none" is what a switched-off fallback tier holds.
    if (provider.configKey == "none" || provider.configKey.size() > 100 || hasSpace(provider.configKey))
        throw AiProviderError(label + ": the provider key \"" + provider.configKey + "\" cannot be used");
    return provider;
}
} // namespace

std::vector<StoredAiProvider> AiProviderStore::list() const {
    std::vector<StoredAiProvider> providers;
    // Rows with the same position come back in insertion order by rowid; the column order matches
    // the AiProvider fields id, configKey, providerType, name, baseUrl, model, wireApi, active,
    // order.
    auto query = db_.prepare("SELECT id, config_key, provider_type, name, base_url, model, wire_api, active, "
                             "position, api_key, api_key_preview FROM ai_providers ORDER BY position, rowid");
    while (query.step()) {
        StoredAiProvider stored;
        stored.provider = AiProvider{query.text(0), query.text(1), query.text(2),         query.text(3),
                                     query.text(4), query.text(5), query.text(6),         query.integer(7) != 0,
                                     static_cast<int>(query.integer(8))};
        stored.storedKey = query.text(9);
        stored.keyPreview = query.text(10);
        // A key an older data folder kept in clear has no stored preview.
        if (stored.keySet() && !SealedValues::isSealed(stored.storedKey)) stored.keyPreview = secretPreview(stored.storedKey);
        providers.push_back(std::move(stored));
    }
    return providers;
}

std::optional<std::string> AiProviderStore::openKey(const StoredAiProvider& stored) const {
    // A key kept in clear is returned as it is; only a sealed key goes through the server key, and
    // only that case can give nullopt.
    if (!stored.keySet()) return std::string();
    if (!SealedValues::isSealed(stored.storedKey)) return stored.storedKey;
    return sealed_.open(stored.storedKey);
}

std::optional<std::string> AiProviderStore::storedKey(std::string_view id, std::string_view configKey) const {
    // Reads the whole table on each call. The id is tried first, and only when it is non-empty;
    // configKey is the fallback, also only when non-empty. A provider without a key gives nullopt
    // here, so this never returns "".
    const auto providers = list();
    auto found = std::find_if(providers.begin(), providers.end(),
                              [&](const StoredAiProvider& p) { return !id.empty() && p.provider.id == id; });
    if (found == providers.end())
        found = std::find_if(providers.begin(), providers.end(), [&](const StoredAiProvider& p) {
            return !configKey.empty() && p.provider.configKey == configKey;
        });
    if (found == providers.end() || !found->keySet()) return std::nullopt;
    return openKey(*found);
}

void AiProviderStore::replaceAll(std::vector<AiProviderDraft> drafts) {
    if (drafts.size() > kMaxAiProviders)
        throw AiProviderError("At most " + std::to_string(kMaxAiProviders) + " providers can be saved");
    const auto existing = list();
    // Stable sort: drafts sent with the same order value keep the order they were sent in, and the
    // positions given below follow this sorted order.
    std::stable_sort(drafts.begin(), drafts.end(),
                     [](const AiProviderDraft& a, const AiProviderDraft& b) { return a.provider.order < b.provider.order; });

    std::vector<StoredAiProvider> next;
    std::set<std::string> configKeys;
    std::set<std::string> ids;
    bool activeTaken = false;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        StoredAiProvider stored;
        stored.provider = checkedProvider(drafts[i].provider, i + 1);
        AiProvider& provider = stored.provider;
        if (!configKeys.insert(provider.configKey).second)
            throw AiProviderError("Two providers share the key \"" + provider.configKey + "\"");

        // A draft is matched by id, else by configKey, so a draft whose id the server never gave
        // out but whose configKey is known takes over that provider's id and key.
        auto before = std::find_if(existing.begin(), existing.end(), [&](const StoredAiProvider& old) {
            return !provider.id.empty() && old.provider.id == provider.id;
        });
        if (before == existing.end())
            before = std::find_if(existing.begin(), existing.end(), [&](const StoredAiProvider& old) {
                return old.provider.configKey == provider.configKey;
            });
        // Ids are the server's: an id it never gave out starts a new provider.
        provider.id = before != existing.end() ? before->provider.id : secrets::randomId();
        // Two drafts that match the same stored provider, one by id and one by configKey, would
        // share an id; that is refused here.
        if (!ids.insert(provider.id).second) throw AiProviderError(provider.name + " appears twice in the list");

        const std::string typedKey = trimmedText(drafts[i].apiKey);
        // Turning a provider into the offline type drops whatever key it had.
        if (provider.providerType == kOfflineProviderType) {
            // Nothing to keep: the built-in reader has no key.
        } else if (!typedKey.empty()) {
            stored.storedKey = sealed_.seal(typedKey);
            stored.keyPreview = secretPreview(typedKey);
        } else if (before != existing.end() && before->keySet()) {
            stored.keyPreview = before->keyPreview;
            // A key kept in clear by an older data folder is sealed now.
            stored.storedKey = SealedValues::isSealed(before->storedKey) ? before->storedKey
                                                                         : sealed_.seal(before->storedKey);
        }
        provider.order = static_cast<int>(i + 1);
        // Only the first draft marked active stays active: marks [false, true, true] become
        // [false, true, false]; when none is marked, the first provider is made active below.
        provider.active = provider.active && !activeTaken;
        activeTaken = activeTaken || provider.active;
        next.push_back(std::move(stored));
    }
    if (!activeTaken && !next.empty()) next.front().provider.active = true;

    // Every check above has run before the table is touched, so a list that throws AiProviderError
    // leaves the stored providers as they were.
    db_.transaction([&] {
        db_.execute("DELETE FROM ai_providers");
        for (const auto& stored : next) {
            const AiProvider& p = stored.provider;
            auto insert = db_.prepare("INSERT INTO ai_providers (id, config_key, provider_type, name, base_url, model, "
                                      "wire_api, active, position, api_key, api_key_preview) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, p.id).bind(2, p.configKey).bind(3, p.providerType).bind(4, p.name).bind(5, p.baseUrl);
            insert.bind(6, p.model).bind(7, p.wireApi).bind(8, p.active).bind(9, p.order);
            insert.bind(10, stored.storedKey).bind(11, stored.keyPreview).run();
        }
    });
}

int AiProviderStore::unopenableKeys() const {
    int count = 0;
    // Providers with no key, or with a key kept in clear, always open, so only sealed keys that
    // fail to open are counted.
    for (const auto& stored : list())
        if (!openKey(stored)) ++count;
    return count;
}

} // namespace quavel::server
