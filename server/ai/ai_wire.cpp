#include "ai/ai_wire.hpp"

namespace quavel::server::ai {

namespace {
using nlohmann::json;

constexpr const char* kAnthropicVersion = "2023-06-01";

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool isPdf(const InlineFile& file) { return file.mimeType == "application/pdf"; }

std::string dataUrl(const InlineFile& file) { return "data:" + file.mimeType + ";base64," + file.base64; }

std::string pdfName(const InlineFile& file) { return file.fileName.empty() ? "statement.pdf" : file.fileName; }

// Gemini names models "models/…" in its listing; its paths add the prefix.
std::string bareGeminiModel(const std::string& model) {
    constexpr std::string_view prefix = "models/";
    return model.rfind(prefix, 0) == 0 ? model.substr(prefix.size()) : model;
}

std::vector<std::pair<std::string, std::string>> bearer(const std::string& apiKey) {
    // Local services (custom) often run without a key: no header at all then.
    if (apiKey.empty()) return {};
    return {{"Authorization", "Bearer " + apiKey}};
}

std::vector<std::pair<std::string, std::string>> anthropicHeaders(const std::string& apiKey) {
    return {{"x-api-key", apiKey}, {"anthropic-version", kAnthropicVersion}};
}

WireRequest geminiRequest(const AiTarget& target, const Prompt& prompt) {
    json parts = json::array({{{"text", prompt.text}}});
    if (prompt.file)
        parts.push_back({{"inline_data", {{"mime_type", prompt.file->mimeType}, {"data", prompt.file->base64}}}});
    json body = {{"contents", json::array({{{"role", "user"}, {"parts", std::move(parts)}}})}};
    if (!prompt.system.empty()) body["systemInstruction"] = {{"parts", json::array({{{"text", prompt.system}}})}};
    if (prompt.jsonOnly) body["generationConfig"] = {{"responseMimeType", "application/json"}};
    return {"POST",
            withoutTrailingSlash(target.provider.baseUrl) + "/models/" + bareGeminiModel(target.model) +
                ":generateContent",
            {{"x-goog-api-key", target.apiKey}},
            body.dump()};
}

WireRequest responsesRequest(const AiTarget& target, const Prompt& prompt) {
    json content = json::array({{{"type", "input_text"}, {"text", prompt.text}}});
    if (prompt.file) {
        if (isPdf(*prompt.file))
            content.push_back(
                {{"type", "input_file"}, {"filename", pdfName(*prompt.file)}, {"file_data", dataUrl(*prompt.file)}});
        else
            content.push_back({{"type", "input_image"}, {"image_url", dataUrl(*prompt.file)}});
    }
    json body = {{"model", target.model},
                 {"input", json::array({{{"role", "user"}, {"content", std::move(content)}}})}};
    if (!prompt.system.empty()) body["instructions"] = prompt.system;
    if (prompt.jsonOnly) body["text"] = {{"format", {{"type", "json_object"}}}};
    return {"POST", withoutTrailingSlash(target.provider.baseUrl) + "/responses", bearer(target.apiKey), body.dump()};
}

WireRequest chatCompletionsRequest(const AiTarget& target, const Prompt& prompt) {
    json messages = json::array();
    if (!prompt.system.empty()) messages.push_back({{"role", "system"}, {"content", prompt.system}});
    if (prompt.file) {
        json content = json::array({{{"type", "text"}, {"text", prompt.text}}});
        if (isPdf(*prompt.file))
            content.push_back({{"type", "file"},
                               {"file", {{"filename", pdfName(*prompt.file)}, {"file_data", dataUrl(*prompt.file)}}}});
        else
            content.push_back({{"type", "image_url"}, {"image_url", {{"url", dataUrl(*prompt.file)}}}});
        messages.push_back({{"role", "user"}, {"content", std::move(content)}});
    } else {
        messages.push_back({{"role", "user"}, {"content", prompt.text}});
    }
    json body = {{"model", target.model}, {"messages", std::move(messages)}};
    if (prompt.jsonOnly) body["response_format"] = {{"type", "json_object"}};
    return {"POST", withoutTrailingSlash(target.provider.baseUrl) + "/chat/completions", bearer(target.apiKey),
            body.dump()};
}

WireRequest anthropicRequest(const AiTarget& target, const Prompt& prompt) {
    json content = json::array();
    if (prompt.file) {
        const bool pdf = isPdf(*prompt.file);
        content.push_back({{"type", pdf ? "document" : "image"},
                           {"source",
                            {{"type", "base64"},
                             {"media_type", prompt.file->mimeType},
                             {"data", prompt.file->base64}}}});
    }
    content.push_back({{"type", "text"}, {"text", prompt.text}});
    json body = {{"model", target.model},
                 {"max_tokens", prompt.maxOutputTokens},
                 {"messages", json::array({{{"role", "user"}, {"content", std::move(content)}}})}};
    if (!prompt.system.empty()) body["system"] = prompt.system;
    return {"POST", withoutTrailingSlash(target.provider.baseUrl) + "/messages", anthropicHeaders(target.apiKey),
            body.dump()};
}

// The texts of a list of parts ({text} or {type, text}), joined.
std::string joinedTexts(const json& parts, const char* onlyType = nullptr) {
    std::string text;
    if (!parts.is_array()) return text;
    for (const auto& part : parts) {
        if (!part.is_object()) continue;
        if (onlyType && part.value("type", "") != onlyType) continue;
        const auto found = part.find("text");
        if (found != part.end() && found->is_string()) text += found->get<std::string>();
    }
    return text;
}

const json& at(const json& value, const char* key) {
    static const json missing;
    if (!value.is_object()) return missing;
    const auto found = value.find(key);
    return found == value.end() ? missing : *found;
}

const json& first(const json& list) {
    static const json missing;
    return list.is_array() && !list.empty() ? list.front() : missing;
}

std::string textOrEmpty(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }
} // namespace

bool isKnownWireApi(const std::string& wireApi) {
    return wireApi == "gemini" || wireApi == "responses" || wireApi == "chat_completions" || wireApi == "anthropic";
}

WireRequest promptRequest(const AiTarget& target, const Prompt& prompt) {
    const std::string& wireApi = target.provider.wireApi;
    if (wireApi == "gemini") return geminiRequest(target, prompt);
    if (wireApi == "responses") return responsesRequest(target, prompt);
    if (wireApi == "chat_completions") return chatCompletionsRequest(target, prompt);
    if (wireApi == "anthropic") return anthropicRequest(target, prompt);
    throw WireError("unknown API format \"" + wireApi + "\"");
}

std::string answerText(const std::string& wireApi, const json& answer) {
    std::string text;
    if (wireApi == "gemini") {
        text = joinedTexts(at(at(first(at(answer, "candidates")), "content"), "parts"));
    } else if (wireApi == "responses") {
        text = textOrEmpty(at(answer, "output_text"));
        if (text.empty()) {
            const json& output = at(answer, "output");
            if (output.is_array())
                for (const auto& item : output) text += joinedTexts(at(item, "content"), "output_text");
        }
    } else if (wireApi == "chat_completions") {
        const json& content = at(at(first(at(answer, "choices")), "message"), "content");
        text = content.is_array() ? joinedTexts(content) : textOrEmpty(content);
    } else if (wireApi == "anthropic") {
        text = joinedTexts(at(answer, "content"), "text");
    } else {
        throw WireError("unknown API format \"" + wireApi + "\"");
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw WireError("the answer holds no text");
    return text;
}

WireRequest modelsRequest(const std::string& wireApi, const std::string& baseUrl, const std::string& apiKey) {
    const std::string url = withoutTrailingSlash(baseUrl) + "/models";
    if (wireApi == "gemini") return {"GET", url, {{"x-goog-api-key", apiKey}}, {}};
    if (wireApi == "responses" || wireApi == "chat_completions") return {"GET", url, bearer(apiKey), {}};
    if (wireApi == "anthropic") return {"GET", url, anthropicHeaders(apiKey), {}};
    throw WireError("unknown API format \"" + wireApi + "\"");
}

json modelsFromAnswer(const std::string& wireApi, const json& answer) {
    const bool gemini = wireApi == "gemini";
    if (!gemini && !isKnownWireApi(wireApi)) throw WireError("unknown API format \"" + wireApi + "\"");
    const json& list = at(answer, gemini ? "models" : "data");
    if (!list.is_array()) throw WireError("the answer holds no model list");
    json models = json::array();
    for (const auto& entry : list) {
        std::string id = textOrEmpty(at(entry, gemini ? "name" : "id"));
        if (gemini) id = bareGeminiModel(id);
        if (id.empty()) continue;
        std::string name = textOrEmpty(at(entry, gemini ? "displayName" : "display_name"));
        models.push_back({{"id", id}, {"name", name.empty() ? id : name}});
    }
    return {{"models", std::move(models)}};
}

} // namespace quavel::server::ai
