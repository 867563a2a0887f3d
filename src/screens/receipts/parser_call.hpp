#pragma once
// One request to the account server's receipt or statement parser: the file
// as a data URL, its type and an operation id, sent through the shared
// request function (bearer token, the 401 and 403 rules). The call ends by
// its own time limit even when the transport would wait longer, so a scan
// never hangs; the answer is read once on the loop.
#include "account/api_client.hpp"
#include "platform/event_loop.hpp"
#include "platform/secure_random.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::screens::receipts {

inline constexpr const char* kTookTooLongMessage = "Took too long to respond\xE2\x80\xA6 Please try again \xF0\x9F\x98\x93";

// A random (version 4) UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string randomUuid(platform::SecureRandom& random);
// "receipt-" or "statement-" and a random UUID.
std::string operationId(std::string_view prefix, platform::SecureRandom& random);

// "data:{mimeType};base64,…" of the bytes as they are (a statement's PDF).
std::string dataUrlOf(std::string_view mimeType, std::string_view bytes);

// The JSON body: {"fileData": dataUrl, "mimeType": …, "operationId": …}.
// Built off the interface thread: a statement's data URL may be many megabytes.
std::string parserRequestBody(std::string_view dataUrl, std::string_view mimeType, std::string_view operationId);

struct ParserReply {
    // None when no answer came: the transport failed or the time limit passed.
    std::optional<int> status;
    // The answer's JSON; an empty object when the body is no JSON object.
    nlohmann::json body = nlohmann::json::object();
    // False when an answer came whose body is no JSON object.
    bool readable = false;
    // Why no answer came: the transport's own text, or kTookTooLongMessage.
    std::string failure;

    bool ok() const { return status && *status >= 200 && *status < 300; }
    // The answer's `error` text, empty when it has none.
    std::string errorText() const;
};

struct ParserCall {
    std::string path; // "/api/ai/parse-receipt"
    std::string body;
    std::chrono::milliseconds timeLimit;
};

// `done` runs once on the loop.
void callParser(account::ApiClient& api, platform::EventLoop& loop, ParserCall call,
                std::function<void(ParserReply)> done);

} // namespace quavel::screens::receipts
