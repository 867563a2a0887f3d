#pragma once
// What the endpoint areas share: the stores, the mail drop, the realtime hub
// and the server's settings. Each area adds its routes to the one Router.
#include "accounts/account_store.hpp"
#include "accounts/admin_store.hpp"
#include "accounts/legacy_data_store.hpp"
#include "accounts/registration_requests.hpp"
#include "accounts/sign_in_limits.hpp"
#include "accounts/token_store.hpp"
#include "accounts/verification_codes.hpp"
#include "ai/ai_forwarder.hpp"
#include "ai/ai_provider_store.hpp"
#include "ai/ai_settings.hpp"
#include "cloud/cloud_store.hpp"
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "http/router.hpp"
#include "mail/outbox.hpp"
#include "realtime/realtime_hub.hpp"
#include "releases/published_release.hpp"
#include "settings/server_settings.hpp"

#include <cstddef>
#include <cstdint>

namespace quavel::server {

struct ApiSettings {
    bool devEndpoints = false;
    bool cloudEnabled = true;
    std::size_t cloudMaxBytes = 64 * 1024 * 1024;
    // --s3-endpoint: the object store's address instead of the R2 account's own.
    std::string s3Endpoint;
    std::int64_t sessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    std::int64_t adminSessionLifetimeMs = 12LL * 60 * 60 * 1000;
    std::int64_t realtimeTokenLifetimeMs = 60LL * 60 * 1000;
    // Short: the password travels by e-mail, and it works only once.
    std::int64_t temporaryPasswordLifetimeMs = 60LL * 60 * 1000;
};

struct ApiContext {
    const Clock& clock;
    Logger& logger;
    AccountStore& accounts;
    RegistrationRequests& registrations;
    AdminStore& admins;
    TokenStore& tokens;
    VerificationCodes& codes;
    SignInLimits& signInLimits;
    Outbox& outbox;
    // The data folder's cloud files; the bucket's store is made per request
    // while the console's R2 settings are complete (api/storage_api.cpp).
    CloudStore& cloud;
    LegacyDataStore& legacyData;
    RealtimeHub& realtime;
    // The console's server settings and AI providers (secrets sealed).
    ServerSettings& serverSettings;
    AiProviderStore& aiProviders;
    // Whom the AI endpoints call for each task, with the fallback tiers.
    AiSettings& ai;
    // Runs the parse tasks through those tiers and lists providers' models.
    ai::AiForwarder& aiForwarder;
    ApiSettings settings;
    // A hash of no one's password: a sign-in with an unknown name is checked
    // against it, so it takes as long as a wrong password.
    std::string standInPasswordHash;
    // Set on a --dev server only: tests move its time forward.
    AdjustableClock* devClock = nullptr;
};

// The signed-in account behind a request's bearer token.
struct SignedIn {
    Account account;
    TokenRecord session;
};

// 401 for a missing, unknown or expired token; 403 with `banned` for a banned account.
SignedIn requireAccount(ApiContext& context, const Request& request);
// The administrator id behind a request's administrator token; 401 otherwise.
std::string requireAdmin(ApiContext& context, const Request& request);
// One sign-in attempt, counted against the account (or the name tried) and
// the caller's address.
struct SignInAttempt {
    std::string subjectKey;
    std::string addressKey;
};
// Counts the attempt; 429 with how long to wait when either is locked out.
SignInAttempt beginSignInAttempt(ApiContext& context, std::string subjectKey, const Request& request);
void signInSucceeded(ApiContext& context, const SignInAttempt& attempt);
// Bans or lifts a ban; a ban is announced on the account channel at once.
void setAccountStatus(ApiContext& context, const Account& account, const std::string& status);

// For deleting an account: while the bucket serves, deletes the account's
// copy there (off the loop) and then runs `then` on the loop; with the data
// folder, runs `then` at once (its copy goes with the account's records).
// 502 and `then` never runs when the store refuses.
Reply afterBucketCopyRemoved(ApiContext& context, const std::string& accountId, std::function<Response()> then);

// A route handler calling `Endpoint` (answering a Response or a Reply) with
// the shared context.
template <auto Endpoint>
Handler bound(ApiContext& context) {
    return [&context](const Request& request) -> Reply { return Endpoint(context, request); };
}

void addAuthRoutes(Router& router, ApiContext& context);
void addRegistrationRoutes(Router& router, ApiContext& context);
void addStorageRoutes(Router& router, ApiContext& context);
void addLegacyDataRoutes(Router& router, ApiContext& context);
void addRealtimeRoutes(Router& router, ApiContext& context);
void addAdminRoutes(Router& router, ApiContext& context);
void addSettingsRoutes(Router& router, ApiContext& context);
void addAiRoutes(Router& router, ApiContext& context);
void addDevRoutes(Router& router, ApiContext& context);
// The published release has no part in the shared context: it is the data
// folder's release.json, read by itself.
void addReleaseRoutes(Router& router, PublishedRelease& published);

} // namespace quavel::server
