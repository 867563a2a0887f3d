#pragma once
// A minimal client of the realtime service's published protocol (JSON over a
// WebSocket): token authentication through a callback, one connection with
// resume and the two retry timeouts, channels that attach while someone
// listens, and message delivery by event name.
#include "platform/event_loop.hpp"
#include "platform/websocket_client.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quavel::platform {
class Logger;
}

namespace quavel::account {

using Json = nlohmann::json;

class RealtimeClient;

class RealtimeChannel {
public:
    using Handler = std::function<void(const Json& data)>;
    using FailureHandler = std::function<void(const std::string& message)>;
    using SubscriptionId = std::uint64_t;
    enum class State { Detached, Attaching, Attached, Failed };

    RealtimeChannel(RealtimeClient& client, std::string name) : client_(client), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    State state() const { return state_; }

    // Listens to `event`; connects and attaches when needed. `onFailure` hears
    // when the channel cannot be attached.
    SubscriptionId subscribe(const std::string& event, Handler handler, FailureHandler onFailure = {});
    void unsubscribe(SubscriptionId id);

private:
    friend class RealtimeClient;
    struct Subscription {
        std::string event;
        Handler handler;
        FailureHandler onFailure;
    };
    void onConnected();
    void onTransportLost();
    void onProtocolMessage(const Json& message);
    void sendAttach();

    RealtimeClient& client_;
    std::string name_;
    State state_ = State::Detached;
    std::map<SubscriptionId, Subscription> subscriptions_;
    SubscriptionId nextId_ = 1;
};

class RealtimeClient {
public:
    enum class State { Initialized, Connecting, Connected, Disconnected, Suspended, Closed };

    // Answers a token request: the access token, or an error message.
    using TokenDone = std::function<void(std::optional<std::string> token, std::string error)>;
    using AuthCallback = std::function<void(TokenDone done)>;
    // Builds the connection address from the query parameters.
    using UrlBuilder = std::function<std::string(const std::string& query)>;

    struct Options {
        std::chrono::milliseconds disconnectedRetryTimeout{3000};
        std::chrono::milliseconds suspendedRetryTimeout{10000};
        std::chrono::milliseconds realtimeRequestTimeout{10000};
        std::int64_t connectionStateTtlMs = 120000;
    };

    RealtimeClient(platform::WebSocketClient& sockets, platform::EventLoop& loop, platform::Logger& logger,
                   UrlBuilder url, AuthCallback auth, Options options);
    RealtimeClient(platform::WebSocketClient& sockets, platform::EventLoop& loop, platform::Logger& logger,
                   UrlBuilder url, AuthCallback auth)
        : RealtimeClient(sockets, loop, logger, std::move(url), std::move(auth), Options{}) {}
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient&) = delete;
    RealtimeClient& operator=(const RealtimeClient&) = delete;

    State state() const { return state_; }
    // Starts connecting unless already connected or on the way.
    void connect();
    // Sends CLOSE and drops the connection; nothing is retried afterwards.
    void close();
    // The channel of that name, created on first use.
    RealtimeChannel& channel(const std::string& name);

private:
    friend class RealtimeChannel;
    void send(const Json& message);
    void startAttempt(bool renewToken);
    void openSocket(const std::string& token);
    void onSocketMessage(const std::string& text);
    void onSocketClosed(const std::string& reason);
    void onConnected(const Json& message);
    void onAttemptFailed(const std::string& reason);
    void onTokenRejected();
    void renewOnOpenConnection();
    void dropTransport();
    void armIdleTimer();
    void scheduleRetry();

    platform::WebSocketClient& sockets_;
    platform::EventLoop& loop_;
    platform::Logger& logger_;
    UrlBuilder url_;
    AuthCallback auth_;
    Options options_;

    State state_ = State::Initialized;
    std::unique_ptr<platform::WebSocketConnection> socket_;
    std::uint64_t attempt_ = 0; // bumps whenever older callbacks must be ignored
    std::string connectionKey_;
    std::optional<std::string> token_;
    std::int64_t maxIdleIntervalMs_ = 15000;
    std::int64_t connectionStateTtlMs_;
    std::optional<std::int64_t> disconnectedSinceMs_;
    bool renewedSinceConnected_ = false;
    platform::Timer retryTimer_;
    platform::Timer idleTimer_;
    platform::Timer connectTimer_;
    std::map<std::string, std::unique_ptr<RealtimeChannel>> channels_;
    platform::LifeToken life_;
};

// Decodes a message's `data` by its `encoding`, from the right ("json",
// "utf-8"); an encoding it does not know leaves the rest as it is.
Json decodeMessageData(const Json& data, const std::string& encoding);

} // namespace quavel::account
