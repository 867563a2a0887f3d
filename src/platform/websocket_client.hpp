#pragma once
// WebSocket seam: text frames only. A connection reports each received frame
// and its end on the event loop; destroying it closes it and silences its
// callbacks.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quavel::platform {

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    virtual void send(const std::string& text) = 0;
    // Starts a normal close; onClosed follows unless the connection is destroyed first.
    virtual void close() = 0;
};

struct WebSocketHandlers {
    std::function<void(const std::string& text)> onMessage;
    // The socket ended (by either side or by an error); `reason` is for the log.
    std::function<void(const std::string& reason)> onClosed;
};

class WebSocketClient {
public:
    // Exactly one of `connection` (opened) or `error` (could not open) is set.
    using ConnectDone = std::function<void(std::unique_ptr<WebSocketConnection> connection, std::string error)>;
    virtual ~WebSocketClient() = default;
    // Opens `url` (ws:// or wss://). The handlers apply once the connection
    // exists; `done` runs on the loop, never inside connect() itself.
    virtual void connect(const std::string& url, std::chrono::milliseconds timeout, WebSocketHandlers handlers,
                         ConnectDone done) = 0;
};

} // namespace quavel::platform
