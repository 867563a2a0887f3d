/*
 * Turns requests into identities and guards sign-ins. requireAccount and requireAdmin map a bearer
 * token to a session and then to a stored account or administrator, and throw 401 or 403 answers
 * otherwise. beginSignInAttempt and signInSucceeded wrap a sign-in with the rate limiter, keyed by
 * a subject and by the peer address, and are meant to be called in that order. setAccountStatus
 * writes a ban or unban, logs it and announces bans on the account channel.
 */
#include "api/api_context.hpp"

namespace quavel::server {

// Checks run in order: token present, Session-kind token found, account exists, not banned. A
// missing account gives the same 401 text as a bad token. A ban gives 403 with banned: true so the
// program can tell it apart.
SignedIn requireAccount(ApiContext& context, const Request& request) {
    const std::string token = request.bearerToken();
    if (token.empty()) throw ApiError(401, "Not authenticated");
    auto session = context.tokens.find(TokenKind::Session, token);
    if (!session) throw ApiError(401, "Session expired or invalid. Please sign in again.");
    auto account = context.accounts.findById(session->subjectId);
    if (!account) throw ApiError(401, "Session expired or invalid. Please sign in again.");
    if (account->banned()) throw ApiError(403, "Your account has been banned", {{"banned", true}});
    return SignedIn{std::move(*account), std::move(*session)};
}

std::string requireAdmin(ApiContext& context, const Request& request) {
    const std::string token = request.bearerToken();
    if (token.empty()) throw ApiError(401, "Not authenticated");
    // An Admin-kind token alone is not enough: the administrator it names must still exist.
    const auto session = context.tokens.find(TokenKind::Admin, token);
    if (!session || !context.admins.findById(session->subjectId))
        throw ApiError(401, "Administrator session expired or invalid");
    return session->subjectId;
}

SignInAttempt beginSignInAttempt(ApiContext& context, std::string subjectKey, const Request& request) {
    // The address key is "address:" plus the peer address, so one client is limited across all
    // subjects as well as per subject.
    SignInAttempt attempt{std::move(subjectKey), "address:" + request.peerAddress};
    const auto waitMs = context.signInLimits.begin(attempt.subjectKey, attempt.addressKey);
    if (!waitMs) return attempt;
    // Both steps round up. For example, waitMs 61,500 gives 62 seconds and then 2 minutes, while
    // waitMs 1 gives 1 second and "1 minute". retryAfter carries the seconds.
    const std::int64_t seconds = (*waitMs + 999) / 1000;
    const std::int64_t minutes = (seconds + 59) / 60;
    context.logger.warning("[auth] sign-in refused for a while: too many attempts");
    throw ApiError(429,
                   "Too many sign-in attempts. Please wait " + std::to_string(minutes) +
                       (minutes == 1 ? " minute" : " minutes") + " and try again.",
                   {{"retryAfter", seconds}});
}

void signInSucceeded(ApiContext& context, const SignInAttempt& attempt) {
    context.signInLimits.succeeded(attempt.subjectKey, attempt.addressKey);
}

void setAccountStatus(ApiContext& context, const Account& account, const std::string& status) {
    if (status != "active" && status != "banned") throw ApiError(400, "status must be \"active\" or \"banned\"");
    context.accounts.setStatus(account.id, status);
    context.logger.info(status == "banned" ? "[admin] account banned" : "[admin] account ban lifted", account.id);
    // Only a ban is published; lifting one is logged but not announced.
    if (status == "banned") context.realtime.publish(kAccountChannel, "account-banned", {{"userId", account.id}});
}

} // namespace quavel::server
