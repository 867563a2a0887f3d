/*
 * Shared checks for the sign-in and recovery endpoints: request fields are validated into 400 or
 * 429 ApiErrors, a successful sign-in is issued a fresh session token, and a typed password is
 * tried against the account's real hash and then against a temporary hash while that one is
 * unexpired. matchPassword does the hashing, so the endpoints run it off the loop, after reading
 * liveTemporaryHash on it.
 */
#include "api/auth_common.hpp"

#include "accounts/identity.hpp"
#include "core/secrets.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::server {

std::string requiredEmail(const JsonBody& body) {
    const auto email = normalisedEmail(body.requiredText("email", kMaxEmailLength + 64));
    if (!email) throw ApiError(400, "Enter a valid email address");
    return *email;
}

std::string requiredCode(const JsonBody& body) {
    const std::string code = trimmed(body.requiredText("code", 32));
    // Exactly six ASCII digits after trimming: " 012345 " passes, "12345" or "12a456" gets 400.
    // The unsigned char parameter keeps isdigit defined for bytes above 127.
    const bool sixDigits =
        code.size() == 6 && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!sixDigits) throw ApiError(400, "Enter the 6-digit code");
    return code;
}

void requirePasswordLength(const std::string& password, std::size_t minimum) {
    if (password.size() < minimum)
        throw ApiError(400, "Password must be at least " + std::to_string(minimum) + " characters");
}

// Only a wrong code uses the caller's text; the other outcomes share one wording for every
// purpose.
void requireAcceptedCode(CodeCheck check, const char* wrongCodeText) {
    switch (check) {
    case CodeCheck::Accepted: return;
    case CodeCheck::Wrong: throw ApiError(400, wrongCodeText);
    case CodeCheck::Expired: throw ApiError(400, "This code has expired. Please request a new one.");
    case CodeCheck::Missing: throw ApiError(400, "No active code for this email. Please request a new one.");
    case CodeCheck::TooManyAttempts: throw ApiError(429, "Too many wrong attempts. Please request a new code.");
    }
}

std::string issueCode(ApiContext& context, CodePurpose purpose, const std::string& email, const std::string& subject) {
    auto code = context.codes.issue(purpose, email, subject);
    // An empty optional from the code store is answered as a rate limit.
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

PasswordMatch matchPassword(const std::string& password, const std::string& hash,
                            const std::optional<std::string>& temporaryHash) {
    // The real password is tried first, so one matching both hashes reports Real and the temporary
    // password stays set.
    if (secrets::verifyPassword(hash, password)) return PasswordMatch::Real;
    if (temporaryHash && secrets::verifyPassword(*temporaryHash, password)) return PasswordMatch::Temporary;
    return PasswordMatch::None;
}

std::optional<std::string> liveTemporaryHash(const ApiContext& context, const Account& account) {
    // The expiry is exclusive: at exactly tempPasswordExpires the temporary password no longer
    // counts.
    if (account.tempPasswordHash && context.clock.nowMs() < account.tempPasswordExpires)
        return account.tempPasswordHash;
    return std::nullopt;
}

} // namespace quavel::server
