// The administration console's sign-in, the platform's figures and the
// accounts: list, ban, password reset, deletion.
#include "accounts/identity.hpp"
#include "api/api_context.hpp"
#include "api/auth_common.hpp"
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

Account requireListedAccount(ApiContext& context, const Request& request) {
    auto account = context.accounts.findById(request.pathParams.at("id"));
    if (!account) throw ApiError(404, "User not found");
    return std::move(*account);
}

// The server never sees a ledger (cloud copies are sealed on the device):
// the transactions it can count are the accounts' older per-table rows.
Response stats(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    return Response::json({{"totalUsers", context.accounts.count()},
                           {"totalTransactions", context.legacyData.rowCount("transactions")}});
}

Response listUsers(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    nlohmann::json users = nlohmann::json::array();
    for (const auto& account : context.accounts.newestFirst()) users.push_back(account.userRecord());
    return Response::json(users);
}

Response updateUser(ApiContext& context, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const Account account = requireListedAccount(context, request);
    if (const auto status = body.optionalText("status", 16)) setAccountStatus(context, account, *status);
    return Response::json({{"user", context.accounts.findById(account.id)->userRecord()}});
}

// The operator knows this password: every session ends, and the next
// sign-in must choose a new one.
Reply resetPassword(ApiContext& context, const Request& request) {
    const std::string adminId = requireAdmin(context, request);
    const JsonBody body(request.body);
    const Account account = requireListedAccount(context, request);
    // Spaces around it are a slip of copying, as in the console's sign-in.
    std::string newPassword = trimmed(body.requiredText("newPassword", kMaxPasswordLength));
    requirePasswordLength(newPassword, kMinRegistrationPassword);
    return OffLoop{[&context, adminId, accountId = account.id, newPassword = std::move(newPassword)] {
        const std::string hash = secrets::hashPassword(newPassword);
        return [&context, adminId, accountId, hash] {
            // Deleted while the password was being hashed.
            if (!context.accounts.findById(accountId)) throw ApiError(404, "User not found");
            context.accounts.setOperatorPassword(accountId, hash);
            context.tokens.endAll(accountId);
            context.logger.info("[admin] password reset by an administrator, every session ended",
                                accountId + " (by " + adminId + ")");
            return Response::json({{"success", true}});
        };
    }};
}

// Everything the server keeps of the account goes in one transaction; the
// cloud copy last, so a file that cannot be removed leaves all as it was.
Response removeAccount(ApiContext& context, const std::string& adminId, const Account& account) {
    context.accounts.remove(account.id, [&] {
        context.tokens.endAll(account.id);
        context.codes.forget(account.email);
        context.registrations.removeFor(account.email);
        for (const auto& key : {"account:" + account.id, "login:" + account.email, "login:" + account.username})
            context.signInLimits.forget(key);
        context.legacyData.removeAll(account.id);
        context.cloud.remove(account.id);
    });
    // A connected program hears it at once; any request of it now gets 401.
    context.realtime.publish(kAccountChannel, "account-deleted", {{"userId", account.id}});
    context.logger.info("[admin] account deleted", account.id + " (by " + adminId + ")");
    return Response::json({{"success", true}});
}

// A copy in the bucket goes first: when the store refuses, the account stays whole.
Reply deleteUser(ApiContext& context, const Request& request) {
    const std::string adminId = requireAdmin(context, request);
    const Account account = requireListedAccount(context, request);
    return afterBucketCopyRemoved(context, account.id, [&context, adminId, account] {
        // Deleted by another request while the store answered.
        if (!context.accounts.findById(account.id)) throw ApiError(404, "User not found");
        return removeAccount(context, adminId, account);
    });
}
} // namespace

void addAdminRoutes(Router& router, ApiContext& context) {
    router.add("POST", "/api/admin/login", bound<adminLogin>(context));
    router.add("GET", "/api/admin/stats", bound<stats>(context));
    router.add("GET", "/api/admin/users", bound<listUsers>(context));
    router.add("PUT", "/api/admin/users/{id}", bound<updateUser>(context));
    router.add("DELETE", "/api/admin/users/{id}", bound<deleteUser>(context));
    router.add("POST", "/api/admin/users/{id}/reset-password", bound<resetPassword>(context));
}

} // namespace quavel::server
