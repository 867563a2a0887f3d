// Sign-in, recovery, password change, the session check and device
// authorisation. Password hashing runs off the loop (OffLoop); everything
// that reads or writes the database stays on it.
#include "accounts/identity.hpp"
#include "api/auth_common.hpp"
#include "core/secrets.hpp"

namespace quavel::server {

namespace {
constexpr const char* kRecoveryAnswer = "If an account exists for this email, you'll receive your login details shortly.";
constexpr const char* kWrongSignIn = "Invalid email or password";

Response finishLogin(ApiContext& context, const SignInAttempt& attempt, const std::string& accountId,
                     PasswordMatch match, const std::optional<std::string>& temporaryHash) {
    if (match == PasswordMatch::None) throw ApiError(401, kWrongSignIn);
    auto account = context.accounts.findById(accountId);
    // A temporary password used meanwhile by another sign-in is gone.
    if (!account || (match == PasswordMatch::Temporary && account->tempPasswordHash != temporaryHash))
        throw ApiError(401, kWrongSignIn);
    signInSucceeded(context, attempt);
    if (account->banned()) throw ApiError(403, "Your account has been banned", {{"banned", true}});

    const bool temporary = match == PasswordMatch::Temporary;
    if (temporary) context.accounts.clearTemporaryPassword(account->id);
    // A password the operator set is known to them: the user replaces it first.
    nlohmann::json answer = signInAnswer(context, *account, temporary || account->mustChangePassword);
    // Whoever holds the mailed password is the owner of the mailbox: sessions
    // opened with the old password, perhaps by someone who took it, end now.
    if (temporary) context.tokens.endOtherSessions(account->id, answer["token"].get<std::string>());
    context.logger.info(temporary ? "[auth] signed in with a temporary password" : "[auth] signed in", account->id);
    return Response::json(answer);
}

Reply login(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    // The sign-in form sends the user name in `email`; an address works too.
    const std::string login = lowerCased(trimmed(body.requiredText("email", kMaxEmailLength + 64)));
    std::string password = body.requiredText("password", kMaxPasswordLength);
    const auto account = context.accounts.findByLogin(login);
    // Unknown names are counted and checked like known ones, so neither the
    // limit nor the time taken tells which accounts exist.
    const SignInAttempt attempt =
        beginSignInAttempt(context, account ? "account:" + account->id : "login:" + login, request);
    const std::string hash = account ? account->passwordHash : context.standInPasswordHash;
    const auto temporaryHash = account ? liveTemporaryHash(context, *account) : std::nullopt;
    const std::string accountId = account ? account->id : std::string();
    return OffLoop{[&context, attempt, accountId, hash, temporaryHash, password = std::move(password)] {
        const PasswordMatch match = matchPassword(password, hash, temporaryHash);
        return [&context, attempt, accountId, match, temporaryHash] {
            return finishLogin(context, attempt, accountId, match, temporaryHash);
        };
    }};
}

Reply forgotPassword(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const auto account = context.accounts.findByEmail(email);
    const std::string accountId = account && !account->banned() ? account->id : std::string();
    // Hashed whether or not the address is known: the same answer in the same time.
    return OffLoop{[&context, accountId, temporaryPassword = secrets::randomPassword(12)] {
        const std::string hash = secrets::hashPassword(temporaryPassword);
        return [&context, accountId, temporaryPassword, hash] {
            const auto account = accountId.empty() ? std::nullopt : context.accounts.findById(accountId);
            if (account) {
                // A second credential: the real password keeps working until
                // changed, so a stranger's request cannot lock the owner out.
                const std::int64_t lifetime = context.settings.temporaryPasswordLifetimeMs;
                context.accounts.setTemporaryPassword(account->id, hash, context.clock.nowMs() + lifetime);
                context.outbox.send(
                    accountRecoveryMail(account->email, account->username, temporaryPassword, lifetime));
            }
            return Response::json({{"message", kRecoveryAnswer}});
        };
    }};
}

Reply changePassword(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const JsonBody body(request.body);
    const Account& account = signedIn.account;
    if (const auto userId = body.optionalText("userId", 128); userId && *userId != account.id)
        throw ApiError(403, "You can only change your own password");
    std::string newPassword = body.requiredText("newPassword", kMaxPasswordLength);
    requirePasswordLength(newPassword, kMinNewPassword);
    auto current = body.optionalText("currentPassword", kMaxPasswordLength);
    if (current && current->empty()) current.reset();
    // Only a session opened with a temporary password may skip the current one.
    if (!current && !signedIn.session.mustChangePassword) throw ApiError(400, "Current password is required");

    const std::string token = request.bearerToken();
    return OffLoop{[&context, token, accountId = account.id, hash = account.passwordHash,
                    temporaryHash = liveTemporaryHash(context, account), current = std::move(current),
                    newPassword = std::move(newPassword)] {
        const bool matches = !current || matchPassword(*current, hash, temporaryHash) != PasswordMatch::None;
        const std::string newHash = matches ? secrets::hashPassword(newPassword) : std::string();
        return [&context, token, accountId, matches, newHash] {
            // 400, not 401: a wrong entry in a form must not end the session.
            if (!matches) throw ApiError(400, "Current password is incorrect");
            if (!context.tokens.find(TokenKind::Session, token))
                throw ApiError(401, "Session expired or invalid. Please sign in again.");
            context.accounts.setPassword(accountId, newHash);
            context.tokens.clearMustChangePassword(accountId);
            // Whoever knew the old password is signed out everywhere but here.
            context.tokens.endOtherSessions(accountId, token);
            context.logger.info("[auth] password changed, other sessions ended", accountId);
            return Response::json({{"message", "Password updated"}});
        };
    }};
}

Response session(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    return Response::json(
        {{"user", signedIn.account.userRecord()}, {"mustChangePassword", signedIn.session.mustChangePassword}});
}

Response sendDeviceAuthCode(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    // Unknown addresses get the same answer and no mail.
    const auto account = context.accounts.findByEmail(email);
    if (account && !account->banned()) {
        const std::string code = issueCode(context, CodePurpose::DeviceAuthorisation, email);
        context.outbox.send(deviceAuthorisationMail(email, code, context.codes.rules().lifetimeMs));
    }
    return Response::json({{"message", "Confirmation code sent"}});
}

Response verifyDeviceAuthCode(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const std::string code = requiredCode(body);
    requireAcceptedCode(context.codes.check(CodePurpose::DeviceAuthorisation, email, code).check,
                        "Invalid confirmation code");
    return Response::json({{"authorized", true}});
}

} // namespace

void addAuthRoutes(Router& router, ApiContext& context) {
    router.add("POST", "/api/auth/login", bound<login>(context));
    router.add("POST", "/api/auth/forgot-password", bound<forgotPassword>(context));
    router.add("POST", "/api/auth/change-password", bound<changePassword>(context));
    router.add("GET", "/api/auth/session", bound<session>(context));
    router.add("POST", "/api/auth/device-auth/send", bound<sendDeviceAuthCode>(context));
    router.add("POST", "/api/auth/device-auth/verify", bound<verifyDeviceAuthCode>(context));
}

} // namespace quavel::server
