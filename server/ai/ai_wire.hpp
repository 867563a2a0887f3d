#pragma once
// The four request formats AI services speak ("gemini", "responses",
// "chat_completions", "anthropic"): how a prompt with an optional system text
// and an optional inline file (a photo or a PDF), or a conversation of several
// turns under a system text, becomes an HTTP request, how
// the model's text is found in the answer, and how a service lists its
// models. Pure: no network here, so every format is checked on plain JSON.
#include "ai/ai_settings.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quavel::server::ai {

// A request or answer that does not fit its format (an unknown wireApi, an
// answer without the model's text). The text names what was missing, never
// a key or the file.
struct WireError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file sent inline with the prompt, already in base64.
struct InlineFile {
    std::string mimeType; // "image/jpeg", … or "application/pdf"
    std::string base64;
    std::string fileName; // offered to services that want a name for a PDF
};

struct Prompt {
    std::string system; // optional
    std::string text;
    const InlineFile* file = nullptr; // optional; not owned
    bool jsonOnly = true;
    // Room for the answer where a format requires a bound (anthropic). The
    // others are left unbounded: their bound would also count a reasoning
    // model's thinking, and a long statement would be cut off.
    int maxOutputTokens = 8192;
};

// One turn of a conversation: "user" or "assistant", and its text.
struct ChatTurn {
    std::string role;
    std::string content;
};

// A conversation ending with the user's question, answered in plain text.
struct Conversation {
    std::string system;
    std::vector<ChatTurn> turns;
    int maxOutputTokens = 2048; // where a format requires a bound (anthropic)
};

struct WireRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type
    std::string body;                                          // JSON, empty for GET
};

bool isKnownWireApi(const std::string& wireApi);

// The request asking `target`'s model for `prompt`. Throws WireError for an
// unknown format.
WireRequest promptRequest(const AiTarget& target, const Prompt& prompt);
// The request asking `target`'s model for the next turn of `conversation`
// (roles as each format names them: gemini's "model" for the assistant).
// Throws WireError for an unknown format or a conversation not ending with
// the user's turn.
WireRequest conversationRequest(const AiTarget& target, const Conversation& conversation);
// The model's text in a service's answer; throws WireError when there is none.
std::string answerText(const std::string& wireApi, const nlohmann::json& answer);

// The request listing a service's models.
WireRequest modelsRequest(const std::string& wireApi, const std::string& baseUrl, const std::string& apiKey);
// {models: [{id, name}]} from a service's listing; throws WireError when the
// answer holds no list.
nlohmann::json modelsFromAnswer(const std::string& wireApi, const nlohmann::json& answer);

} // namespace quavel::server::ai
