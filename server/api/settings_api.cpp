// The console's server settings: plain settings and sealed secrets, the AI
// providers with their keys, and each task's checked choice.
#include "ai/ai_presets.hpp"
#include "ai/stored_ai_settings.hpp"
#include "api/api_context.hpp"
#include "http/json_body.hpp"

#include <algorithm>

namespace quavel::server {

namespace {
// Long enough for a list of support addresses or a long host name.
constexpr std::size_t kMaxSettingLength = 4000;
// Upper bound for the text of each secret setting and for a provider's apiKey, checked by
// optionalText and by draftFrom.
constexpr std::size_t kMaxSecretLength = 8192;

// One task's choice in the console's answers: the chosen provider's name, its model and whether it
// is ready.
nlohmann::json selectionJson(const TaskSelection& selection) {
    return {{"name", selection.name}, {"model", selection.model}, {"ready", selection.ready}};
}

// Only callers that pass requireAdmin get an answer. Plain settings are copied under their own
// names, while each secret setting appears only as the status secretStatus reports: set, preview
// and source. The three task choices follow, under the field names listed below.
Response getSettings(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    nlohmann::json answer = nlohmann::json::object();
    for (const auto& [name, value] : context.serverSettings.plainValues()) answer[name] = value;
    nlohmann::json secrets = nlohmann::json::object();
    for (const auto& secret : ServerSettings::secretSettings()) {
        const auto status = context.serverSettings.secretStatus(secret.name);
        secrets[secret.name] = {{"set", status.set}, {"preview", status.preview}, {"source", status.source}};
    }
    answer["secrets"] = std::move(secrets);
    // Each answer field is paired with the task it reports; selectionFor decides the choice from
    // both the stored settings and the stored providers.
    const std::pair<const char*, AiTask> tasks[] = {
        {"chatProvider", AiTask::Chat}, {"receiptProvider", AiTask::Receipt}, {"statementProvider", AiTask::Statement}};
    for (const auto& [field, task] : tasks)
        answer[field] = selectionJson(selectionFor(context.serverSettings, context.aiProviders, task));
    return Response::json(answer);
}

// The few settings whose values have a fixed form.
void checkPlainValue(const std::string& name, const std::string& value) {
    // An empty value passes each of these checks, so a setting can always be cleared; any other
    // value must match exactly, with no trimming or case folding.
    if (name == "smtp_encryption" && !value.empty() && value != "none" && value != "ssl" && value != "tls")
        throw ApiError(400, "smtp_encryption must be none, ssl or tls");
    if (name == "maintenance_mode" && !value.empty() && value != "0" && value != "1")
        throw ApiError(400, "maintenance_mode must be 1 or 0");
    if (name == "smtp_port" && !value.empty()) {
        // The length bound comes before std::stoi, so the digits always fit in an int and stoi
        // cannot throw. With only digits allowed, signs and spaces are refused as well. For
        // example, "8080" passes, while "0", "65536" and "123456" are refused.
        const bool digits = value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(value) < 1 || std::stoi(value) > 65535)
            throw ApiError(400, "smtp_port must be a port number from 1 to 65535");
    }
}

// Only names from ServerSettings::plainNames() are read from the body; other fields are ignored.
// Every plain value is checked before save is called, so one bad value answers 400 and nothing is
// saved. A setting absent from the body is not put in the map.
Response putSettings(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    std::map<std::string, std::string> plain;
    for (const char* name : ServerSettings::plainNames()) {
        if (auto value = body.optionalText(name, kMaxSettingLength)) {
            checkPlainValue(name, *value);
            plain[name] = std::move(*value);
        }
    }
    // A secret left blank keeps the stored one.
    std::map<std::string, std::string> secrets;
    for (const auto& secret : ServerSettings::secretSettings())
        if (auto value = body.optionalText(secret.name, kMaxSecretLength); value && !value->empty())
            secrets[secret.name] = std::move(*value);
    // Both maps go to save in one call, so plain values and secrets are stored together.
    context.serverSettings.save(plain, secrets);
    // Only the count is logged, never a name or value: for example, three plain settings and one
    // new secret give "4".
    context.logger.info("[settings] server settings saved", std::to_string(plain.size() + secrets.size()));
    return Response::json({{"success", true}});
}

// Stands for one stored provider in the console's list. The key itself is left out; the answer
// carries only whether one is set and its stored preview.
nlohmann::json providerJson(const StoredAiProvider& stored) {
    const AiProvider& p = stored.provider;
    return {{"id", p.id},           {"configKey", p.configKey},   {"providerType", p.providerType},
            {"name", p.name},       {"baseUrl", p.baseUrl},       {"model", p.model},
            {"wireApi", p.wireApi}, {"active", p.active},         {"order", p.order},
            {"apiKeySet", stored.keySet()}, {"apiKeyPreview", stored.keyPreview}};
}

// The presets go with the providers so that the console can offer them when a provider is edited.
Response getProviders(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    auto providers = nlohmann::json::array();
    for (const auto& stored : context.aiProviders.list()) providers.push_back(providerJson(stored));
    return Response::json({{"providers", std::move(providers)}, {"presets", aiPresetsJson()}});
}

// `position` counts from 1 and names the entry in every error, such as "Provider 2: name must be a
// text". A missing or null text field becomes an empty string, while any other non-text value is
// refused.
AiProviderDraft draftFrom(const nlohmann::json& sent, std::size_t position) {
    const std::string label = "Provider " + std::to_string(position);
    if (!sent.is_object()) throw ApiError(400, label + " must be an object");
    const auto text = [&](const char* field, std::size_t maxLength) -> std::string {
        const auto found = sent.find(field);
        if (found == sent.end() || found->is_null()) return {};
        if (!found->is_string()) throw ApiError(400, label + ": " + field + " must be a text");
        // The length is measured on a reference to the string before any copy of it is made.
        if (found->get_ref<const std::string&>().size() > maxLength)
            throw ApiError(400, label + ": " + field + " is too long");
        return found->get<std::string>();
    };
    AiProviderDraft draft;
    draft.provider.id = text("id", 100);
    draft.provider.configKey = text("configKey", 200);
    draft.provider.providerType = text("providerType", 200);
    draft.provider.name = text("name", 1000);
    draft.provider.baseUrl = text("baseUrl", 4000);
    draft.provider.model = text("model", 1000);
    draft.provider.wireApi = text("wireApi", 200);
    draft.apiKey = text("apiKey", kMaxSecretLength);
    const auto active = sent.find("active");
    if (active != sent.end() && !active->is_null() && !active->is_boolean())
        throw ApiError(400, label + ": active must be true or false");
    // A missing or null `active` gives false.
    draft.provider.active = active != sent.end() && active->is_boolean() && active->get<bool>();
    // An integer order is clamped before the cast to int, so 5000000000 becomes 1000000 and cannot
    // overflow. Without an order, the provider takes its 1-based position.
    const auto order = sent.find("order");
    if (order != sent.end() && !order->is_null() && !order->is_number_integer())
        throw ApiError(400, label + ": order must be a whole number");
    // Without an order a provider keeps its place in the list.
    draft.provider.order = order != sent.end() && order->is_number_integer()
                               ? static_cast<int>(std::clamp<std::int64_t>(order->get<std::int64_t>(), -1'000'000, 1'000'000))
                               : static_cast<int>(position);
    return draft;
}

// The sent list replaces the stored one as a whole. Every entry is turned into a draft before
// replaceAll runs, so one bad entry answers 400 and nothing is replaced. Errors from replaceAll
// become a 400 that carries their message.
Response putProviders(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const auto& sent = body.requiredArray("providers");
    if (sent.size() > kMaxAiProviders)
        throw ApiError(400, "At most " + std::to_string(kMaxAiProviders) + " providers can be saved");
    std::vector<AiProviderDraft> drafts;
    for (std::size_t i = 0; i < sent.size(); ++i) drafts.push_back(draftFrom(sent[i], i + 1));
    try {
        context.aiProviders.replaceAll(std::move(drafts));
    } catch (const AiProviderError& error) {
        throw ApiError(400, error.what());
    }
    context.logger.info("[settings] AI providers saved", std::to_string(sent.size()));
    return Response::json({{"success", true}});
}
} // namespace

// Registers the settings and provider endpoints; bound<> ties each handler to the shared context.
void addSettingsRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/admin/settings", bound<getSettings>(context));
    router.add("PUT", "/api/admin/settings", bound<putSettings>(context));
    router.add("GET", "/api/admin/ai-providers", bound<getProviders>(context));
    router.add("PUT", "/api/admin/ai-providers", bound<putProviders>(context));
}

} // namespace quavel::server
