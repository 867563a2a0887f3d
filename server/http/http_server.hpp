#pragma once
// The HTTP side of the server on libsoup: turns each request into a Request
// for the Router, bounds request bodies before they are buffered, and hands
// WebSocket upgrades on "/" to the realtime endpoint. A request whose work
// goes off the loop is paused meanwhile, so other requests are answered.
#include "core/gobject_ptr.hpp"
#include "core/logger.hpp"
#include "core/worker_pool.hpp"
#include "http/router.hpp"

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <string>

namespace quavel::server {

// Receives each accepted WebSocket with the query of its address.
using WebSocketAcceptor = std::function<void(SoupWebsocketConnection*, const std::map<std::string, std::string>&)>;

class HttpServer {
public:
    HttpServer(const Router& router, Logger& logger, WorkerPool& workers, WebSocketAcceptor acceptWebSocket);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Listens on host:port (port 0 picks a free one); returns the bound port.
    // Throws std::runtime_error when the address cannot be used.
    int listen(const std::string& host, int port);
    void stop();

private:
    static void onEarly(SoupServer*, SoupServerMessage*, const char*, GHashTable*, gpointer self);
    static void onRequest(SoupServer*, SoupServerMessage*, const char* path, GHashTable* query, gpointer self);
    static void onWebSocket(SoupServer*, SoupServerMessage*, const char* path, SoupWebsocketConnection*, gpointer self);
    static void onChunk(SoupServerMessage* message, GBytes* chunk, gpointer self);
    void refuseOversized(SoupServerMessage* message, std::size_t limit, const std::string& text);
    void answerLater(SoupServerMessage* message, OffLoop later);
    void answerAwaited(SoupServerMessage* message, Awaited awaited);

    const Router& router_;
    Logger& logger_;
    WorkerPool& workers_;
    WebSocketAcceptor acceptWebSocket_;
    GObjectPtr<SoupServer> server_;
};

} // namespace quavel::server
