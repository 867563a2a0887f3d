/*
 * Translates the server's prompts, chats and model listings into HTTP requests for the four
 * request formats, and reads the text or model list back out of their answers. promptRequest and
 * conversationRequest build a JSON body per format and hand it to post, which picks the path and
 * the key header. answerText and modelsFromAnswer walk the answer with at and first, which give a
 * null value instead of throwing, so a missing field ends as empty text or a WireError. An unknown
 * format throws WireError in every public function.
 */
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
    // rfind at position 0 is a starts-with test: "models/gemini-2.5-flash" becomes
    // "gemini-2.5-flash", and a bare name is left as it is.
    constexpr std::string_view prefix = "models/";
    return model.rfind(prefix, 0) == 0 ? model.substr(prefix.size()) : model;
}

std::vector<std::pair<std::string, std::string>> bearer(const std::string& apiKey) {
    // Local services (custom) often run without a key: no header at all then.
    if (apiKey.empty()) return {};
    return {{"Authorization", "Bearer " + apiKey}};
}

std::vector<std::pair<std::string, std::string>> anthropicHeaders(const std::string& apiKey) {
    // Unlike bearer, this sends the key header even when the key is empty.
    return {{"x-api-key", apiKey}, {"anthropic-version", kAnthropicVersion}};
}

// Where each format takes a model's request, and how it is given the key.
WireRequest post(const AiTarget& target, const json& body) {
    const std::string base = withoutTrailingSlash(target.provider.baseUrl);
    const std::string& wireApi = target.provider.wireApi;
    // For Gemini the model goes into the path and not the body: base ".../v1beta" with model
    // "models/gemini-2.5-flash" gives ".../v1beta/models/gemini-2.5-flash:generateContent".
    if (wireApi == "gemini")
        return {"POST", base + "/models/" + bareGeminiModel(target.model) + ":generateContent",
                {{"x-goog-api-key", target.apiKey}}, body.dump()};
    if (wireApi == "responses") return {"POST", base + "/responses", bearer(target.apiKey), body.dump()};
    if (wireApi == "chat_completions") return {"POST", base + "/chat/completions", bearer(target.apiKey), body.dump()};
    if (wireApi == "anthropic") return {"POST", base + "/messages", anthropicHeaders(target.apiKey), body.dump()};
    throw WireError("unknown API format \"" + wireApi + "\"");
}

json geminiPrompt(const Prompt& prompt) {
    // The question text comes first and the file after it; PDFs and images alike go as inline_data
    // with their MIME type.
    json parts = json::array({{{"text", prompt.text}}});
    if (prompt.file)
        parts.push_back({{"inline_data", {{"mime_type", prompt.file->mimeType}, {"data", prompt.file->base64}}}});
    json body = {{"contents", json::array({{{"role", "user"}, {"parts", std::move(parts)}}})}};
    if (!prompt.system.empty()) body["systemInstruction"] = {{"parts", json::array({{{"text", prompt.system}}})}};
    if (prompt.jsonOnly) body["generationConfig"] = {{"responseMimeType", "application/json"}};
    return body;
}

json responsesPrompt(const AiTarget& target, const Prompt& prompt) {
    json content = json::array({{{"type", "input_text"}, {"text", prompt.text}}});
    if (prompt.file) {
        // A PDF goes as an input_file with a name and a data URL; any other type is sent as an
        // image.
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
    return body;
}

json chatCompletionsPrompt(const AiTarget& target, const Prompt& prompt) {
    json messages = json::array();
    if (!prompt.system.empty()) messages.push_back({{"role", "system"}, {"content", prompt.system}});
    // With a file, the user content becomes a list of parts; without one, it stays a plain string.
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
    return body;
}

json anthropicPrompt(const AiTarget& target, const Prompt& prompt) {
    json content = json::array();
    // The file block is placed before the text, and max_tokens is always set from the prompt.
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
    return body;
}

// Every format wants the turns to alternate, and Anthropic's to open with the
// user: turns of one role in a row are joined, and the coach's words before
// the first question are left out (they carry nothing the model needs).
std::vector<ChatTurn> alternatingTurns(const std::vector<ChatTurn>& turns) {
    std::vector<ChatTurn> alternating;
    for (const auto& turn : turns) {
        // Example: [assistant "Hi", user "a", user "b", assistant "c"] becomes [user "a\n\nb",
        // assistant "c"].
        if (alternating.empty() && turn.role != "user") continue;
        if (!alternating.empty() && alternating.back().role == turn.role)
            alternating.back().content += "\n\n" + turn.content;
        else
            alternating.push_back(turn);
    }
    return alternating;
}

json conversationBody(const AiTarget& target, const Conversation& conversation) {
    const std::string& wireApi = target.provider.wireApi;
    const auto turns = alternatingTurns(conversation.turns);
    json list = json::array();
    // Only chat_completions carries the system text as a message in the list; the other formats
    // get it in their own field below.
    if (wireApi == "chat_completions" && !conversation.system.empty())
        list.push_back({{"role", "system"}, {"content", conversation.system}});
    for (const auto& turn : turns) {
        // Gemini knows only "user" and "model", so every other role becomes "model".
        if (wireApi == "gemini")
            list.push_back({{"role", turn.role == "user" ? "user" : "model"},
                            {"parts", json::array({{{"text", turn.content}}})}});
        else
            list.push_back({{"role", turn.role}, {"content", turn.content}});
    }
    if (wireApi == "gemini") {
        json body = {{"contents", std::move(list)}};
        if (!conversation.system.empty())
            body["systemInstruction"] = {{"parts", json::array({{{"text", conversation.system}}})}};
        return body;
    }
    if (wireApi == "responses") {
        json body = {{"model", target.model}, {"input", std::move(list)}};
        if (!conversation.system.empty()) body["instructions"] = conversation.system;
        return body;
    }
    if (wireApi == "anthropic") {
        json body = {{"model", target.model},
                     {"max_tokens", conversation.maxOutputTokens},
                     {"messages", std::move(list)}};
        if (!conversation.system.empty()) body["system"] = conversation.system;
        return body;
    }
    // The remaining case is chat_completions; conversationRequest has already refused unknown
    // formats.
    return {{"model", target.model}, {"messages", std::move(list)}};
}

// The texts of a list of parts ({text} or {type, text}), joined.
std::string joinedTexts(const json& parts, const char* onlyType = nullptr) {
    std::string text;
    if (!parts.is_array()) return text;
    for (const auto& part : parts) {
        if (!part.is_object()) continue;
        // Parts are joined with no separator; non-objects, parts of another type and non-string
        // texts are skipped.
        if (onlyType && part.value("type", "") != onlyType) continue;
        const auto found = part.find("text");
        if (found != part.end() && found->is_string()) text += found->get<std::string>();
    }
    return text;
}

const json& at(const json& value, const char* key) {
    // A shared null value returned for a missing key or a non-object, so chains like at(at(x,
    // "a"), "b") never throw and end at null.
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
    if (wireApi == "gemini") return post(target, geminiPrompt(prompt));
    if (wireApi == "responses") return post(target, responsesPrompt(target, prompt));
    if (wireApi == "chat_completions") return post(target, chatCompletionsPrompt(target, prompt));
    if (wireApi == "anthropic") return post(target, anthropicPrompt(target, prompt));
    throw WireError("unknown API format \"" + wireApi + "\"");
}

WireRequest conversationRequest(const AiTarget& target, const Conversation& conversation) {
    if (!isKnownWireApi(target.provider.wireApi))
        throw WireError("unknown API format \"" + target.provider.wireApi + "\"");
    // The turns must end with a user question; joining turns in alternatingTurns keeps that last
    // role, so the body ends with it too.
    if (conversation.turns.empty() || conversation.turns.back().role != "user")
        throw WireError("the conversation does not end with a question");
    return post(target, conversationBody(target, conversation));
}

std::string answerText(const std::string& wireApi, const json& answer) {
    std::string text;
    if (wireApi == "gemini") {
        // Reads candidates[0].content.parts and joins their texts.
        text = joinedTexts(at(at(first(at(answer, "candidates")), "content"), "parts"));
    } else if (wireApi == "responses") {
        // The top-level output_text is used when it is present; otherwise the output_text parts of
        // every output item are joined.
        text = textOrEmpty(at(answer, "output_text"));
        if (text.empty()) {
            const json& output = at(answer, "output");
            if (output.is_array())
                for (const auto& item : output) text += joinedTexts(at(item, "content"), "output_text");
        }
    } else if (wireApi == "chat_completions") {
        const json& content = at(at(first(at(answer, "choices")), "message"), "content");
        // choices[0].message.content may be a string or a list of parts; a list is joined without
        // filtering by type.
        text = content.is_array() ? joinedTexts(content) : textOrEmpty(content);
    } else if (wireApi == "anthropic") {
        text = joinedTexts(at(answer, "content"), "text");
    } else {
        throw WireError("unknown API format \"" + wireApi + "\"");
    }
    // An answer that is empty or only whitespace throws, so an empty reply is a failure rather
    // than a result.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw WireError("the answer holds no text");
    return text;
}

WireRequest modelsRequest(const std::string& wireApi, const std::string& baseUrl, const std::string& apiKey) {
    // Every format lists models at base/models with GET and no body; only the key header differs.
    const std::string url = withoutTrailingSlash(baseUrl) + "/models";
    if (wireApi == "gemini") return {"GET", url, {{"x-goog-api-key", apiKey}}, {}};
    if (wireApi == "responses" || wireApi == "chat_completions") return {"GET", url, bearer(apiKey), {}};
    if (wireApi == "anthropic") return {"GET", url, anthropicHeaders(apiKey), {}};
    throw WireError("unknown API format \"" + wireApi + "\"");
}

json modelsFromAnswer(const std::string& wireApi, const json& answer) {
    const bool gemini = wireApi == "gemini";
    if (!gemini && !isKnownWireApi(wireApi)) throw WireError("unknown API format \"" + wireApi + "\"");
    // Gemini lists under "models" with "name" and "displayName"; the other formats list under
    // "data" with "id" and "display_name".
    const json& list = at(answer, gemini ? "models" : "data");
    if (!list.is_array()) throw WireError("the answer holds no model list");
    json models = json::array();
    for (const auto& entry : list) {
        std::string id = textOrEmpty(at(entry, gemini ? "name" : "id"));
        if (gemini) id = bareGeminiModel(id);
        // Entries without an id are skipped, and the name falls back to the id: a Gemini entry
        // {"name": "models/gemini-2.5-flash"} with no displayName gives {id: "gemini-2.5-flash",
        // name: "gemini-2.5-flash"}.
        if (id.empty()) continue;
        std::string name = textOrEmpty(at(entry, gemini ? "displayName" : "display_name"));
        models.push_back({{"id", id}, {"name", name.empty() ? id : name}});
    }
    return {{"models", std::move(models)}};
}

} // namespace quavel::server::ai
