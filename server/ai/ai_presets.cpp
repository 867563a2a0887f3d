/*
 * Holds the fixed list of services the console offers when adding a provider, in the order shown,
 * and answers the format and key questions that provider checks ask. aiPresets and aiPresetsJson
 * read the same seven entries, so the console's list and any lookup on the server agree.
 */
#include "ai/ai_presets.hpp"

#include "ai/ai_settings.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace quavel::server {

namespace {
// The offline entry has no base address and no request format; checkedProvider lets the offline
// type leave both empty, so this entry can be saved as it stands.
constexpr std::array<AiPreset, 7> kPresets = {{
    {"openai", "OpenAI", "https://api.openai.com/v1", "gpt-4.1-mini", "responses",
     "OpenAI models through the Responses API; small vision models read receipts quickly and cheaply."},
    {"gemini", "Google Gemini", "https://generativelanguage.googleapis.com/v1beta", "gemini-2.5-flash", "gemini",
     "Google's Gemini models; Flash reads photos and long PDF statements at low cost."},
    {"anthropic", "Anthropic", "https://api.anthropic.com/v1", "claude-haiku-4-5", "anthropic",
     "Anthropic's Claude models through the Messages API; they read images and PDF documents."},
    {"openrouter", "OpenRouter", "https://openrouter.ai/api/v1", "google/gemini-2.5-flash", "chat_completions",
     "One key for models of many services, through an OpenAI-compatible Chat Completions API."},
    {"copilot", "GitHub Models", "https://models.github.ai/inference", "openai/gpt-4.1-mini", "chat_completions",
     "Models served by GitHub, called with a GitHub token through Chat Completions."},
    {"custom", "Local AI service", "http://localhost:11434/v1", "llama3.2-vision", "chat_completions",
     "A self-hosted or local OpenAI-compatible service; it needs no key."},
    {kOfflineProviderType, "Built-in offline reader", "", "tesseract", "",
     "Reads photos and PDFs on this server with OCR and rules: no AI service and no key needed."},
}};
} // namespace

bool isWireApi(std::string_view wireApi) {
    // A plain comparison against each of the four names; case matters, so "Gemini" is not a
    // format.
    return std::any_of(std::begin(kWireApis), std::end(kWireApis), [&](const char* known) { return wireApi == known; });
}

std::span<const AiPreset> aiPresets() { return kPresets; }

nlohmann::json aiPresetsJson() {
    auto list = nlohmann::json::array();
    for (const auto& preset : kPresets)
        list.push_back({{"type", preset.type},
                        {"name", preset.name},
                        {"baseUrl", preset.baseUrl},
                        {"model", preset.model},
                        {"wireApi", preset.wireApi},
                        {"note", preset.note}});
    return list;
}

// Every type other than these two needs a key, including a type that no preset names.
bool providerNeedsKey(std::string_view providerType) {
    return providerType != "custom" && providerType != kOfflineProviderType;
}

} // namespace quavel::server
