/*
 * Keeps one token-authenticated WebSocket connection to the realtime service and routes its
 * protocol messages to named channels. Each channel attaches while it has subscriptions and hands
 * decoded data to the handlers of the matching event name. startAttempt gets a token through the
 * auth callback, openSocket connects, and CONNECTED moves the client to Connected and makes the
 * channels attach. Later failures go through onAttemptFailed, which picks Disconnected or
 * Suspended and arms the retry timer. attempt_ is bumped whenever callbacks of an older socket or
 * token request must be ignored, and every callback also checks life_.
 */
#include "account/realtime_client.hpp"

#include "account/text_util.hpp"
#include "platform/logger.hpp"

namespace quavel::account {

namespace {

// Protocol message actions.
enum Action : int {
    Heartbeat = 0,
    Connected = 4,
    Disconnected = 6,
    Close = 7,
    Closed = 8,
    Error = 9,
    Attach = 10,
    Attached = 11,
    Detach = 12,
    Detached = 13,
    Message = 15,
    Auth = 17,
};

// Returns the fallback when the object is not an object, lacks the key, or holds a non-integer
// there.
int intField(const Json& object, const char* key, int fallback) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer()) return fallback;
    return object[key].get<int>();
}

std::string textField(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
    return object[key].get<std::string>();
}

// Example: {"error":{"message":"Token expired","code":40142}} gives "Token expired (40142)"; a
// code alone gives "(40142)"; neither gives "unknown error".
std::string errorText(const Json& message) {
    const Json& error = message.contains("error") ? message["error"] : Json();
    std::string text = textField(error, "message");
    const int code = intField(error, "code", 0);
    if (code) text += (text.empty() ? "" : " ") + std::string("(") + std::to_string(code) + ")";
    return text.empty() ? "unknown error" : text;
}

// 40140–40149: the token expired or was revoked; a fresh one fixes it.
bool isTokenError(const Json& message) {
    const Json& error = message.contains("error") ? message["error"] : Json();
    const int code = intField(error, "code", 0);
    return code >= 40140 && code <= 40149;
}


} // namespace

// Steps are peeled from the right. Example: encoding "utf-8/json" with data "{\"a\":1}" first
// parses the JSON, then accepts "utf-8" unchanged, and returns the object. An unknown step, or
// JSON that fails to parse, stops the loop and returns the value as decoded so far.
Json decodeMessageData(const Json& data, const std::string& encoding) {
    Json value = data;
    std::string rest = encoding;
    while (!rest.empty()) {
        const auto slash = rest.rfind('/');
        const std::string step = slash == std::string::npos ? rest : rest.substr(slash + 1);
        if (step == "json" && value.is_string()) {
            Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
            if (parsed.is_discarded()) break;
            value = std::move(parsed);
        } else if (step != "utf-8") {
            break;
        }
        rest = slash == std::string::npos ? std::string() : rest.substr(0, slash);
    }
    return value;
}

// ---- channel ----------------------------------------------------------------

RealtimeChannel::SubscriptionId RealtimeChannel::subscribe(const std::string& event, Handler handler,
                                                           FailureHandler onFailure) {
    const SubscriptionId id = nextId_++;
    subscriptions_.emplace(id, Subscription{event, std::move(handler), std::move(onFailure)});
    // A failed channel is given a fresh try by any new subscription.
    if (state_ == State::Failed) state_ = State::Detached;
    // While the client is connecting, onConnected attaches later, so nothing is sent here;
    // connect() returns at once if an attempt is already running.
    if (client_.state() == RealtimeClient::State::Connected) {
        if (state_ == State::Detached) sendAttach();
    } else {
        client_.connect();
    }
    return id;
}

// Removing the last subscription sends no DETACH; the channel keeps its state.
void RealtimeChannel::unsubscribe(SubscriptionId id) { subscriptions_.erase(id); }

void RealtimeChannel::sendAttach() {
    state_ = State::Attaching;
    client_.send({{"action", Attach}, {"channel", name_}});
}

void RealtimeChannel::onConnected() {
    // A Failed channel stays failed until a new subscribe resets it.
    if (!subscriptions_.empty() && state_ != State::Failed) sendAttach();
}

void RealtimeChannel::onTransportLost() {
    // Failed survives a lost transport so that a reconnect does not re-attach it on its own.
    if (state_ != State::Failed) state_ = State::Detached;
}

void RealtimeChannel::onProtocolMessage(const Json& message) {
    switch (intField(message, "action", -1)) {
    case Attached:
        state_ = State::Attached;
        break;
    case Detached:
        // The service let go of the channel; take it back at once.
        if (!subscriptions_.empty()) sendAttach();
        else state_ = State::Detached;
        break;
    case Error: {
        state_ = State::Failed;
        const std::string text = errorText(message);
        // Iterates over a copy so a failure handler may unsubscribe without invalidating the loop.
        auto subscriptions = subscriptions_;
        for (auto& [id, s] : subscriptions)
            if (s.onFailure) s.onFailure(text);
        break;
    }
    case Message: {
        // Messages that arrive before ATTACHED, or after the transport dropped the channel to
        // Detached, are discarded.
        if (state_ != State::Attached || !message.contains("messages") || !message["messages"].is_array()) break;
        for (const Json& item : message["messages"]) {
            const std::string name = textField(item, "name");
            const Json data = decodeMessageData(item.value("data", Json()), textField(item, "encoding"));
            auto subscriptions = subscriptions_; // a handler may unsubscribe
            for (auto& [id, s] : subscriptions)
                if (s.event == name && subscriptions_.count(id)) s.handler(data);
        }
        break;
    }
    default:
        break;
    }
}

// ---- client -----------------------------------------------------------------

RealtimeClient::RealtimeClient(platform::WebSocketClient& sockets, platform::EventLoop& loop,
                               platform::Logger& logger, UrlBuilder url, AuthCallback auth, Options options)
    : sockets_(sockets), loop_(loop), logger_(logger), url_(std::move(url)), auth_(std::move(auth)),
      options_(options), connectionStateTtlMs_(options.connectionStateTtlMs), retryTimer_(loop), idleTimer_(loop),
      connectTimer_(loop) {}

RealtimeClient::~RealtimeClient() { close(); }

RealtimeChannel& RealtimeClient::channel(const std::string& name) {
    auto& slot = channels_[name];
    // Channels are held by unique_ptr, so the returned reference stays valid as more channels are
    // added.
    if (!slot) slot = std::make_unique<RealtimeChannel>(*this, name);
    return *slot;
}

void RealtimeClient::connect() {
    if (state_ == State::Connecting || state_ == State::Connected) return;
    // Stops a pending retry so it cannot start a second attempt on top of this one.
    retryTimer_.stop();
    startAttempt(false);
}

void RealtimeClient::close() {
    // Bumping the attempt makes any token answer or socket callback still in flight return without
    // effect.
    ++attempt_;
    retryTimer_.stop();
    idleTimer_.stop();
    connectTimer_.stop();
    if (socket_) {
        send({{"action", Close}});
        socket_->close();
        socket_.reset();
    }
    for (auto& [name, channel] : channels_) channel->onTransportLost();
    // The cached token's bytes are overwritten with zeros before it is dropped.
    if (token_) token_->assign(token_->size(), '\0');
    token_.reset();
    state_ = State::Closed;
}

void RealtimeClient::send(const Json& message) {
    if (socket_) socket_->send(message.dump());
}

void RealtimeClient::startAttempt(bool renewToken) {
    const std::uint64_t attempt = ++attempt_;
    state_ = State::Connecting;
    // A cached token is reused unless a renewal is asked for; otherwise the auth callback is asked
    // and its answer is dropped if a newer attempt or close came first.
    if (token_ && !renewToken) {
        openSocket(*token_);
        return;
    }
    auth_([this, attempt, alive = life_.watch()](std::optional<std::string> token, std::string error) {
        if (alive.expired() || attempt != attempt_) return;
        if (!token || token->empty()) {
            onAttemptFailed(error.empty() ? "no token" : error);
            return;
        }
        token_ = std::move(token);
        openSocket(*token_);
    });
}

void RealtimeClient::openSocket(const std::string& token) {
    const std::uint64_t attempt = attempt_;
    std::string query = "format=json&v=6&heartbeats=true&access_token=" + percentEncode(token);
    // The connection key from the last CONNECTED asks the service to resume that connection
    // instead of starting a new one.
    if (!connectionKey_.empty()) query += "&resume=" + percentEncode(connectionKey_);
    platform::WebSocketHandlers handlers;
    auto alive = life_.watch();
    handlers.onMessage = [this, attempt, alive](const std::string& text) {
        if (!alive.expired() && attempt == attempt_) onSocketMessage(text);
    };
    handlers.onClosed = [this, attempt, alive](const std::string& reason) {
        if (!alive.expired() && attempt == attempt_) onSocketClosed(reason);
    };
    sockets_.connect(url_(query), options_.realtimeRequestTimeout, std::move(handlers),
                     [this, attempt, alive](std::unique_ptr<platform::WebSocketConnection> socket, std::string error) {
                         if (alive.expired() || attempt != attempt_) return;
                         if (!socket) {
                             onAttemptFailed(error);
                             return;
                         }
                         socket_ = std::move(socket);
                         // The service must greet us with CONNECTED in time.
                         connectTimer_.start(options_.realtimeRequestTimeout, [this] {
                             dropTransport();
                             onAttemptFailed("no CONNECTED message in time");
                         });
                     });
}

void RealtimeClient::onSocketMessage(const std::string& text) {
    const Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    // Any parsed message counts as activity and pushes the idle deadline back.
    if (state_ == State::Connected) armIdleTimer();
    const int action = intField(message, "action", -1);
    // A message that names a channel is handled only by that channel, or by nobody if the name is
    // unknown; it never reaches the connection-level switch.
    if (message.contains("channel") && message["channel"].is_string()) {
        auto it = channels_.find(message["channel"].get<std::string>());
        if (it != channels_.end()) it->second->onProtocolMessage(message);
        return;
    }
    switch (action) {
    case Connected:
        onConnected(message);
        break;
    case Heartbeat:
        break;
    case Disconnected:
    case Error:
        if (isTokenError(message)) {
            onTokenRejected();
        } else {
            logger_.debug("[Ably] connection error:", errorText(message));
            if (action == Error) token_.reset(); // a refused token is not tried again
            dropTransport();
            onAttemptFailed(errorText(message));
        }
        break;
    case Closed:
        dropTransport();
        onAttemptFailed("closed by the service");
        break;
    case Auth:
        renewOnOpenConnection();
        break;
    default:
        break;
    }
}

void RealtimeClient::onConnected(const Json& message) {
    connectTimer_.stop();
    // CONNECTED on an already open connection answers an AUTH renewal, so channels are not told to
    // attach again.
    const bool renewal = state_ == State::Connected; // a new CONNECTED after AUTH
    state_ = State::Connected;
    renewedSinceConnected_ = false;
    // Clearing this restarts the Suspended clock from the next failure.
    disconnectedSinceMs_.reset();
    const Json details = message.value("connectionDetails", Json::object());
    std::string key = textField(details, "connectionKey");
    // The key is taken from connectionDetails first and from the message top level as a fallback;
    // an empty key keeps the previous one.
    if (key.empty()) key = textField(message, "connectionKey");
    if (!key.empty()) connectionKey_ = key;
    if (details.contains("maxIdleInterval") && details["maxIdleInterval"].is_number())
        maxIdleIntervalMs_ = details["maxIdleInterval"].get<std::int64_t>();
    if (details.contains("connectionStateTtl") && details["connectionStateTtl"].is_number())
        connectionStateTtlMs_ = details["connectionStateTtl"].get<std::int64_t>();
    armIdleTimer();
    if (!renewal)
        for (auto& [name, channel] : channels_) channel->onConnected();
}

void RealtimeClient::armIdleTimer() {
    if (maxIdleIntervalMs_ <= 0) return;
    // Example: with the default 15000 ms idle interval and 10000 ms request timeout, 25000 ms
    // without any message drops the socket and reconnects with the cached token.
    idleTimer_.start(std::chrono::milliseconds(maxIdleIntervalMs_) + options_.realtimeRequestTimeout, [this] {
        logger_.debug("[Ably] connection idle, reconnecting");
        dropTransport();
        startAttempt(false);
    });
}

void RealtimeClient::onSocketClosed(const std::string& reason) {
    const bool wasConnected = state_ == State::Connected;
    socket_.reset();
    idleTimer_.stop();
    connectTimer_.stop();
    for (auto& [name, channel] : channels_) channel->onTransportLost();
    // Only a drop after CONNECTED retries at once; a socket that closes during connecting counts
    // as a failed attempt and waits for the retry timer.
    if (wasConnected) {
        // A drop while connected: try to resume at once before waiting.
        logger_.debug("[Ably] connection lost:", reason);
        startAttempt(false);
    } else {
        onAttemptFailed(reason);
    }
}

void RealtimeClient::onTokenRejected() {
    dropTransport();
    token_.reset();
    // Reset on every CONNECTED, so only one immediate renewal is tried per connected period.
    if (renewedSinceConnected_) {
        // A fresh token was refused too: wait like any failure instead of
        // asking for tokens in a tight loop.
        onAttemptFailed("fresh token rejected");
        return;
    }
    logger_.debug("[Ably] token rejected, renewing");
    renewedSinceConnected_ = true;
    startAttempt(true);
}

void RealtimeClient::renewOnOpenConnection() {
    const std::uint64_t attempt = attempt_;
    // The AUTH message from the service asks for a new token on the open connection; a failed
    // renewal is only logged and the connection stays as it is.
    auth_([this, attempt, alive = life_.watch()](std::optional<std::string> token, std::string error) {
        if (alive.expired() || attempt != attempt_) return;
        if (!token || token->empty()) {
            logger_.debug("[Ably] token renewal failed:", error);
            return;
        }
        token_ = std::move(token);
        send({{"action", Auth}, {"auth", {{"accessToken", *token_}}}});
    });
}

// state_ is left unchanged here; each caller follows with onAttemptFailed or startAttempt, which
// set it.
void RealtimeClient::dropTransport() {
    ++attempt_; // silence the old socket's callbacks
    idleTimer_.stop();
    connectTimer_.stop();
    socket_.reset();
    for (auto& [name, channel] : channels_) channel->onTransportLost();
}

void RealtimeClient::onAttemptFailed(const std::string& reason) {
    logger_.debug("[Ably] connection attempt failed:", reason);
    socket_.reset();
    const std::int64_t now = loop_.monotonicMs();
    if (!disconnectedSinceMs_) disconnectedSinceMs_ = now;
    // Example: the first failure at 1000 ms sets the clock; with a 120000 ms TTL, a failure at
    // 121000 ms or later gives Suspended and the 10000 ms retry, while an earlier one gives
    // Disconnected and the 3000 ms retry.
    state_ = now - *disconnectedSinceMs_ >= connectionStateTtlMs_ ? State::Suspended : State::Disconnected;
    scheduleRetry();
}

void RealtimeClient::scheduleRetry() {
    const auto delay =
        state_ == State::Suspended ? options_.suspendedRetryTimeout : options_.disconnectedRetryTimeout;
    retryTimer_.start(delay, [this] {
        // Re-use the token unless it was the reason; an expired one comes back
        // as a token error and is renewed then.
        startAttempt(false);
    });
}

} // namespace quavel::account
