// Registration with e-mail codes. Each initiation is its own request with its
// own code, so a code confirms exactly the name, user name and password it
// was mailed for, and a later request for the same address replaces nothing.
#include "accounts/identity.hpp"
#include "api/auth_common.hpp"
#include "core/secrets.hpp"

#include <algorithm>

namespace quavel::server {

namespace {
constexpr const char* kNothingWaiting = "No registration is waiting for this email";

void refuseTaken(ApiContext& context, const std::string& email, const std::string& username) {
    if (context.accounts.findByEmail(email)) throw ApiError(409, "An account with this email already exists");
    if (context.accounts.findByUsername(username)) throw ApiError(409, "Username is already taken");
}

std::string requiredUsername(const JsonBody& body) {
    std::string username = normalisedUsername(body.requiredText("username", kMaxUsernameLength + 64));
    if (const auto problem = usernameProblem(username)) throw ApiError(400, "Username: " + *problem);
    return username;
}

// The address's waiting requests; with a `username` in the body, only its.
std::vector<RegistrationRequest> waitingRequests(ApiContext& context, const std::string& email, const JsonBody& body) {
    auto requests = context.registrations.waitingFor(email);
    if (const auto username = body.optionalText("username", kMaxUsernameLength + 64)) {
        const std::string wanted = normalisedUsername(*username);
        std::erase_if(requests, [&](const RegistrationRequest& request) { return request.username != wanted; });
    }
    return requests;
}

void mailCode(ApiContext& context, const RegistrationRequest& request, const std::string& code) {
    const std::size_t waiting = context.registrations.waitingFor(request.email).size();
    context.outbox.send(
        registrationCodeMail(request.email, request.username, code, waiting, context.codes.rules().lifetimeMs));
}

Reply initiateRegister(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    RegistrationRequest registration;
    registration.name = trimmed(body.optionalText("name", kMaxNameLength).value_or(""));
    registration.email = requiredEmail(body);
    registration.username = requiredUsername(body);
    std::string password = body.requiredText("password", kMaxPasswordLength);
    requirePasswordLength(password, kMinRegistrationPassword);
    registration.termsVersion = trimmed(body.requiredText("termsVersion", 32));
    refuseTaken(context, registration.email, registration.username);

    return OffLoop{[&context, registration, password = std::move(password)]() mutable {
        registration.passwordHash = secrets::hashPassword(password);
        return [&context, registration]() mutable {
            // The name or address may have been taken while the hash was made.
            refuseTaken(context, registration.email, registration.username);
            registration.id = secrets::randomId();
            // The code first: when the address has asked for too many, nothing is kept.
            const std::string code = issueCode(context, CodePurpose::Registration, registration.email, registration.id);
            context.registrations.add(registration);
            mailCode(context, registration, code);
            return Response::json({{"message", "Verification code sent"}});
        };
    }};
}

Response resendRegisterCode(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const auto requests = waitingRequests(context, email, body);
    if (requests.empty()) throw ApiError(404, kNothingWaiting);
    // Each waiting request gets its own fresh code in its own e-mail, never
    // one request's code for another's details.
    for (const auto& registration : requests)
        mailCode(context, registration, issueCode(context, CodePurpose::Registration, email, registration.id));
    return Response::json({{"message", "Verification code sent"}});
}

Response confirmRegister(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const std::string email = requiredEmail(body);
    const std::string code = requiredCode(body);
    const auto requests = waitingRequests(context, email, body);
    if (requests.empty()) throw ApiError(400, kNothingWaiting);
    std::vector<std::string> ids;
    for (const auto& registration : requests) ids.push_back(registration.id);
    const CodeOutcome outcome = context.codes.check(CodePurpose::Registration, email, code, ids);
    requireAcceptedCode(outcome.check, "Invalid verification code");
    const auto matched = std::find_if(requests.begin(), requests.end(),
                                      [&](const RegistrationRequest& r) { return r.id == outcome.subject; });
    if (matched == requests.end()) throw ApiError(400, kNothingWaiting);

    // Someone may have taken the name or address while the code was on its way.
    refuseTaken(context, matched->email, matched->username);
    const Account account = context.accounts.create(*matched);
    context.registrations.removeFor(email);
    context.codes.discard(CodePurpose::Registration, email);
    context.logger.info("[auth] account created", account.id);
    return Response::json(signInAnswer(context, account, false));
}

Response checkUsername(ApiContext& context, const Request& request) {
    const auto raw = request.queryValue("username");
    if (!raw) throw ApiError(400, "username is required");
    if (raw->size() > kMaxUsernameLength + 64)
        return Response::json({{"available", false}, {"reason", "At most 32 characters"}});
    const std::string username = normalisedUsername(*raw);
    if (const auto problem = usernameProblem(username))
        return Response::json({{"available", false}, {"reason", *problem}});
    if (context.accounts.findByUsername(username))
        return Response::json({{"available", false}, {"reason", "Username is already taken"}});
    return Response::json({{"available", true}});
}
} // namespace

void addRegistrationRoutes(Router& router, ApiContext& context) {
    router.add("POST", "/api/auth/register/initiate", bound<initiateRegister>(context));
    router.add("POST", "/api/auth/register/confirm", bound<confirmRegister>(context));
    router.add("POST", "/api/auth/register/resend", bound<resendRegisterCode>(context));
    router.add("GET", "/api/auth/check-username", bound<checkUsername>(context));
}

} // namespace quavel::server
