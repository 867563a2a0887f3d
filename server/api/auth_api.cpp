// Sign-in, registration with e-mail codes, recovery, password change, the
// session check and device authorisation.
#include "accounts/identity.hpp"
#include "api/api_context.hpp"
#include "core/secrets.hpp"
#include "http/json_body.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::server {

namespace {
constexpr std::size_t kMinRegistrationPassword = 8;
constexpr std::size_t kMinNewPassword = 6;
constexpr const char* kRecoveryAnswer = "If an account exists for this email, you'll receive your login details shortly.";

std::string requiredEmail(const JsonBody& body) {
    const auto email = normalisedEmail(body.requiredText("email", kMaxEmailLength + 64));
    if (!email) throw ApiError(400, "Enter a valid email address");
    return *email;
}

std::string requiredCode(const JsonBody& body) {
    const std::string code = trimmed(body.requiredText("code", 32));
    const bool sixDigits = code.size() == 6 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
                               return std::isdigit(c) != 0;
                           });
    if (!sixDigits) throw ApiError(400, "Enter the 6-digit code");
    return code;
}

void requirePasswordLength(const std::string& password, std::size_t minimum) {
    if (password.size() < minimum)
        throw ApiError(400, "Password must be at least " + std::to_string(minimum) + " characters");
}

// Turns a refused code into its answer; returns normally only when accepted.
void requireAcceptedCode(CodeCheck check, const char* wrongCodeText) {
    switch (check) {
    case CodeCheck::Accepted: return;
    case CodeCheck::Wrong: throw ApiError(400, wrongCodeText);
    case CodeCheck::Expired: throw ApiError(400, "This code has expired. Please request a new one.");
    case CodeCheck::Missing: throw ApiError(400, "No active code for this email. Please request a new one.");
    case CodeCheck::TooManyAttempts: throw ApiError(429, "Too many wrong attempts. Please request a new code.");
    }
}

std::string issueCode(ApiContext& context, CodePurpose purpose, const std::string& email) {
    auto code = context.codes.issue(purpose, email);
    if (!code) throw ApiError(429, "Too many codes requested. Please try again later.");
    return *code;
}

nlohmann::json signInAnswer(ApiContext& context, const Account& account, bool mustChangePassword) {
    const auto session =
        context.tokens.issue(TokenKind::Session, account.id, context.settings.sessionLifetimeMs, mustChangePassword);
    return {{"user", account.userRecord()},
            {"token", session.token},
            {"dbKey", account.dbKey},
            {"mustChangePassword", mustChangePassword}};
}

Response login(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    // The sign-in form sends the user name in `email`; an address works too.
    const std::string login = lowerCased(trimmed(body.requiredText("email", kMaxEmailLength + 64)));
    const std::string password = body.requiredText("password", kMaxPasswordLength);
    const auto account = context.accounts.findByLogin(login);
    if (!account) throw ApiError(401, "Invalid email or password");

    bool temporary = false;
    if (!secrets::verifyPassword(account->passwordHash, password)) {
        temporary = account->tempPasswordHash && context.clock.nowMs() < account->tempPasswordExpires &&
                    secrets::verifyPassword(*account->tempPasswordHash, password);
        if (!temporary) throw ApiError(401, "Invalid email or password");
    }
    if (account->banned()) throw ApiError(403, "Your account has been banned", {{"banned", true}});
    context.logger.info(temporary ? "[auth] signed in with a temporary password" : "[auth] signed in", account->id);
    return Response::json(signInAnswer(context, *account, temporary));
}

Response initiateRegister(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    PendingRegistration registration;
    registration.name = trimmed(body.optionalText("name", kMaxNameLength).value_or(""));
    registration.email = requiredEmail(body);
    registration.username = normalisedUsername(body.requiredText("username", kMaxUsernameLength + 64));
    if (const auto problem = usernameProblem(registration.username)) throw ApiError(400, "Username: " + *problem);
    const std::string password = body.requiredText("password", kMaxPasswordLength);
    requirePasswordLength(password, kMinRegistrationPassword);
    registration.termsVersion = trimmed(body.requiredText("termsVersion", 32));

    if (context.accounts.findByEmail(registration.email))
        throw ApiError(409, "An account with this email already exists");
    if (context.accounts.findByUsername(registration.username)) throw ApiError(409, "Username is already taken");

    registration.passwordHash = secrets::hashPassword(password);
    const std::string code = issueCode(context, CodePurpose::Registration, registration.email);
    context.accounts.savePending(registration);
    context.outbox.send(registrationCodeMail(registration.email, code));
    return Response::json({{"message", "Verification code sent"}});
}

Response resendRegisterCode(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    if (!context.accounts.findPending(email)) throw ApiError(404, "No registration is waiting for this email");
    const std::string code = issueCode(context, CodePurpose::Registration, email);
    context.outbox.send(registrationCodeMail(email, code));
    return Response::json({{"message", "Verification code sent"}});
}

Response confirmRegister(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const std::string code = requiredCode(body);
    const auto pending = context.accounts.findPending(email);
    if (!pending) throw ApiError(400, "No registration is waiting for this email");
    requireAcceptedCode(context.codes.check(CodePurpose::Registration, email, code), "Invalid verification code");

    // Someone may have taken the name or address while the code was on its way.
    if (context.accounts.findByEmail(pending->email)) throw ApiError(409, "An account with this email already exists");
    if (context.accounts.findByUsername(pending->username)) throw ApiError(409, "Username is already taken");
    const Account account = context.accounts.create(*pending);
    context.accounts.deletePending(email);
    context.logger.info("[auth] account created", account.id);
    return Response::json(signInAnswer(context, account, false));
}

Response checkUsername(ApiContext& context, const Request& request) {
    const auto raw = request.queryValue("username");
    if (!raw) throw ApiError(400, "username is required");
    if (raw->size() > kMaxUsernameLength + 64) return Response::json({{"available", false}, {"reason", "At most 32 characters"}});
    const std::string username = normalisedUsername(*raw);
    if (const auto problem = usernameProblem(username))
        return Response::json({{"available", false}, {"reason", *problem}});
    if (context.accounts.findByUsername(username))
        return Response::json({{"available", false}, {"reason", "Username is already taken"}});
    return Response::json({{"available", true}});
}

Response forgotPassword(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    // The same answer whether or not the address is known.
    const auto account = context.accounts.findByEmail(email);
    if (account && !account->banned()) {
        // A second credential: the real password keeps working until changed,
        // so a stranger's request cannot lock the owner out.
        const std::string temporaryPassword = secrets::randomPassword(12);
        context.accounts.setTemporaryPassword(account->id, secrets::hashPassword(temporaryPassword),
                                              context.clock.nowMs() + context.settings.temporaryPasswordLifetimeMs);
        context.outbox.send(accountRecoveryMail(account->email, account->username, temporaryPassword));
    }
    return Response::json({{"message", kRecoveryAnswer}});
}

Response changePassword(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const JsonBody body(request.body);
    if (const auto userId = body.optionalText("userId", 128); userId && *userId != signedIn.account.id)
        throw ApiError(403, "You can only change your own password");
    const std::string newPassword = body.requiredText("newPassword", kMaxPasswordLength);
    requirePasswordLength(newPassword, kMinNewPassword);
    const auto current = body.optionalText("currentPassword", kMaxPasswordLength);
    const Account& account = signedIn.account;
    if (current && !current->empty()) {
        const bool matches = secrets::verifyPassword(account.passwordHash, *current) ||
                             (account.tempPasswordHash && context.clock.nowMs() < account.tempPasswordExpires &&
                              secrets::verifyPassword(*account.tempPasswordHash, *current));
        // 400, not 401: a wrong entry in a form must not end the session.
        if (!matches) throw ApiError(400, "Current password is incorrect");
    } else if (!signedIn.session.mustChangePassword) {
        // Only a session opened with a temporary password may skip the current one.
        throw ApiError(400, "Current password is required");
    }
    context.accounts.setPassword(account.id, secrets::hashPassword(newPassword));
    context.tokens.clearMustChangePassword(account.id);
    context.logger.info("[auth] password changed", account.id);
    return Response::json({{"message", "Password updated"}});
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
        context.outbox.send(deviceAuthorisationMail(email, code));
    }
    return Response::json({{"message", "Confirmation code sent"}});
}

Response verifyDeviceAuthCode(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const std::string code = requiredCode(body);
    requireAcceptedCode(context.codes.check(CodePurpose::DeviceAuthorisation, email, code), "Invalid confirmation code");
    return Response::json({{"authorized", true}});
}

} // namespace

void addAuthRoutes(Router& router, ApiContext& context) {
    router.add("POST", "/api/auth/login", bound<login>(context));
    router.add("POST", "/api/auth/register/initiate", bound<initiateRegister>(context));
    router.add("POST", "/api/auth/register/confirm", bound<confirmRegister>(context));
    router.add("POST", "/api/auth/register/resend", bound<resendRegisterCode>(context));
    router.add("GET", "/api/auth/check-username", bound<checkUsername>(context));
    router.add("POST", "/api/auth/forgot-password", bound<forgotPassword>(context));
    router.add("POST", "/api/auth/change-password", bound<changePassword>(context));
    router.add("GET", "/api/auth/session", bound<session>(context));
    router.add("POST", "/api/auth/device-auth/send", bound<sendDeviceAuthCode>(context));
    router.add("POST", "/api/auth/device-auth/verify", bound<verifyDeviceAuthCode>(context));
}

} // namespace quavel::server
