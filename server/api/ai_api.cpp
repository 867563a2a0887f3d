// The AI endpoints: receipt and statement parsing and the money coach's chat
// for signed-in users, and the console's model listing. The work waits on the loop (Awaited) while
// the providers answer; nothing here blocks.
#include "ai/ai_wire.hpp"
#include "ai/coach_chat.hpp"
#include "api/api_context.hpp"
#include "http/json_body.hpp"

namespace quavel::server {

namespace {
// Photos and statements arrive inline as base64, a third larger than the file.
constexpr std::size_t kParseBodyLimit = 40 * 1024 * 1024;
constexpr const char* kParseTooLarge = "This file is too large to read (the limit is 40 MB).";
// A long conversation: 200 turns of everyday length, far below the most the
// turns could hold, which no one reaches by talking.
constexpr std::size_t kChatBodyLimit = 512 * 1024;
constexpr const char* kChatTooLarge =
    "This conversation has grown too long for the coach. Clear the conversation history and ask again.";
constexpr std::size_t kMaxOperationId = 200;
constexpr std::size_t kMaxProviderField = 2048;

Response answerOf(int status, nlohmann::json body) { return Response::json(body, status); }

template <AiTask Task>
Reply parseFile(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const JsonBody body(request.body);
    ai::ParseJob job;
    job.task = Task;
    job.userId = signedIn.account.id;
    job.operationId = body.optionalText("operationId", kMaxOperationId).value_or("");
    try {
        job.file = ai::readUploadedFile(Task, body.requiredText("fileData", kParseBodyLimit));
    } catch (const ai::UnusableFile& error) {
        throw ApiError(400, error.what());
    }
    return Awaited{[&context, job = std::move(job)](Awaited::Answer answer) mutable {
        context.aiForwarder.parse(std::move(job), [answer = std::move(answer)](ai::ParseOutcome outcome) {
            answer(answerOf(outcome.status, std::move(outcome.answer)));
        });
    }};
}

// The coach's reply to the conversation's last question, over the summary
// the program built; only the summary's known figures are passed on.
Reply chat(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const JsonBody body(request.body);
    const auto whole = nlohmann::json::parse(request.body, nullptr, false);
    ai::ChatJob job;
    job.userId = signedIn.account.id;
    job.operationId = body.optionalText("operationId", kMaxOperationId).value_or("");
    try {
        const auto messages = whole.find("messages");
        job.turns = ai::chatTurnsOf(messages == whole.end() ? nlohmann::json() : *messages);
        const auto summary = whole.find("summary");
        job.summary = ai::coachSummary(summary == whole.end() ? nlohmann::json() : *summary);
    } catch (const ai::UnusableChat& error) {
        throw ApiError(400, error.what());
    }
    return Awaited{[&context, job = std::move(job)](Awaited::Answer answer) mutable {
        context.aiForwarder.chat(std::move(job), [answer = std::move(answer)](ai::ChatOutcome outcome) {
            answer(answerOf(outcome.status, std::move(outcome.answer)));
        });
    }};
}

// The provider as typed in the console; its key is the typed one, else the
// one stored for it.
Reply listModels(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const auto whole = nlohmann::json::parse(request.body, nullptr, false);
    const auto given = whole.find("provider");
    if (given == whole.end() || !given->is_object()) throw ApiError(400, "provider must be an object");
    const JsonBody fields(given->dump());
    AiProvider provider;
    provider.id = fields.optionalText("id", kMaxProviderField).value_or("");
    provider.configKey = fields.optionalText("configKey", kMaxProviderField).value_or("");
    provider.providerType = fields.optionalText("providerType", kMaxProviderField).value_or("");
    provider.name = fields.optionalText("name", kMaxProviderField).value_or("");
    provider.baseUrl = fields.optionalText("baseUrl", kMaxProviderField).value_or("");
    provider.wireApi = fields.optionalText("wireApi", kMaxProviderField).value_or("");
    std::string apiKey = fields.optionalText("apiKey", kMaxProviderField).value_or("");
    if (apiKey.empty()) apiKey = context.aiProviders.storedKey(provider.id, provider.configKey).value_or("");
    return Awaited{[&context, provider = std::move(provider), apiKey = std::move(apiKey)](Awaited::Answer answer) {
        context.aiForwarder.listModels(provider, apiKey, [answer = std::move(answer)](ai::ModelsOutcome outcome) {
            answer(answerOf(outcome.status, std::move(outcome.answer)));
        });
    }};
}
} // namespace

void addAiRoutes(Router& router, ApiContext& context) {
    const BodyRule fileBody{BodyKind::Json, kParseBodyLimit, kParseTooLarge};
    router.add("POST", "/api/ai/parse-receipt", bound<parseFile<AiTask::Receipt>>(context), fileBody);
    router.add("POST", "/api/ai/parse-statement", bound<parseFile<AiTask::Statement>>(context), fileBody);
    router.add("POST", "/api/ai/chat", bound<chat>(context), BodyRule{BodyKind::Json, kChatBodyLimit, kChatTooLarge});
    router.add("POST", "/api/admin/ai-providers/models", bound<listModels>(context));
}

} // namespace quavel::server
