#pragma once
// What the endpoint areas share: the stores, the mail drop, the realtime hub
// and the server's settings. Each area adds its routes to the one Router.
#include "accounts/account_store.hpp"
#include "accounts/admin_store.hpp"
#include "accounts/legacy_data_store.hpp"
#include "accounts/token_store.hpp"
#include "accounts/verification_codes.hpp"
#include "cloud/cloud_store.hpp"
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "http/router.hpp"
#include "mail/outbox.hpp"
#include "realtime/realtime_hub.hpp"

#include <cstddef>
#include <cstdint>

namespace quavel::server {

struct ApiSettings {
    bool devEndpoints = false;
    bool cloudEnabled = true;
    std::size_t cloudMaxBytes = 64 * 1024 * 1024;
    std::int64_t sessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    std::int64_t adminSessionLifetimeMs = 12LL * 60 * 60 * 1000;
    std::int64_t realtimeTokenLifetimeMs = 60LL * 60 * 1000;
    std::int64_t temporaryPasswordLifetimeMs = 24LL * 60 * 60 * 1000;
};

struct ApiContext {
    const Clock& clock;
    Logger& logger;
    AccountStore& accounts;
    AdminStore& admins;
    TokenStore& tokens;
    VerificationCodes& codes;
    Outbox& outbox;
    CloudStore& cloud;
    LegacyDataStore& legacyData;
    RealtimeHub& realtime;
    ApiSettings settings;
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
// Bans or lifts a ban; a ban is announced on the account channel at once.
void setAccountStatus(ApiContext& context, const Account& account, const std::string& status);

// A route handler calling `Endpoint` with the shared context.
template <Response (*Endpoint)(ApiContext&, const Request&)>
Handler bound(ApiContext& context) {
    return [&context](const Request& request) { return Endpoint(context, request); };
}

void addAuthRoutes(Router& router, ApiContext& context);
void addStorageRoutes(Router& router, ApiContext& context);
void addLegacyDataRoutes(Router& router, ApiContext& context);
void addRealtimeRoutes(Router& router, ApiContext& context);
void addAdminRoutes(Router& router, ApiContext& context);
void addDevRoutes(Router& router, ApiContext& context);

} // namespace quavel::server
