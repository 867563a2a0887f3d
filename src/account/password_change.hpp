#pragma once
// The settings screen's password change: the strength bar under the new
// password, the form's checks in their order, and the request to the account
// server, each failure turned into the one line the dialog shows. Passwords
// are taken exactly as typed: spaces count.
#include "platform/event_loop.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quavel::platform {
class Logger;
}

namespace quavel::account {

class ApiClient;
class AuthSession;

namespace password_texts {
inline constexpr const char* kEnterCurrent = "Enter your current password.";
inline constexpr const char* kTooShort = "Password must be at least 6 characters.";
inline constexpr const char* kMismatch = "Passwords do not match.";
inline constexpr const char* kFailed = "Failed to update password.";
} // namespace password_texts

// Four segments: segment n is lit from 3·n characters on.
struct PasswordChangeStrength {
    int lit = 0;
    std::string label; // "Too short" below 6 characters, "Fair" below 9, "Good" below 12, else "Strong"
};
PasswordChangeStrength passwordChangeStrength(const std::string& password);

// The first failing check of the dialog, none when the form may be sent.
std::optional<std::string> checkPasswordChange(const std::string& currentPassword, const std::string& newPassword,
                                               const std::string& confirmPassword);

class PasswordChange {
public:
    // `error` none: the password was changed.
    using Done = std::function<void(std::optional<std::string> error)>;

    PasswordChange(ApiClient& api, const AuthSession& session, platform::Logger& logger)
        : api_(api), session_(session), logger_(logger) {}

    void change(const std::string& currentPassword, const std::string& newPassword,
                const std::string& confirmPassword, Done done);

private:
    ApiClient& api_;
    const AuthSession& session_;
    platform::Logger& logger_;
    platform::LifeToken life_;
};

} // namespace quavel::account
