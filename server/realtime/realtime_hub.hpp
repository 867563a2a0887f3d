#pragma once
// The realtime endpoint: a small subset of the realtime service's published
// JSON protocol over WebSocket — connect with a token we issued, attach the
// "quavel" channel, receive what the server publishes on it, renew the token
// in place, close. Clients cannot publish.
#include "accounts/token_store.hpp"
#include "core/clock.hpp"
#include "core/logger.hpp"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace quavel::server {

inline constexpr const char* kAccountChannel = "quavel";

struct RealtimeSettings {
    // Heartbeat period, announced as maxIdleInterval.
    std::int64_t heartbeatMs = 15000;
    std::int64_t connectionStateTtlMs = 120000;
    std::size_t maxMessageBytes = 64 * 1024;
};

class RealtimeHub {
public:
    RealtimeHub(TokenStore& tokens, const Clock& clock, Logger& logger, RealtimeSettings settings = {});
    RealtimeHub(const RealtimeHub&) = delete;
    RealtimeHub& operator=(const RealtimeHub&) = delete;
    ~RealtimeHub();

    void accept(SoupWebsocketConnection* socket, const std::map<std::string, std::string>& query);
    // Sends one message to every connection attached to `channel`. A JSON
    // object travels as text with the "json" encoding, as the service does.
    void publish(const std::string& channel, const std::string& name, const nlohmann::json& data);
    // Closes every connection (server shutdown).
    void closeAll();
    std::size_t connectionCount() const { return connections_.size(); }

private:
    class Connection;
    friend class Connection;
    void forget(const std::string& connectionId);

    TokenStore& tokens_;
    const Clock& clock_;
    Logger& logger_;
    RealtimeSettings settings_;
    std::map<std::string, std::unique_ptr<Connection>> connections_;
};

} // namespace quavel::server
