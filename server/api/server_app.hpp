#pragma once
// The whole server assembled: storage in the data folder, the endpoint areas
// on one router, the realtime hub, the password-hashing workers and the HTTP
// listener.
#include "ai/stored_ai_settings.hpp"
#include "api/api_context.hpp"
#include "core/sealed_values.hpp"
#include "core/folder_lock.hpp"
#include "core/worker_pool.hpp"
#include "db/database.hpp"
#include "http/http_server.hpp"
#include "mail/mail_sender.hpp"
#include "mail/smtp_mail_sender.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quavel::server {

struct ServerConfig {
    std::filesystem::path dataDir;
    ApiSettings api;
    RealtimeSettings realtime;
    // Where mail goes while SMTP is not set up; none keeps it in the outbox
    // for the dev endpoint.
    MailSender* mailSender = nullptr;
    // Certificates trusted for the SMTP server besides the system's.
    std::optional<std::filesystem::path> smtpCaFile;
    // The clock the dev endpoint moves; set only with --dev (it must be the
    // clock the server runs on).
    AdjustableClock* devClock = nullptr;
    // Password hashes at once (each takes 64 MiB for a tenth of a second) and
    // how many may wait before the server answers 503.
    std::size_t hashingThreads = 2;
    std::size_t hashesWaiting = 32;
    // The time bound of one AI attempt (--ai-attempt-timeout-ms).
    std::int64_t aiAttemptTimeoutMs = 75'000;
    // QUAVEL_SERVER_KEY when set; else the key file in the data folder.
    std::optional<std::string> serverKeyHex;
    // Secret settings given in the environment (name → value); they win
    // over the stored ones.
    std::map<std::string, std::string> environmentSecrets;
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
    FolderLock folderLock_;
    SealedValues sealed_;
    Database db_;
    AccountStore accounts_;
    RegistrationRequests registrations_;
    AdminStore admins_;
    TokenStore tokens_;
    VerificationCodes codes_;
    SignInLimits signInLimits_;
    Outbox outbox_;
    DiskCloudStore cloud_;
    LegacyDataStore legacyData_;
    RealtimeHub realtime_;
    ServerSettings serverSettings_;
    // Before the workers whose jobs (the console's test e-mails) use its client.
    SmtpMailSender smtp_;
    AiProviderStore aiProviders_;
    StoredAiSettings ai_;
    ai::AiForwarder aiForwarder_;
    ApiContext context_;
    PublishedRelease release_;
    Router router_;
    // Destroyed after the listener and before the stores its jobs finish into.
    WorkerPool hashing_;
    HttpServer http_;
};

} // namespace quavel::server
