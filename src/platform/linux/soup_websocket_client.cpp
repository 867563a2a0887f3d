/*
 * Opens WebSocket connections on a shared libsoup session and wraps each open one in a
 * SoupWebSocketConnection that forwards text frames and the close to the caller's handlers.
 * connect follows the HTTP client: a heap Attempt registered in the client's list, a timeout that
 * cancels it, and a completion that frees it and calls done once with either a connection or an
 * error text. The alive pointer and the attempt list let the client's destructor cancel connects
 * still running and let late completions discard their result.
 */
#include "platform/linux/soup_websocket_client.hpp"

#include <glib-object.h>
#include <libsoup/soup.h>

#include <algorithm>

namespace quavel::platform::linux_impl {

namespace {

// Owns the connection reference handed over by connect_finish and ties its three signal handlers
// to this object's lifetime.
class SoupWebSocketConnection : public WebSocketConnection {
public:
    SoupWebSocketConnection(SoupWebsocketConnection* connection, WebSocketHandlers handlers)
        : connection_(connection), handlers_(std::move(handlers)) {
        // The handlers get this as user data, so each must be disconnected before the object is
        // freed; the destructor does that first.
        messageHandler_ = g_signal_connect(connection_.get(), "message", G_CALLBACK(onMessage), this);
        closedHandler_ = g_signal_connect(connection_.get(), "closed", G_CALLBACK(onClosed), this);
        errorHandler_ = g_signal_connect(connection_.get(), "error", G_CALLBACK(onError), this);
    }

    ~SoupWebSocketConnection() override {
        g_signal_handler_disconnect(connection_.get(), messageHandler_);
        g_signal_handler_disconnect(connection_.get(), closedHandler_);
        g_signal_handler_disconnect(connection_.get(), errorHandler_);
        // The close comes after the disconnects, so the closed signal it causes reaches neither
        // onClosed nor the caller's handlers.
        if (soup_websocket_connection_get_state(connection_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close(connection_.get(), SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    }

    void send(const std::string& text) override {
        // Frames sent on a connection that is closing or closed are dropped without an error.
        if (soup_websocket_connection_get_state(connection_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_send_text(connection_.get(), text.c_str());
    }

    void close() override {
        if (soup_websocket_connection_get_state(connection_.get()) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close(connection_.get(), SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    }

private:
    static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
        auto* self = static_cast<SoupWebSocketConnection*>(data);
        // Binary frames are ignored; only text frames reach the handler.
        if (type != SOUP_WEBSOCKET_DATA_TEXT || !self->handlers_.onMessage) return;
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
        // Uses the size rather than a terminator, so embedded zero bytes are kept; a null data
        // pointer gives an empty string.
        self->handlers_.onMessage(std::string(bytes ? bytes : "", size));
    }
    static void onError(SoupWebsocketConnection*, GError* error, gpointer data) {
        auto* self = static_cast<SoupWebSocketConnection*>(data);
        // Kept so that onClosed can report it as the reason; only the latest message is kept.
        if (error) self->lastError_ = error->message;
    }
    static void onClosed(SoupWebsocketConnection* connection, gpointer data) {
        auto* self = static_cast<SoupWebSocketConnection*>(data);
        std::string reason = self->lastError_;
        // Without an error, the reason is the close code, e.g. a normal close reads "closed with
        // code 1000".
        if (reason.empty()) reason = "closed with code " + std::to_string(soup_websocket_connection_get_close_code(connection));
        // Nothing of this object may be touched after this call.
        if (self->handlers_.onClosed) self->handlers_.onClosed(reason); // may destroy this object
    }

    GObjectPtr<SoupWebsocketConnection> connection_;
    WebSocketHandlers handlers_;
    gulong messageHandler_ = 0;
    gulong closedHandler_ = 0;
    gulong errorHandler_ = 0;
    std::string lastError_;
};

} // namespace

// One connect in flight, owned by the completion; its fields match the HTTP client's Pending.
struct SoupWebSocketClient::Attempt {
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    WebSocketHandlers handlers;
    ConnectDone done;
    guint timeoutSource = 0;
    bool timedOut = false;
    std::weak_ptr<bool> alive;
    std::weak_ptr<std::vector<Attempt*>> registry;
};

SoupWebSocketClient::SoupWebSocketClient(SoupSession* session)
    : session_(SOUP_SESSION(g_object_ref(session))), alive_(std::make_shared<bool>(true)),
      attempts_(std::make_shared<std::vector<Attempt*>>()) {}

// Only cancels. alive_ then dies with the client, so each completion finds its weak alive expired
// and releases the connection without calling done.
SoupWebSocketClient::~SoupWebSocketClient() {
    for (Attempt* a : *attempts_) g_cancellable_cancel(a->cancellable.get());
}

void SoupWebSocketClient::connect(const std::string& url, std::chrono::milliseconds timeout, WebSocketHandlers handlers,
                                  ConnectDone done) {
    GObjectPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
    if (!message) {
        // An unparsable URL is reported from an idle source, so done never runs inside connect.
        auto* call = new ConnectDone(std::move(done)); // NOLINT: freed by the destroy notify
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<ConnectDone*>(data))(nullptr, "Invalid address");
                return G_SOURCE_REMOVE;
            },
            call, [](gpointer data) { delete static_cast<ConnectDone*>(data); });
        return;
    }
    auto* attempt = new Attempt; // NOLINT: owned by the completion callback
    attempt->handlers = std::move(handlers);
    attempt->done = std::move(done);
    attempt->alive = alive_;
    attempt->registry = attempts_;
    attempts_->push_back(attempt);
    // The same bound as HTTP, e.g. a timeout of 0 ms becomes 1 ms. When it fires it cancels the
    // connect and marks it timed out.
    attempt->timeoutSource = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(1, timeout.count())),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Attempt*>(data);
            self->timeoutSource = 0;
            self->timedOut = true;
            g_cancellable_cancel(self->cancellable.get());
            return G_SOURCE_REMOVE;
        },
        attempt, nullptr);

    // The local GObjectPtr drops this function's reference to the message when connect returns.
    soup_session_websocket_connect_async(
        session_.get(), message.get(), nullptr, nullptr, G_PRIORITY_DEFAULT, attempt->cancellable.get(),
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<Attempt> self(static_cast<Attempt*>(data));
            if (self->timeoutSource) g_source_remove(self->timeoutSource);
            if (auto registry = self->registry.lock())
                registry->erase(std::remove(registry->begin(), registry->end(), self.get()), registry->end());
            GError* error = nullptr;
            SoupWebsocketConnection* connection =
                soup_session_websocket_connect_finish(SOUP_SESSION(source), res, &error);
            // A timeout takes precedence over the cancellation error, so the caller sees
            // "Connection timed out".
            std::string message = self->timedOut ? "Connection timed out" : (error ? error->message : "");
            if (error) g_error_free(error);
            auto alive = self->alive.lock();
            // The client is gone, so a new connection is released here, since nothing would own
            // it.
            if (!alive) {
                if (connection) g_object_unref(connection);
                return;
            }
            if (!connection) {
                // An empty error text is replaced, so a failure always carries a message.
                self->done(nullptr, message.empty() ? "Connection failed" : message);
                return;
            }
            // The wrapper takes over the connection's reference and the handlers; done gets an
            // empty error.
            self->done(std::make_unique<SoupWebSocketConnection>(connection, std::move(self->handlers)), {});
        },
        attempt);
}

} // namespace quavel::platform::linux_impl
