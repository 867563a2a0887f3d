/*
 * Fetches realtime access tokens from the account server and owns the realtime client, which is
 * built only when first needed. RealtimeTokenSource calls the server's token route with the bearer
 * credential. If the answer already holds a token string, that token goes to the callback. If the
 * answer carries a keyName, it is posted to the realtime REST endpoint as a token request, and the
 * token in that reply is used. RealtimeNotices builds the client on the first channel() call and
 * wires it to the configured realtime URL and to the token source. close() drops the client, so a
 * later channel() builds a new one.
 */
#include "account/realtime_notices.hpp"

#include "account/api_client.hpp"
#include "account/text_util.hpp"
#include "platform/logger.hpp"

namespace quavel::account {

namespace {

// Gives a token only when details is an object with a non-empty string "token". An empty string, a
// non-string or a non-object all give nullopt, and callers treat that as no token.
std::optional<std::string> tokenOf(const Json& details) {
    if (details.is_object() && details.contains("token") && details["token"].is_string() &&
        !details["token"].get<std::string>().empty())
        return details["token"].get<std::string>();
    return std::nullopt;
}

std::string failureText(const platform::HttpResponse& response, const std::string& fallback) {
    // Parsing does not throw here, so a non-JSON error body becomes a discarded value, fails
    // is_object and leads to the fallback text.
    const Json body = Json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) return body["error"].get<std::string>();
    return fallback;
}


} // namespace

void RealtimeTokenSource::requestToken(RealtimeClient::TokenDone done) {
    // The life-token watch lets the callback return early if the source was destroyed before the
    // reply came. In that case done is never called.
    api_.sendWithBearer("/api/ably/token", ApiRequest{}, [this, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
        if (alive.expired()) return;
        auto fail = [&](const std::string& message) {
            logger_.debug("[Ably] could not get a realtime token:", message);
            done(std::nullopt, message);
        };
        // No response means the transport failed, and its networkError text is reported as the
        // message.
        if (!result.response) return fail(result.networkError);
        const auto& response = *result.response;
        // A response that is not ok reports the server's "error" string when the body has one,
        // else a text such as "Realtime token request failed (503)".
        if (!response.ok())
            return fail(failureText(response,
                                    "Realtime token request failed (" + std::to_string(response.status) + ")"));
        const Json body = Json::parse(response.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return fail("Realtime token answer is not JSON");
        // Token details are checked first, so a body holding both a token and a keyName is used
        // directly without an exchange.
        if (auto token = tokenOf(body)) return done(std::move(token), {});
        // done is moved into the exchange, so from here on only the exchange's callback answers
        // the caller.
        if (body.contains("keyName") && body["keyName"].is_string()) return exchange(body, std::move(done));
        fail("Realtime token answer holds no token");
    });
}

void RealtimeTokenSource::exchange(const Json& tokenRequest, RealtimeClient::TokenDone done) {
    platform::HttpRequest request;
    request.method = "POST";
    // The key name goes into the path percent-encoded, and the whole token request is sent back
    // unchanged as the JSON body.
    request.url = api_.config().realtimeRestUrl("/keys/" + percentEncode(tokenRequest["keyName"].get<std::string>(), ":") +
                                                "/requestToken");
    request.headers = {{"accept", "application/json"}, {"content-type", "application/json"}, {"X-Ably-Version", "6"}};
    request.body = tokenRequest.dump();
    request.timeout = std::chrono::milliseconds(10000);
    api_.http().send(std::move(request), [this, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
        if (alive.expired()) return;
        auto fail = [&](const std::string& message) {
            logger_.debug("[Ably] could not get a realtime token:", message);
            done(std::nullopt, message);
        };
        if (!result.response) return fail(result.networkError);
        if (!result.response->ok())
            return fail(failureText(*result.response, "Realtime token request failed (" +
                                                          std::to_string(result.response->status) + ")"));
        const Json body = Json::parse(result.response->body, nullptr, false);
        // The body is not checked here. A discarded or non-object body just yields no token and
        // the generic exchange message.
        if (auto token = tokenOf(body)) return done(std::move(token), {});
        fail("Realtime token exchange gave no token");
    });
}

RealtimeNotices::RealtimeNotices(ApiClient& api, platform::WebSocketClient& sockets, platform::EventLoop& loop,
                                 platform::Logger& logger, RealtimeClient::Options options)
    : api_(api), sockets_(sockets), loop_(loop), logger_(logger), options_(options), tokens_(api, logger) {}

RealtimeChannel& RealtimeNotices::channel() {
    // The client is created on first use. Its URL callback reads the config each time it is
    // called. Its token callback goes through tokens_, which is declared before client_ and so is
    // destroyed after it.
    if (!client_) {
        client_ = std::make_unique<RealtimeClient>(
            sockets_, loop_, logger_, [this](const std::string& query) { return api_.config().realtimeUrl(query); },
            [this](RealtimeClient::TokenDone done) { tokens_.requestToken(std::move(done)); }, options_);
    }
    return client_->channel(kRealtimeChannel);
}

void RealtimeNotices::close() {
    // Calling close() with no client is a no-op. Otherwise the client is closed before the reset,
    // and hasClient() turns false until the next channel().
    if (!client_) return;
    client_->close();
    client_.reset();
}

} // namespace quavel::account
