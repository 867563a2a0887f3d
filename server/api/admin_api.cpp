// The administration console's sign-in and account changes.
#include "accounts/identity.hpp"
#include "api/api_context.hpp"
#include "core/secrets.hpp"
#include "http/json_body.hpp"

namespace quavel::server {

namespace {
Reply adminLogin(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = lowerCased(trimmed(body.requiredText("email", kMaxEmailLength + 64)));
    std::string password = body.requiredText("password", kMaxPasswordLength);
    const auto admin = context.admins.findByEmail(email);
    // Limited and timed like the users' sign-in.
    const SignInAttempt attempt = beginSignInAttempt(context, "admin:" + email, request);
    const std::string hash = admin ? admin->passwordHash : context.standInPasswordHash;
    return OffLoop{
        [&context, attempt, adminId = admin ? admin->id : std::string(), hash, password = std::move(password)] {
            const bool matches = secrets::verifyPassword(hash, password);
            return [&context, attempt, adminId, matches] {
                if (!matches || adminId.empty()) throw ApiError(401, "Invalid credentials");
                signInSucceeded(context, attempt);
                const auto session =
                    context.tokens.issue(TokenKind::Admin, adminId, context.settings.adminSessionLifetimeMs);
                context.logger.info("[admin] administrator signed in", adminId);
                return Response::json({{"token", session.token}});
            };
        }};
}

Response updateUser(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const auto account = context.accounts.findById(request.pathParams.at("id"));
    if (!account) throw ApiError(404, "User not found");
    if (const auto status = body.optionalText("status", 16)) setAccountStatus(context, *account, *status);
    return Response::json({{"user", context.accounts.findById(account->id)->userRecord()}});
}
} // namespace

void addAdminRoutes(Router& router, ApiContext& context) {
    router.add("POST", "/api/admin/login", bound<adminLogin>(context));
    router.add("PUT", "/api/admin/users/{id}", bound<updateUser>(context));
}

} // namespace quavel::server
