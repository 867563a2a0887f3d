/*
 * Serves each accepted WebSocket as a Connection owned by the hub's map under a random
 * 16-character id. A Connection first checks the realtime token from the query, answers CONNECTED
 * and arms a timer that disconnects it when the token expires. It then parses each text frame as
 * JSON and acts on its action number. `publish` delivers to every connection attached to a
 * channel. When libsoup reports a socket closed, the connection asks the hub to erase it, which
 * destroys it.
 */
#include "realtime/realtime_hub.hpp"

#include "core/gobject_ptr.hpp"
#include "core/secrets.hpp"

#include <set>
#include <vector>

namespace quavel::server {

namespace {
// Protocol actions used here.
enum Action : int {
    // The protocol's action numbers; the numbers missing from the sequence are actions this file
    // neither sends nor handles.
    Heartbeat = 0,
    Nack = 2,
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

// Error codes of the service that clients act on.
constexpr int kBadRequest = 40000;
constexpr int kTokenError = 40140;
constexpr int kTokenExpired = 40142;
constexpr int kIncompatibleCredentials = 40102;
constexpr int kNotPermitted = 40160;

// The error object carried by ERROR, NACK and DISCONNECTED messages.
nlohmann::json errorInfo(int code, int statusCode, const std::string& message) {
    return {{"code", code}, {"statusCode", statusCode}, {"message", message}};
}

// A missing parameter reads as an empty string, so absent and empty are treated alike by every
// caller.
std::string queryValue(const std::map<std::string, std::string>& query, const char* name) {
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}
} // namespace

class RealtimeHub::Connection {
public:
    // Takes its own reference on the socket. The signal handlers receive `this`, so the Connection
    // must stay at one address; the hub keeps it behind a unique_ptr. The key is the id, "!", and
    // 16 more random characters.
    Connection(RealtimeHub& hub, SoupWebsocketConnection* socket, std::string id)
        : hub_(hub), socket_(SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket))), id_(std::move(id)),
          key_(id_ + "!" + secrets::randomToken().substr(0, 16)) {
        soup_websocket_connection_set_max_incoming_payload_size(socket, hub_.settings_.maxMessageBytes);
        messageHandler_ = g_signal_connect(socket, "message", G_CALLBACK(&Connection::onMessage), this);
        closedHandler_ = g_signal_connect(socket, "closed", G_CALLBACK(&Connection::onClosed), this);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Handlers are disconnected before the close, so neither a late message nor the closed signal
    // can reach a Connection being destroyed, and forget is not re-entered from here.
    ~Connection() {
        g_signal_handler_disconnect(socket_.get(), messageHandler_);
        g_signal_handler_disconnect(socket_.get(), closedHandler_);
        if (isOpen()) soup_websocket_connection_close(socket_.get(), SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }

    // Checks the token and format, then answers CONNECTED or ERROR.
    void start(const std::map<std::string, std::string>& query) {
        const std::string format = queryValue(query, "format");
        // A missing format counts as json.
        if (!format.empty() && format != "json") {
            fail(errorInfo(kBadRequest, 400, "Only format=json is supported"));
            return;
        }
        // Both spellings are accepted; the snake-case one wins when both are given.
        std::string token = queryValue(query, "access_token");
        if (token.empty()) token = queryValue(query, "accessToken");
        const auto record = hub_.tokens_.find(TokenKind::Realtime, token);
        if (!record) {
            // The reason tells a client that sent nothing apart from one whose token was refused.
            fail(errorInfo(kTokenError, 401, token.empty() ? "No access token given" : "Invalid or expired token"));
            return;
        }
        subjectId_ = record->subjectId;
        // With heartbeats=true the client gets HEARTBEAT messages every heartbeatMs; otherwise
        // libsoup pings at the same period in whole seconds, at least 1 (15000 ms gives 15 s, 500
        // ms gives 1 s).
        if (queryValue(query, "heartbeats") == "true")
            heartbeat_ = SourceId(g_timeout_add(static_cast<guint>(hub_.settings_.heartbeatMs), &Connection::onHeartbeat, this));
        else
            soup_websocket_connection_set_keepalive_interval(
                socket_.get(), static_cast<guint>(std::max<std::int64_t>(1, hub_.settings_.heartbeatMs / 1000)));
        // CONNECTED is sent only after the expiry timer is armed.
        armExpiry(record->expiresAt);
        sendConnected();
    }

    const std::string& id() const { return id_; }
    bool attachedTo(const std::string& channel) const { return channels_.count(channel) > 0; }
    bool isOpen() const { return soup_websocket_connection_get_state(socket_.get()) == SOUP_WEBSOCKET_STATE_OPEN; }

    void deliver(const std::string& channel, const std::string& name, const nlohmann::json& data) {
        const std::int64_t now = hub_.clock_.nowMs();
        // Each delivery takes the next serial: the third message on connection "abc" has id
        // "abc:2" and its single item "abc:2:0".
        const std::string messageId = id_ + ":" + std::to_string(serial_++);
        nlohmann::json item = {{"id", messageId + ":0"}, {"name", name}, {"timestamp", now}};
        // Objects and arrays travel as dumped text marked "json"; strings, numbers and other
        // scalars go as they are.
        if (data.is_object() || data.is_array()) {
            item["data"] = data.dump();
            item["encoding"] = "json";
        } else {
            item["data"] = data;
        }
        send({{"action", Message},
              {"channel", channel},
              {"id", messageId},
              {"channelSerial", messageId},
              {"timestamp", now},
              {"messages", nlohmann::json::array({item})}});
    }

    void close(SoupWebsocketCloseCode code) {
        if (isOpen()) soup_websocket_connection_close(socket_.get(), code, nullptr);
    }

private:
    void send(const nlohmann::json& message) {
        // Messages for a socket that is closing or closed are dropped silently.
        if (!isOpen()) return;
        // The replace handler substitutes invalid UTF-8 instead of throwing out of a signal
        // callback.
        const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        soup_websocket_connection_send_text(socket_.get(), text.c_str());
    }

    // A connection-level failure: the client must not keep this socket.
    void fail(const nlohmann::json& error) {
        send({{"action", Error}, {"error", error}});
        close(SOUP_WEBSOCKET_CLOSE_NORMAL);
    }

    void sendConnected() {
        // Announces the hub's settings so the client can size its idle timeout and messages.
        const nlohmann::json details = {{"connectionKey", key_},
                                        {"maxIdleInterval", hub_.settings_.heartbeatMs},
                                        {"connectionStateTtl", hub_.settings_.connectionStateTtlMs},
                                        {"maxMessageSize", hub_.settings_.maxMessageBytes},
                                        {"serverId", "quavel-server"}};
        send({{"action", Connected}, {"connectionId", id_}, {"connectionKey", key_}, {"connectionDetails", details}});
    }

    void armExpiry(std::int64_t expiresAt) {
        // A token already past expiry gives a wait of 0, so the timer fires at once; a very
        // distant expiry is capped at G_MAXUINT because g_timeout_add takes a guint.
        const std::int64_t wait = std::max<std::int64_t>(0, expiresAt - hub_.clock_.nowMs());
        expiry_ = SourceId(g_timeout_add(static_cast<guint>(std::min<std::int64_t>(wait, G_MAXUINT)), &Connection::onExpired, this));
    }

    void handle(const nlohmann::json& message) {
        const auto action = message.find("action");
        if (!message.is_object() || action == message.end() || !action->is_number_integer()) {
            fail(errorInfo(kBadRequest, 400, "Malformed protocol message"));
            return;
        }
        // A missing or non-string channel becomes empty, which Attach then refuses.
        const auto channelField = message.find("channel");
        const std::string channel =
            channelField != message.end() && channelField->is_string() ? channelField->get<std::string>() : "";
        switch (action->get<int>()) {
        // The reply echoes the client's id when it sent one, so it can match the answer.
        case Heartbeat: {
            nlohmann::json reply = {{"action", Heartbeat}};
            if (message.contains("id")) reply["id"] = message["id"];
            send(reply);
            break;
        }
        case Close:
            send({{"action", Closed}});
            close(SOUP_WEBSOCKET_CLOSE_NORMAL);
            break;
        // Only the account channel may be attached; other channels get a channel-level ERROR while
        // the connection stays open.
        case Attach:
            if (channel != kAccountChannel) {
                send({{"action", Error},
                      {"channel", channel},
                      {"error", errorInfo(kNotPermitted, 401, "Channel denied access based on given capability")}});
                break;
            }
            // Attaching twice leaves one entry.
            channels_.insert(channel);
            send({{"action", Attached}, {"channel", channel}, {"flags", 0}, {"channelSerial", id_ + ":attach"}});
            break;
        // Detaching a channel that was never attached still answers DETACHED.
        case Detach:
            channels_.erase(channel);
            send({{"action", Detached}, {"channel", channel}});
            break;
        // Clients may not publish: every message is refused with a NACK carrying its msgSerial
        // back.
        case Message: {
            nlohmann::json nack = {{"action", Nack},
                                   {"count", 1},
                                   {"error", errorInfo(kNotPermitted, 401, "Publishing is not permitted")}};
            if (message.contains("msgSerial")) nack["msgSerial"] = message["msgSerial"];
            send(nack);
            break;
        }
        case Auth:
            renew(message);
            break;
        // Unknown actions are ignored rather than failing the connection.
        default:
            break;
        }
    }

    // The new token must be valid and belong to the same subject as the one that opened the
    // connection; then the expiry timer is re-armed and CONNECTED is sent again with the same id
    // and key.
    void renew(const nlohmann::json& message) {
        const auto auth = message.find("auth");
        std::string token;
        if (auth != message.end() && auth->is_object()) {
            const auto accessToken = auth->find("accessToken");
            if (accessToken != auth->end() && accessToken->is_string()) token = accessToken->get<std::string>();
        }
        const auto record = hub_.tokens_.find(TokenKind::Realtime, token);
        if (!record) {
            fail(errorInfo(kTokenError, 401, "Invalid or expired token"));
            return;
        }
        if (record->subjectId != subjectId_) {
            fail(errorInfo(kIncompatibleCredentials, 401, "The new token belongs to another account"));
            return;
        }
        armExpiry(record->expiresAt);
        sendConnected();
    }

    static void onMessage(SoupWebsocketConnection*, gint type, GBytes* payload, gpointer self) {
        auto* connection = static_cast<Connection*>(self);
        // Binary frames end the connection.
        if (type != SOUP_WEBSOCKET_DATA_TEXT) {
            connection->fail(errorInfo(kBadRequest, 400, "Only text frames are supported"));
            return;
        }
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(payload, &size));
        // Parsing without exceptions yields a discarded value for bad JSON, which fails the
        // connection instead of throwing through GLib.
        const auto parsed = nlohmann::json::parse(data, data + size, nullptr, false);
        if (parsed.is_discarded()) {
            connection->fail(errorInfo(kBadRequest, 400, "Malformed protocol message"));
            return;
        }
        connection->handle(parsed);
    }

    // Runs however the socket closed, except from the destructor, which disconnects this handler
    // first.
    static void onClosed(SoupWebsocketConnection*, gpointer self) {
        auto* connection = static_cast<Connection*>(self);
        // Destroys the connection; nothing may touch it afterwards.
        connection->hub_.forget(connection->id_);
    }

    static gboolean onHeartbeat(gpointer self) {
        static_cast<Connection*>(self)->send({{"action", Heartbeat}});
        // Keeps firing every heartbeatMs for as long as the source lives.
        return G_SOURCE_CONTINUE;
    }

    static gboolean onExpired(gpointer self) {
        auto* connection = static_cast<Connection*>(self);
        // GLib removes this source itself when it returns G_SOURCE_REMOVE, so expiry_ gives up its
        // id here.
        connection->expiry_.release();
        // DISCONNECTED with the token-expired code comes before the close.
        connection->send({{"action", Disconnected}, {"error", errorInfo(kTokenExpired, 401, "Token expired")}});
        connection->close(SOUP_WEBSOCKET_CLOSE_NORMAL);
        return G_SOURCE_REMOVE;
    }

    RealtimeHub& hub_;
    GObjectPtr<SoupWebsocketConnection> socket_;
    std::string id_;
    std::string key_;
    // Kept so a renewal can be refused when its token belongs to another account.
    std::string subjectId_;
    std::set<std::string> channels_;
    // Counts deliveries on this connection and feeds the message ids.
    std::int64_t serial_ = 0;
    gulong messageHandler_ = 0;
    gulong closedHandler_ = 0;
    SourceId heartbeat_;
    SourceId expiry_;
};

RealtimeHub::RealtimeHub(TokenStore& tokens, const Clock& clock, Logger& logger, RealtimeSettings settings)
    : tokens_(tokens), clock_(clock), logger_(logger), settings_(settings) {}

RealtimeHub::~RealtimeHub() { closeAll(); }

// The connection is in the map before start runs, because start may fail and close the socket, and
// forget must then find it there.
void RealtimeHub::accept(SoupWebsocketConnection* socket, const std::map<std::string, std::string>& query) {
    std::string id = secrets::randomToken().substr(0, 16);
    auto connection = std::make_unique<Connection>(*this, socket, id);
    auto* raw = connection.get();
    connections_.emplace(id, std::move(connection));
    raw->start(query);
}

void RealtimeHub::publish(const std::string& channel, const std::string& name, const nlohmann::json& data) {
    // The ids are collected first and each one is looked up again, so a connection erased during
    // an earlier delivery is skipped rather than touched.
    std::vector<std::string> ids;
    for (const auto& [id, connection] : connections_)
        if (connection->attachedTo(channel)) ids.push_back(id);
    for (const auto& id : ids) {
        const auto found = connections_.find(id);
        if (found != connections_.end()) found->second->deliver(channel, name, data);
    }
    // The count is of connections that were attached, including any removed before their delivery.
    logger_.info("[realtime] published", name + " on " + channel + " to " + std::to_string(ids.size()) + " connection(s)");
}

void RealtimeHub::closeAll() {
    // Each close may call forget(); take them out of the map first.
    auto closing = std::move(connections_);
    // Leaves the member map definitely empty after the move, so forget calls made while closing
    // find nothing.
    connections_.clear();
    // Destroying each connection disconnects its handlers and closes its socket if still open.
    closing.clear();
}

// Erasing destroys the Connection; an unknown id does nothing.
void RealtimeHub::forget(const std::string& connectionId) { connections_.erase(connectionId); }

} // namespace quavel::server
