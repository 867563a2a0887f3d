// The four AI request formats on plain JSON: where the prompt, the file and
// the key go, where the model's text is found, and how models are listed.
#include "ai/ai_wire.hpp"

#include <gtest/gtest.h>

namespace quavel::server::ai {
namespace {
using nlohmann::json;

AiTarget targetFor(const std::string& wireApi, const std::string& key = "sk-test-key") {
    AiTarget target;
    target.provider.name = "Provider";
    target.provider.wireApi = wireApi;
    target.provider.baseUrl = "https://ai.example/v1/";
    target.model = "vision-small";
    target.apiKey = key;
    return target;
}

// Returns "<absent>" when no header has the name, so a missing header can be asserted with the
// same EXPECT_EQ.
std::string headerValue(const WireRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return "<absent>";
}

// The data is already base64. The photo has no filename, and the PDF is named so that formats
// which carry a filename send "statement.pdf".
const InlineFile kPhoto{"image/jpeg", "/9j/AAAA", ""};
const InlineFile kPdf{"application/pdf", "JVBERi0x", "statement.pdf"};

// Each case gives, for one format and file type, the endpoint, the header and value that carry the
// key, and JSON pointers to the prompt text and the file part. gemini sends raw base64 in
// inline_data, responses and chat_completions wrap it in a data: URL, and anthropic uses a base64
// source object, placing the file before the prompt.
TEST(AiWire, EachFormatPlacesThePromptTheFileAndTheKey) {
    struct Case {
        std::string wireApi;
        const InlineFile* file;
        std::string url;
        std::string keyHeader;
        std::string keyValue;
        json::json_pointer promptAt;
        json::json_pointer fileAt;
        json expectedFile;
    };
    const std::vector<Case> cases = {
        {"gemini", &kPhoto, "https://ai.example/v1/models/vision-small:generateContent", "x-goog-api-key",
         "sk-test-key", json::json_pointer("/contents/0/parts/0/text"), json::json_pointer("/contents/0/parts/1"),
         {{"inline_data", {{"mime_type", "image/jpeg"}, {"data", "/9j/AAAA"}}}}},
        {"gemini", &kPdf, "https://ai.example/v1/models/vision-small:generateContent", "x-goog-api-key",
         "sk-test-key", json::json_pointer("/contents/0/parts/0/text"), json::json_pointer("/contents/0/parts/1"),
         {{"inline_data", {{"mime_type", "application/pdf"}, {"data", "JVBERi0x"}}}}},
        {"responses", &kPhoto, "https://ai.example/v1/responses", "Authorization", "Bearer sk-test-key",
         json::json_pointer("/input/0/content/0/text"), json::json_pointer("/input/0/content/1"),
         {{"type", "input_image"}, {"image_url", "data:image/jpeg;base64,/9j/AAAA"}}},
        {"responses", &kPdf, "https://ai.example/v1/responses", "Authorization", "Bearer sk-test-key",
         json::json_pointer("/input/0/content/0/text"), json::json_pointer("/input/0/content/1"),
         {{"type", "input_file"}, {"filename", "statement.pdf"}, {"file_data", "data:application/pdf;base64,JVBERi0x"}}},
        {"chat_completions", &kPhoto, "https://ai.example/v1/chat/completions", "Authorization", "Bearer sk-test-key",
         json::json_pointer("/messages/0/content/0/text"), json::json_pointer("/messages/0/content/1"),
         {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,/9j/AAAA"}}}}},
        {"chat_completions", &kPdf, "https://ai.example/v1/chat/completions", "Authorization", "Bearer sk-test-key",
         json::json_pointer("/messages/0/content/0/text"), json::json_pointer("/messages/0/content/1"),
         {{"type", "file"},
          {"file", {{"filename", "statement.pdf"}, {"file_data", "data:application/pdf;base64,JVBERi0x"}}}}},
        {"anthropic", &kPhoto, "https://ai.example/v1/messages", "x-api-key", "sk-test-key",
         json::json_pointer("/messages/0/content/1/text"), json::json_pointer("/messages/0/content/0"),
         {{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", "/9j/AAAA"}}}}},
        {"anthropic", &kPdf, "https://ai.example/v1/messages", "x-api-key", "sk-test-key",
         json::json_pointer("/messages/0/content/1/text"), json::json_pointer("/messages/0/content/0"),
         {{"type", "document"},
          {"source", {{"type", "base64"}, {"media_type", "application/pdf"}, {"data", "JVBERi0x"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wireApi + " " + c.file->mimeType);
        const WireRequest request = promptRequest(targetFor(c.wireApi), Prompt{.text = "Read it as JSON", .file = c.file});
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(headerValue(request, c.keyHeader), c.keyValue);
        const json body = json::parse(request.body);
        EXPECT_EQ(body.at(c.promptAt), "Read it as JSON");
        EXPECT_EQ(body.at(c.fileAt), c.expectedFile);
        // The gemini body has no model field because the model is carried in the URL.
        if (c.wireApi != "gemini") {
            EXPECT_EQ(body.at("model"), "vision-small");
        }
    }
}

// Each format asks for JSON in its own way: gemini by response MIME type, chat_completions by
// response_format, and responses by text.format. anthropic has no such switch, but its requests
// need the version header and an integer max_tokens.
TEST(AiWire, JsonOnlyIsAskedForWhereTheFormatHasAWay) {
    const Prompt prompt{.text = "JSON please", .file = &kPhoto};
    EXPECT_EQ(json::parse(promptRequest(targetFor("gemini"), prompt).body)["generationConfig"]["responseMimeType"],
              "application/json");
    EXPECT_EQ(json::parse(promptRequest(targetFor("chat_completions"), prompt).body)["response_format"]["type"],
              "json_object");
    EXPECT_EQ(json::parse(promptRequest(targetFor("responses"), prompt).body)["text"]["format"]["type"],
              "json_object");
    const WireRequest anthropic = promptRequest(targetFor("anthropic"), prompt);
    EXPECT_EQ(headerValue(anthropic, "anthropic-version"), "2023-06-01");
    EXPECT_TRUE(json::parse(anthropic.body)["max_tokens"].is_number_integer());
}

// An empty key leaves the Authorization header out entirely, both for prompts and for model
// listings.
TEST(AiWire, AKeylessLocalServiceGetsNoAuthorizationHeader) {
    const WireRequest request = promptRequest(targetFor("chat_completions", ""), Prompt{.text = "JSON"});
    EXPECT_EQ(headerValue(request, "Authorization"), "<absent>");
    EXPECT_EQ(headerValue(modelsRequest("chat_completions", "http://localhost:11434/v1", ""), "Authorization"),
              "<absent>");
}

// With jsonOnly false and no file, chat_completions sends plain string contents, puts a system
// message first and omits response_format. The other formats put the system text in a field of
// their own, and gemini keeps a single text part.
TEST(AiWire, TextOnlyChatWithASystemText) {
    const Prompt prompt{.system = "You are a money coach.", .text = "How am I doing?", .jsonOnly = false};
    const json chat = json::parse(promptRequest(targetFor("chat_completions"), prompt).body);
    EXPECT_EQ(chat["messages"], json::parse(R"([{"role":"system","content":"You are a money coach."},
                                                {"role":"user","content":"How am I doing?"}])"));
    EXPECT_FALSE(chat.contains("response_format"));
    const json gemini = json::parse(promptRequest(targetFor("gemini"), prompt).body);
    EXPECT_EQ(gemini["systemInstruction"]["parts"][0]["text"], "You are a money coach.");
    EXPECT_EQ(gemini["contents"][0]["parts"].size(), 1u);
    EXPECT_EQ(json::parse(promptRequest(targetFor("responses"), prompt).body)["instructions"], "You are a money coach.");
    EXPECT_EQ(json::parse(promptRequest(targetFor("anthropic"), prompt).body)["system"], "You are a money coach.");
}

// A model given as "models/gemini-flash" loses its "models/" prefix, so the URL does not repeat
// that segment.
TEST(AiWire, GeminiModelsNamedWithTheirPrefixAreCalledWithoutIt) {
    AiTarget target = targetFor("gemini");
    target.model = "models/gemini-flash";
    EXPECT_EQ(promptRequest(target, Prompt{.text = "JSON"}).url,
              "https://ai.example/v1/models/gemini-flash:generateContent");
}

// Both builders throw WireError for a wire API they do not know.
TEST(AiWire, AnUnknownFormatIsRefused) {
    EXPECT_THROW(promptRequest(targetFor("soap"), Prompt{.text = "JSON"}), WireError);
    EXPECT_THROW(modelsRequest("soap", "https://ai.example", "k"), WireError);
}

// gemini joins all text parts, so "{\"a\":" and "1}" become {"a":1}. responses skips outputs that
// are not messages or falls back to output_text. chat_completions accepts a string or an array of
// text parts, and anthropic skips thinking blocks.
TEST(AiWire, TheModelsTextIsFoundInEachAnswer) {
    struct Case {
        std::string wireApi;
        const char* answer;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"gemini", R"({"candidates":[{"content":{"parts":[{"text":"{\"a\":"},{"text":"1}"}]}}]})", R"({"a":1})"},
        {"responses", R"({"output":[{"type":"reasoning","summary":[]},
            {"type":"message","content":[{"type":"output_text","text":"{\"a\":1}"}]}]})", R"({"a":1})"},
        {"responses", R"({"output_text":"{\"b\":2}","output":[]})", R"({"b":2})"},
        {"chat_completions", R"({"choices":[{"message":{"role":"assistant","content":"{\"a\":1}"}}]})", R"({"a":1})"},
        {"chat_completions", R"({"choices":[{"message":{"content":[{"type":"text","text":"{\"c\":3}"}]}}]})",
         R"({"c":3})"},
        {"anthropic", R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":"{\"a\":1}"}]})",
         R"({"a":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wireApi);
        EXPECT_EQ(answerText(c.wireApi, json::parse(c.answer)), c.text);
    }
}

// A blocked candidate, null content, an empty list or an error body each throw WireError instead
// of yielding an empty string.
TEST(AiWire, AnAnswerWithoutTextIsAFailure) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"gemini", R"({"candidates":[{"finishReason":"SAFETY"}]})"},
        {"responses", R"({"output":[]})"},
        {"chat_completions", R"({"choices":[{"message":{"content":null}}]})"},
        {"anthropic", R"({"content":[]})"},
        {"chat_completions", R"({"error":{"message":"quota"}})"},
    };
    for (const auto& [wireApi, answer] : cases) EXPECT_THROW(answerText(wireApi, json::parse(answer)), WireError) << answer;
}

// A listing is a GET to the base URL plus "/models", with no body and the same key header a prompt
// uses. The answers map to {"models":[{id,name}]}. gemini strips "models/" and uses displayName,
// anthropic uses display_name, and otherwise the name repeats the id. Entries without an id are
// dropped, and an answer without the list throws.
TEST(AiWire, ModelListings) {
    struct Case {
        std::string wireApi;
        WireRequest request;
        const char* answer;
        json models;
    };
    const std::vector<Case> cases = {
        {"gemini", {"GET", "https://ai.example/v1/models", {{"x-goog-api-key", "k"}}, {}},
         R"({"models":[{"name":"models/gemini-flash","displayName":"Gemini Flash"},{"name":"models/embed"}]})",
         json::parse(R"([{"id":"gemini-flash","name":"Gemini Flash"},{"id":"embed","name":"embed"}])")},
        {"responses", {"GET", "https://ai.example/v1/models", {{"Authorization", "Bearer k"}}, {}},
         R"({"object":"list","data":[{"id":"gpt-small","object":"model"}]})",
         json::parse(R"([{"id":"gpt-small","name":"gpt-small"}])")},
        {"chat_completions", {"GET", "https://ai.example/v1/models", {{"Authorization", "Bearer k"}}, {}},
         R"({"data":[{"id":"llava"},{"no_id":true}]})", json::parse(R"([{"id":"llava","name":"llava"}])")},
        {"anthropic",
         {"GET", "https://ai.example/v1/models", {{"x-api-key", "k"}, {"anthropic-version", "2023-06-01"}}, {}},
         R"({"data":[{"id":"claude-small","display_name":"Claude Small","type":"model"}]})",
         json::parse(R"([{"id":"claude-small","name":"Claude Small"}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wireApi);
        const WireRequest request = modelsRequest(c.wireApi, "https://ai.example/v1", "k");
        EXPECT_EQ(request.method, c.request.method);
        EXPECT_EQ(request.url, c.request.url);
        EXPECT_EQ(request.headers, c.request.headers);
        EXPECT_TRUE(request.body.empty());
        EXPECT_EQ(modelsFromAnswer(c.wireApi, json::parse(c.answer)), json({{"models", c.models}}));
    }
    EXPECT_THROW(modelsFromAnswer("responses", json::parse(R"({"error":"nope"})")), WireError);
}

} // namespace
} // namespace quavel::server::ai
