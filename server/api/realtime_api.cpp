// Realtime tokens for the signed-in account (the realtime service's TokenDetails).
#include "api/api_context.hpp"

namespace quavel::server {

namespace {
// Issues a Realtime-kind token for the account with the configured lifetime. The capability allows
// only subscribing to the account channel and is sent as a JSON string (dump()), not as a nested
// object.
Response realtimeToken(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const auto issued =
        context.tokens.issue(TokenKind::Realtime, signedIn.account.id, context.settings.realtimeTokenLifetimeMs);
    const nlohmann::json capability = {{kAccountChannel, {"subscribe"}}};
    return Response::json({{"token", issued.token},
                           {"issued", issued.issuedAt},
                           {"expires", issued.expiresAt},
                           {"capability", capability.dump()}});
}
} // namespace

void addRealtimeRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/ably/token", bound<realtimeToken>(context));
}

} // namespace quavel::server
