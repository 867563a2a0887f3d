/*
 * Sends requests to the account server through the platform HTTP client, adding the session token
 * read from the secret store. apiFetch handles ordinary calls: it orders the headers, adds the
 * bearer token, and applies the shared 401 and 403 reactions to each response before handing the
 * result on. Every callback checks the life token, so one that finishes after the client is
 * destroyed does nothing.
 */
#include "account/api_client.hpp"

#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace quavel::account {

ApiClient::ApiClient(const ApiConfig& config, platform::HttpClient& http, platform::SecretStore& secrets,
                     platform::KeyValueStore& settings, platform::Logger& logger, AccountEvents& events,
                     PageNavigator& navigator)
    : config_(config), http_(http), secrets_(secrets), settings_(settings), logger_(logger), events_(events),
      navigator_(navigator) {}

void ApiClient::getToken(TokenDone done) {
    // A missing or unreadable token becomes an empty string; the callback is dropped entirely if
    // the client has been destroyed.
    secrets_.lookup(kTokenKey, [done = std::move(done), alive = life_.watch()](std::optional<std::string> value) {
        if (alive.expired()) return;
        done(value ? std::move(*value) : std::string());
    });
}

void ApiClient::clearSession(std::function<void()> done) {
    try {
        // Removing the stored user may throw; the error is only logged, so the token is still
        // removed.
        settings_.remove(kUserKey);
    } catch (const std::exception& e) {
        logger_.warning("[Auth] Could not remove the stored user:", e.what());
    }
    // The removal result is ignored, and done, when given, runs either way.
    secrets_.remove(kTokenKey, [done = std::move(done)](bool) {
        if (done) done();
    });
}

void ApiClient::send(const std::string& path, ApiRequest request, Done done) {
    platform::HttpRequest http;
    http.method = std::move(request.method);
    // Callers give only the path, and apiUrl joins it to the configured server.
    http.url = apiUrl(path);
    http.headers = std::move(request.headers);
    http.body = std::move(request.body);
    http.timeout = request.timeout;
    http_.send(std::move(http), [done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
        if (!alive.expired()) done(std::move(result));
    });
}

void ApiClient::sendWithoutToken(const std::string& path, ApiRequest request, Done done) {
    send(path, std::move(request), std::move(done));
}

void ApiClient::sendWithBearer(const std::string& path, ApiRequest request, Done done) {
    // Adds the header only when a token exists, wipes the local copy, and sends without
    // Content-Type or the shared status reactions.
    getToken([this, path, request = std::move(request), done = std::move(done)](std::string token) mutable {
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        platform::wipe(token);
        send(path, std::move(request), std::move(done));
    });
}

void ApiClient::apiFetch(const std::string& path, ApiRequest request, Done done) {
    platform::HttpHeaders headers;
    // Content-Type comes first and only when there is a body, then the caller's headers, then
    // Authorization once the token is read.
    if (request.body) headers.emplace_back("Content-Type", "application/json");
    for (auto& header : request.headers) headers.push_back(std::move(header));
    request.headers = std::move(headers);
    getToken([this, path, request = std::move(request), done = std::move(done)](std::string token) mutable {
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        platform::wipe(token);
        send(path, std::move(request), [this, path, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
            if (alive.expired()) return;
            // The shared reactions run before the caller sees the response, so on a 401 clearing
            // the session has already started when done runs.
            onSharedResponse(path, result);
            done(std::move(result));
        });
    });
}

void ApiClient::onSharedResponse(const std::string& path, const platform::HttpResult& result) {
    // A transport failure with no response triggers neither reaction.
    if (!result.response) return;
    const int status = result.response->status;
    if (status == 401) {
        // The token is no longer valid: sign out here and show the sign-in
        // screen, unless the page is already there.
        clearSession();
        // clearSession is started without waiting for it, so sessionExpired listeners may still
        // find the token in the store.
        events_.sessionExpired.raise();
        if (!navigator_.isOnPath("/login")) navigator_.navigate("/login", true);
        logger_.debug("[Auth] Session rejected by the server:", path);
    } else if (status == 403 && isBannedAnswer(*result.response)) {
        events_.accountBanned.raise();
    }
}

void ApiClient::get(const std::string& path, Done done) { apiFetch(path, ApiRequest{}, std::move(done)); }

void ApiClient::post(const std::string& path, std::optional<Json> body, Done done) {
    ApiRequest request;
    request.method = "POST";
    // post and put always send a body, "{}" by default, so they always carry Content-Type; get and
    // del send none.
    request.body = body ? body->dump() : std::string("{}");
    apiFetch(path, std::move(request), std::move(done));
}

void ApiClient::put(const std::string& path, std::optional<Json> body, Done done) {
    ApiRequest request;
    request.method = "PUT";
    request.body = body ? body->dump() : std::string("{}");
    apiFetch(path, std::move(request), std::move(done));
}

void ApiClient::del(const std::string& path, Done done) {
    ApiRequest request;
    request.method = "DELETE";
    apiFetch(path, std::move(request), std::move(done));
}

bool containsIgnoreCase(std::string_view text, std::string_view word) {
    // Compares characters with both sides lowered. An empty word matches any non-empty text, and
    // an empty text never matches.
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

bool isBannedAnswer(const platform::HttpResponse& response) {
    if (response.status != 403) return false;
    // Parses without throwing; invalid JSON gives a discarded value, and the answer then counts as
    // not banned.
    const Json body = Json::parse(response.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return false;
    // A true `banned` flag decides first; otherwise an `error` text such as "Account Banned" also
    // counts.
    if (body.contains("banned") && body["banned"].is_boolean() && body["banned"].get<bool>()) return true;
    return body.contains("error") && body["error"].is_string() &&
           containsIgnoreCase(body["error"].get<std::string>(), "banned");
}

} // namespace quavel::account
