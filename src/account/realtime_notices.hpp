#pragma once
// The program's one realtime connection: created on first use with tokens
// from the account server, closed at sign-out so the next sign-in connects
// afresh with its own token.
#include "account/realtime_client.hpp"

#include <memory>

namespace quavel::platform {
class EventLoop;
class Logger;
class WebSocketClient;
} // namespace quavel::platform

namespace quavel::account {

class ApiClient;

inline constexpr const char* kRealtimeChannel = "quavel";
inline constexpr const char* kAccountBannedMessage = "account-banned";

// Turns an answer of GET "/api/ably/token" into an access token: token details
// give it directly, a token request is exchanged at the realtime service.
class RealtimeTokenSource {
public:
    RealtimeTokenSource(ApiClient& api, platform::Logger& logger) : api_(api), logger_(logger) {}
    void requestToken(RealtimeClient::TokenDone done);

private:
    void exchange(const Json& tokenRequest, RealtimeClient::TokenDone done);
    ApiClient& api_;
    platform::Logger& logger_;
    platform::LifeToken life_;
};

class RealtimeNotices {
public:
    RealtimeNotices(ApiClient& api, platform::WebSocketClient& sockets, platform::EventLoop& loop,
                    platform::Logger& logger, RealtimeClient::Options options = {});

    // The "quavel" channel of the current client, creating the client if needed.
    RealtimeChannel& channel();
    // Closes the client and forgets it with its channel.
    void close();
    bool hasClient() const { return client_ != nullptr; }
    const RealtimeClient* client() const { return client_.get(); }
    RealtimeClient* client() { return client_.get(); }

private:
    ApiClient& api_;
    platform::WebSocketClient& sockets_;
    platform::EventLoop& loop_;
    platform::Logger& logger_;
    RealtimeClient::Options options_;
    RealtimeTokenSource tokens_;
    std::unique_ptr<RealtimeClient> client_;
};

} // namespace quavel::account
