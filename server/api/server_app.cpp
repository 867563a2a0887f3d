#include "api/server_app.hpp"

#include "accounts/identity.hpp"
#include "ai/offline/offline_parser.hpp"
#include "api/mail_api.hpp"
#include "api/maintenance.hpp"
#include "core/secrets.hpp"

#include <stdexcept>

namespace quavel::server {

namespace {
std::filesystem::path preparedDataDir(const std::filesystem::path& dir) {
    // Accounts, hashes and the mail drop are for this user only. A folder the
    // user already had keeps its permissions.
    if (std::filesystem::create_directories(dir))
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return dir;
}

// The built-in reader, for receipts and statements alike.
ai::OfflineReader offlineReader() {
    return [](AiTask task, std::string_view bytes, std::string_view mimeType) {
        return task == AiTask::Statement ? offline::parseStatement(bytes, mimeType)
                                         : offline::parseReceipt(bytes, mimeType);
    };
}
} // namespace

ServerApp::ServerApp(const ServerConfig& config, const Clock& clock, Logger& logger)
    : folderLock_(preparedDataDir(config.dataDir)),
      sealed_(SealingKey::forServer(config.serverKeyHex, config.dataDir)), db_(config.dataDir / "server.sqlite"),
      accounts_(db_, clock),
      registrations_(db_, clock), admins_(db_, clock), tokens_(db_, clock), codes_(db_, clock),
      // SMTP first once it is configured; smtp_ is made further down and only used from the first send on.
      signInLimits_(db_, clock), outbox_(db_, clock, logger, {&smtp_, config.mailSender}),
      cloud_(db_, clock, config.dataDir / "cloud"), legacyData_(db_),
      realtime_(tokens_, clock, logger, config.realtime),
      serverSettings_(db_, clock, sealed_, config.environmentSecrets), smtp_(serverSettings_, clock, config.smtpCaFile),
      aiProviders_(db_, sealed_),
      ai_(serverSettings_, aiProviders_, logger),
      aiForwarder_(ai_, outbox_, clock, logger, offlineReader(),
                   ai::ForwarderLimits{.attemptTimeoutMs = config.aiAttemptTimeoutMs}),
      context_{.clock = clock,
               .logger = logger,
               .accounts = accounts_,
               .registrations = registrations_,
               .admins = admins_,
               .tokens = tokens_,
               .codes = codes_,
               .signInLimits = signInLimits_,
               .outbox = outbox_,
               .cloud = cloud_,
               .legacyData = legacyData_,
               .realtime = realtime_,
               .serverSettings = serverSettings_,
               .aiProviders = aiProviders_,
               .ai = ai_,
               .aiForwarder = aiForwarder_,
               .settings = config.api,
               .standInPasswordHash = secrets::hashPassword(secrets::randomToken()),
               .devClock = config.devClock},
      release_(config.dataDir / kReleaseFileName, logger),
      hashing_(config.hashingThreads, config.hashesWaiting),
      http_(router_, logger, hashing_,
            [this](SoupWebsocketConnection* socket, const std::map<std::string, std::string>& query) {
                realtime_.accept(socket, query);
            }) {
    // Nothing writes yet, and the folder lock keeps other servers out.
    if (const std::size_t removed = cloud_.removeLeftovers())
        logger.info("[cloud] removed unfinished uploads left by an earlier run:", std::to_string(removed));
    // A changed server key leaves the stored secrets sealed for good: say so
    // at once rather than at the first failing call.
    if (const int unopenable = serverSettings_.unopenableSecrets() + aiProviders_.unopenableKeys())
        logger.error("[settings] stored secrets cannot be opened with this server key (QUAVEL_SERVER_KEY or "
                     "server.key changed); type them again in the console:",
                     std::to_string(unopenable));
    addAuthRoutes(router_, context_);
    addRegistrationRoutes(router_, context_);
    addStorageRoutes(router_, context_);
    addLegacyDataRoutes(router_, context_);
    addRealtimeRoutes(router_, context_);
    addAdminRoutes(router_, context_);
    addSettingsRoutes(router_, context_);
    addAiRoutes(router_, context_);
    addMailRoutes(router_, context_, smtp_.client());
    addReleaseRoutes(router_, release_);
    if (config.api.devEndpoints) addDevRoutes(router_, context_);
    router_.setGate(maintenanceGate(serverSettings_));
}

ServerApp::~ServerApp() { shutdown(); }

void ServerApp::setAdministrator(const std::string& email, const std::string& password) {
    const auto normalised = normalisedAdministratorEmail(email);
    if (!normalised) throw std::invalid_argument("--admin-email is not an e-mail address");
    if (password.size() < 8) throw std::invalid_argument("the administrator password needs at least 8 characters");
    admins_.upsert(*normalised, secrets::hashPassword(password));
}

void ServerApp::shutdown() {
    http_.stop();
    realtime_.closeAll();
    // A transfer under way ends now rather than holding up the stop.
    smtp_.stop();
}

} // namespace quavel::server
