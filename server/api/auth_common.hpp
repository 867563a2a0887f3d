#pragma once
// What sign-in, registration and recovery share: reading the common fields,
// turning a code check into its answer, and the sign-in answer itself.
#include "api/api_context.hpp"
#include "http/json_body.hpp"

#include <optional>
#include <string>

namespace quavel::server {

inline constexpr std::size_t kMinRegistrationPassword = 8;
inline constexpr std::size_t kMinNewPassword = 6;

// The normalised `email` field; 400 when it is no address.
std::string requiredEmail(const JsonBody& body);
// The `code` field: six digits, else 400.
std::string requiredCode(const JsonBody& body);
void requirePasswordLength(const std::string& password, std::size_t minimum);

// Returns normally only when the code was accepted; otherwise throws its answer.
void requireAcceptedCode(CodeCheck check, const char* wrongCodeText);
// A new code for the address (and subject); 429 past the hourly cap.
std::string issueCode(ApiContext& context, CodePurpose purpose, const std::string& email,
                      const std::string& subject = {});

// Opens a session: {user, token, dbKey, mustChangePassword}.
nlohmann::json signInAnswer(ApiContext& context, const Account& account, bool mustChangePassword);

enum class PasswordMatch { None, Real, Temporary };
// Which of the account's passwords `password` is. Slow: run it off the loop.
PasswordMatch matchPassword(const std::string& password, const std::string& hash,
                            const std::optional<std::string>& temporaryHash);
// The account's temporary password hash while it may still be used.
std::optional<std::string> liveTemporaryHash(const ApiContext& context, const Account& account);

} // namespace quavel::server
