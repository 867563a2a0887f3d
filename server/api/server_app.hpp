#pragma once
// The whole server assembled: storage in the data folder, the endpoint areas
// on one router, the realtime hub and the HTTP listener.
#include "api/api_context.hpp"
#include "db/database.hpp"
#include "http/http_server.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace quavel::server {

struct ServerConfig {
    std::filesystem::path dataDir;
    ApiSettings api;
    RealtimeSettings realtime;
};

class ServerApp {
public:
    ServerApp(const ServerConfig& config, const Clock& clock, Logger& logger);
    ~ServerApp();

    // Creates the administrator or gives it a new password.
    void setAdministrator(const std::string& email, const std::string& password);
    int listen(const std::string& host, int port) { return http_.listen(host, port); }
    // Stops accepting requests and closes realtime connections.
    void shutdown();

private:
    Database db_;
    AccountStore accounts_;
    AdminStore admins_;
    TokenStore tokens_;
    VerificationCodes codes_;
    Outbox outbox_;
    CloudStore cloud_;
    LegacyDataStore legacyData_;
    RealtimeHub realtime_;
    ApiContext context_;
    Router router_;
    HttpServer http_;
};

} // namespace quavel::server
