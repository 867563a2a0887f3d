/*
 * Connects libsoup's server callbacks to the Router. An early handler looks up the route's
 * BodyRule before any body byte is read; it refuses a stated Content-Length past the limit, and
 * otherwise leaves the limit on the message for onChunk to count against. onRequest builds a
 * Request and dispatches it, then answers at once, or pauses the message while an Awaited answer
 * or OffLoop work on the WorkerPool runs, and unpauses once the real answer is set. WebSocket
 * upgrades skip the Router: onRequest leaves their status unset on "/" so libsoup completes the
 * handshake, and onWebSocket passes the connection and its decoded query to the acceptor.
 */
#include "http/http_server.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quavel::server {

namespace {
// Keys for per-message data set with g_object_set_data: onEarly writes the body limit, the running
// byte count and any custom 413 text, and onChunk reads them back for the same message.
constexpr const char* kBodyLimitKey = "quavel-body-limit";
constexpr const char* kBodySeenKey = "quavel-body-seen";
constexpr const char* kTooLargeTextKey = "quavel-body-too-large-text";

// Taking the string by value leaves the caller's text unchanged; the unsigned char parameter keeps
// std::tolower defined for bytes above 127.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A null table gives an empty map, and a key without a value maps to "", so a bare "?flag" is
// still present for queryValue.
std::map<std::string, std::string> queryMap(GHashTable* query) {
    std::map<std::string, std::string> values;
    if (!query) return values;
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, query);
    while (g_hash_table_iter_next(&iter, &key, &value))
        values[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
    return values;
}

bool isWebSocketUpgrade(SoupServerMessage* message) {
    const char* upgrade =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Upgrade");
    // A case-insensitive substring test, so "WebSocket" and a list that contains "websocket" both
    // count as an upgrade.
    return upgrade && lowerCase(upgrade).find("websocket") != std::string::npos;
}

// Replacing headers lets a route's header override one of the same name. SOUP_MEMORY_COPY copies
// the body, so `response` may be destroyed once this returns.
void setResponse(SoupServerMessage* message, const Response& response) {
    soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : response.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                     response.body.size());
}
} // namespace

HttpServer::HttpServer(const Router& router, Logger& logger, WorkerPool& workers, WebSocketAcceptor acceptWebSocket)
    : router_(router), logger_(logger), workers_(workers), acceptWebSocket_(std::move(acceptWebSocket)),
      server_(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "server-header", "quavel-server", nullptr))) {
    // The early handler runs once the headers are in and before the body is read, so limits apply
    // before anything is buffered; the null path registers it for every path.
    soup_server_add_early_handler(server_.get(), nullptr, &HttpServer::onEarly, this, nullptr);
    soup_server_add_handler(server_.get(), nullptr, &HttpServer::onRequest, this, nullptr);
    soup_server_add_websocket_handler(server_.get(), nullptr, nullptr, nullptr, &HttpServer::onWebSocket, this,
                                      nullptr);
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::listen(const std::string& host, int port) {
    // The host must be a literal IP address, because no name lookup is done here.
    GObjectPtr<GInetAddress> inet(g_inet_address_new_from_string(host.c_str()));
    if (!inet) throw std::runtime_error("not an IP address: " + host);
    GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(inet.get(), static_cast<guint16>(port)));
    GError* rawError = nullptr;
    if (!soup_server_listen(server_.get(), address.get(), static_cast<SoupServerListenOptions>(0), &rawError)) {
        GErrorPtr error(rawError);
        throw std::runtime_error(error->message);
    }
    // The port is read back from the first listening URI, so port 0 returns the port the system
    // picked; with no URI the result is 0.
    GSList* uris = soup_server_get_uris(server_.get());
    int bound = 0;
    if (uris) bound = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return bound;
}

void HttpServer::stop() {
    // Disconnecting closes the listening sockets; the null check covers a server_ that was never
    // created.
    if (server_) soup_server_disconnect(server_.get());
}

void HttpServer::refuseOversized(SoupServerMessage* message, std::size_t limit, const std::string& text) {
    auto* body = soup_server_message_get_request_body(message);
    // Accumulation is turned off and the buffered part is dropped, so the rest of an oversized
    // body is not kept in memory. Connection: close is set because the unread rest of that body
    // would otherwise stay on the connection. With a limit of 65536 and no custom text, the answer
    // says "larger than the limit of 65536 bytes".
    soup_message_body_set_accumulate(body, FALSE);
    soup_message_body_truncate(body);
    const Response response = Response::error(
        413, text.empty() ? "The request body is larger than the limit of " + std::to_string(limit) + " bytes" : text);
    setResponse(message, response);
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
}

void HttpServer::onEarly(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
    auto* server = static_cast<HttpServer*>(self);
    const std::string method = soup_server_message_get_method(message);
    const char* path = g_uri_get_path(soup_server_message_get_uri(message));
    // A null path falls back to "/". A request with Content-Length 70000 on a route with the 65536
    // default is refused just below, before any of its body arrives.
    const BodyRule rule = server->router_.bodyRuleFor(method, path ? path : "/");
    const std::size_t limit = rule.maxBytes;
    auto* headers = soup_server_message_get_request_headers(message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > limit) {
        server->refuseOversized(message, limit, rule.tooLargeText);
        return;
    }
    // Bodies without a stated length are counted as they arrive.
    g_object_set_data(G_OBJECT(message), kBodyLimitKey, GSIZE_TO_POINTER(limit));
    if (!rule.tooLargeText.empty())
        g_object_set_data_full(G_OBJECT(message), kTooLargeTextKey, g_strdup(rule.tooLargeText.c_str()), g_free);
    g_object_set_data(G_OBJECT(message), kBodySeenKey, GSIZE_TO_POINTER(0));
    // got-chunk fires for each piece of the body as it arrives, and onChunk keeps the running
    // total.
    g_signal_connect(message, "got-chunk", G_CALLBACK(&HttpServer::onChunk), self);
}

void HttpServer::onChunk(SoupServerMessage* message, GBytes* chunk, gpointer self) {
    // A status that is already set, such as one from an earlier refusal, makes later chunks return
    // here, so an oversized body is refused only once. Against a 65536 limit, chunks of 40000 and
    // 30000 bytes reach 70000 on the second chunk and trigger the refusal.
    if (soup_server_message_get_status(message) != 0) return;
    const std::size_t limit = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(message), kBodyLimitKey));
    const std::size_t seen =
        GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(message), kBodySeenKey)) + g_bytes_get_size(chunk);
    g_object_set_data(G_OBJECT(message), kBodySeenKey, GSIZE_TO_POINTER(seen));
    if (seen > limit) {
        const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(message), kTooLargeTextKey));
        static_cast<HttpServer*>(self)->refuseOversized(message, limit, text ? text : "");
    }
}

void HttpServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                           gpointer self) {
    auto* server = static_cast<HttpServer*>(self);
    // The upgrade check comes before any Request is built, so a handshake never reaches the
    // Router.
    if (isWebSocketUpgrade(message)) {
        // Leaving the status unset lets libsoup complete the handshake.
        if (std::string_view(path) != "/") setResponse(message, Response::error(404, "Not found"));
        return;
    }
    Request request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    request.query = queryMap(query);
    if (const char* peer = soup_server_message_get_remote_host(message)) request.peerAddress = peer;
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer headers) {
            // Names are lower-cased to match Request::header, and insert_or_assign keeps the last
            // value of a repeated header.
            static_cast<std::map<std::string, std::string>*>(headers)->insert_or_assign(lowerCase(name), value);
        },
        &request.headers);
    // Flattening joins the accumulated chunks into one buffer; a null data pointer leaves the body
    // empty.
    GBytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(message)));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
    if (data) request.body.assign(data, size);

    // The route text is captured by value because the failure logger can run later, after the
    // Request has been moved into dispatch.
    const std::string route = request.method + " " + path;
    Reply reply = server->router_.dispatch(std::move(request), [server, route](const std::string& failure) {
        server->logger_.error("[http] request failed:", route + ": " + failure);
    });
    // The Reply is checked in this order: an answer now, then an awaited answer; anything else is
    // taken as OffLoop work.
    if (const Response* now = reply.now()) setResponse(message, *now);
    else if (Awaited* awaited = reply.awaited()) server->answerAwaited(message, std::move(*awaited));
    else server->answerLater(message, std::move(reply.later()));
}

namespace {
// A paused request, kept until its answer; it notes when the client leaves.
struct Held {
    // The extra reference keeps the message alive after the handler returns. The disconnected
    // handler writes through the address of `gone`, so Held must stay in place: copying is
    // deleted, and callers keep it behind a shared_ptr.
    explicit Held(SoupServerMessage* held) : message(SOUP_SERVER_MESSAGE(g_object_ref(held))) {
        handler = g_signal_connect(
            held, "disconnected",
            G_CALLBACK(+[](SoupServerMessage*, gpointer gone) { *static_cast<bool*>(gone) = true; }), &gone);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Disconnecting the handler on destruction stops a later "disconnected" signal from writing
    // into a freed Held.
    ~Held() { g_signal_handler_disconnect(message.get(), handler); }
    GObjectPtr<SoupServerMessage> message;
    bool gone = false;
    gulong handler = 0;
};
} // namespace

void HttpServer::answerAwaited(SoupServerMessage* message, Awaited awaited) {
    auto held = std::make_shared<Held>(message);
    // As for work off the loop: a status now, replaced by the real answer.
    soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
    soup_server_message_pause(message);
    // `answered` drops any call after the first, and `gone` skips a client that has already left.
    // The shared Held keeps the message alive for as long as the callback exists.
    awaited.start([held, answered = std::make_shared<bool>(false)](const Response& response) {
        if (*answered || held->gone) return;
        *answered = true;
        setResponse(held->message.get(), response);
        soup_server_message_unpause(held->message.get());
    });
}

void HttpServer::answerLater(SoupServerMessage* message, OffLoop later) {
    // Kept by the job and its finish step; both are let go on the loop.
    auto held = std::make_shared<Held>(message);
    // The job runs on a worker and calls work() there. It returns a closure that the pool runs on
    // the loop, so finish() builds the Response and sets it on the loop.
    auto job = [work = std::move(later.work), held]() -> WorkerPool::Finish {
        return [finish = work(), held] {
            // A client that left meanwhile gets nothing; its connection is gone.
            if (held->gone) return;
            setResponse(held->message.get(), finish());
            soup_server_message_unpause(held->message.get());
        };
    };
    // A status now, replaced by the real answer: a message left without one
    // is taken for a WebSocket handshake once the handler returns.
    soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
    soup_server_message_pause(message);
    // If the pool refuses the job, the paused message gets a 503 with Retry-After: 1 and is
    // unpaused at once.
    if (!workers_.submit(std::move(job))) {
        Response busy = Response::error(503, "The server is busy. Please try again in a moment.");
        busy.headers = {{"Retry-After", "1"}};
        setResponse(message, busy);
        soup_server_message_unpause(message);
    }
}

void HttpServer::onWebSocket(SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* connection,
                             gpointer self) {
    auto* server = static_cast<HttpServer*>(self);
    // The WebSocket callback receives no query table, so the raw query of the upgrade address is
    // decoded here. GHashTablePtr frees the table after the acceptor returns; the acceptor sees a
    // map built from that table by queryMap.
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    GHashTablePtr query(rawQuery ? soup_form_decode(rawQuery) : nullptr);
    server->acceptWebSocket_(connection, queryMap(query.get()));
}

} // namespace quavel::server
