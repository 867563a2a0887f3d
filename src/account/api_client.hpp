#pragma once
// The client of the account server: the session token, the shared request
// function with its reactions to 401 and 403, and the four shortcuts.
#include "account/account_events.hpp"
#include "account/api_config.hpp"
#include "platform/event_loop.hpp"
#include "platform/http_client.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quavel::platform {
class SecretStore;
class KeyValueStore;
class Logger;
} // namespace quavel::platform

namespace quavel::account {

using Json = nlohmann::json;

inline constexpr const char* kTokenKey = "quavel_token";
inline constexpr const char* kUserKey = "quavel_user";

struct ApiRequest {
    std::string method = "GET";
    platform::HttpHeaders headers; // the caller's own, sent after Content-Type
    std::optional<std::string> body;
    std::chrono::milliseconds timeout = platform::kDefaultHttpTimeout;
};

class ApiClient {
public:
    using Done = platform::HttpClient::Done;
    using TokenDone = std::function<void(std::string token)>;

    ApiClient(const ApiConfig& config, platform::HttpClient& http, platform::SecretStore& secrets,
              platform::KeyValueStore& settings, platform::Logger& logger, AccountEvents& events,
              PageNavigator& navigator);

    const ApiConfig& config() const { return config_; }
    std::string apiUrl(std::string_view path) const { return config_.apiUrl(path); }
    platform::HttpClient& http() { return http_; }

    // The session token, or "" when there is none or the store cannot be read.
    void getToken(TokenDone done);
    // Removes the token and the stored user; store failures are ignored.
    void clearSession(std::function<void()> done = {});

    // The shared request function: bearer token, 401 and 403 rules. The
    // response reaches the caller unchanged.
    void apiFetch(const std::string& path, ApiRequest request, Done done);

    void get(const std::string& path, Done done);
    // Sends `body` as JSON, `{}` when none is given.
    void post(const std::string& path, std::optional<Json> body, Done done);
    void put(const std::string& path, std::optional<Json> body, Done done);
    void del(const std::string& path, Done done);

    // Requests that skip the shared rules: without a token (sign-in screens)
    // or with the bearer header added here but statuses left to the caller.
    void sendWithoutToken(const std::string& path, ApiRequest request, Done done);
    void sendWithBearer(const std::string& path, ApiRequest request, Done done);

private:
    void send(const std::string& path, ApiRequest request, Done done);
    void onSharedResponse(const std::string& path, const platform::HttpResult& result);

    ApiConfig config_;
    platform::HttpClient& http_;
    platform::SecretStore& secrets_;
    platform::KeyValueStore& settings_;
    platform::Logger& logger_;
    AccountEvents& events_;
    PageNavigator& navigator_;
    // Secret reads and requests may finish after this client is gone.
    platform::LifeToken life_;
};

// True for a 403 answer whose JSON says the account is banned: `banned` true,
// or an `error` text holding "banned" in any letter case. Non-JSON is false.
bool isBannedAnswer(const platform::HttpResponse& response);
bool containsIgnoreCase(std::string_view text, std::string_view word);

} // namespace quavel::account
