#pragma once
// The server's AI configuration: the providers an operator set up (keys
// sealed at rest), and for each task the provider and model to use with up
// to two fallback tiers. The console edits it under /api/admin; the parse and
// chat endpoints ask it whom to call.
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

enum class AiTask { Chat, Receipt, Statement };

// "chat", "receipt", "statement": the task's part of the setting names
// ("ai_receipt_provider", "ai_receipt_fallback1_model", …).
const char* aiTaskName(AiTask task);

// The built-in reader that needs no outside service (Tesseract, Poppler).
inline constexpr const char* kOfflineProviderType = "offline";

struct AiProvider {
    std::string id;
    std::string configKey;
    std::string providerType; // a preset's type, "custom", or kOfflineProviderType
    std::string name;
    std::string baseUrl;
    std::string model;
    std::string wireApi; // "gemini", "responses", "chat_completions", "anthropic"
    bool active = false;
    int order = 1;
};

// One attempt of a task: whom to call with which model and key. The key is
// opened only here, for the request; it is never logged.
struct AiTarget {
    AiProvider provider;
    std::string model; // the tier's model, else the provider's
    std::string apiKey;
};

class AiSettings {
public:
    virtual ~AiSettings() = default;
    // Tier 1, then the fallback tiers that are on. Empty when no provider is
    // configured at all: the task then falls to the built-in offline reader
    // (chat has none).
    virtual std::vector<AiTarget> routeFor(AiTask task) const = 0;
    // The addresses of `support_emails`, trimmed, well-formed ones only.
    virtual std::vector<std::string> supportEmails() const = 0;
};

} // namespace quavel::server
