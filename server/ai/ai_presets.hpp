#pragma once
// The services the console offers when adding a provider: each copies its
// name, base address, model and request format into the new provider.
#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

namespace quavel::server {

// The request formats the forwarder speaks.
inline constexpr const char* kWireApis[] = {"gemini", "responses", "chat_completions", "anthropic"};
bool isWireApi(std::string_view wireApi);

struct AiPreset {
    const char* type;
    const char* name;
    const char* baseUrl;
    const char* model;
    const char* wireApi;
    const char* note;
};

std::span<const AiPreset> aiPresets();
// {type, name, baseUrl, model, wireApi, note} for each preset.
nlohmann::json aiPresetsJson();

// Types that work without a key: a local service, the built-in reader.
bool providerNeedsKey(std::string_view providerType);

} // namespace quavel::server
