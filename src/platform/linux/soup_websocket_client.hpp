#pragma once
// The WebSocket seam on libsoup 3, sharing the HTTP client's session (and so
// its TLS verification against the system's certificate store).
#include "platform/linux/soup_http_client.hpp"
#include "platform/websocket_client.hpp"

namespace quavel::platform::linux_impl {

class SoupWebSocketClient : public WebSocketClient {
public:
    explicit SoupWebSocketClient(SoupSession* session);
    ~SoupWebSocketClient() override; // abandons connects still running
    SoupWebSocketClient(const SoupWebSocketClient&) = delete;
    SoupWebSocketClient& operator=(const SoupWebSocketClient&) = delete;

    void connect(const std::string& url, std::chrono::milliseconds timeout, WebSocketHandlers handlers,
                 ConnectDone done) override;

private:
    struct Attempt;
    GObjectPtr<SoupSession> session_;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<std::vector<Attempt*>> attempts_;
};

} // namespace quavel::platform::linux_impl
