#pragma once
// The rules of the sign-in and registration forms that the page draws: field
// checks in their order, strength levels and the user-name status.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quavel::account {

inline constexpr const char* kTermsVersion = "2026-08-29";
inline constexpr const char* kSupportEmail = "support@quavel.app";

// Set New Password's four-segment bar: 0 empty, 1 below 6 characters, 2 below
// 9, 3 below 12, else 4.
int newPasswordStrength(const std::string& password);

// Registration's three-segment strength: 0 empty, 1 "Weak", 2 "Good", 3 "Strong".
struct RegistrationStrength {
    int level = 0;
    std::string label;
};
RegistrationStrength registrationPasswordStrength(const std::string& password);

// What the user-name field shows before (or instead of) asking the server.
struct UsernameStatus {
    enum class Kind { Idle, TooShort, Invalid, NeedsCheck } kind = Kind::Idle;
    std::string name;    // trimmed and lower-cased
    std::string message; // empty for Idle and NeedsCheck
};
UsernameStatus usernameStatus(const std::string& typed);
// The field's own filter while typing: lower case, no white space.
std::string normaliseUsernameInput(const std::string& typed);

struct RegistrationForm {
    std::string name;
    std::string email;
    std::string username;
    std::string password;
    std::string confirmPassword;
    bool termsAccepted = false;
};
// The first failing check of the form step, in the form's order; the terms
// check also asks for the check box to be highlighted.
struct FormCheck {
    std::optional<std::string> error;
    bool highlightTerms = false;
    nlohmann::json toJson() const;
};
FormCheck checkRegistrationForm(const RegistrationForm& form);
FormCheck checkNewPassword(const std::string& password, const std::string& confirm);

} // namespace quavel::account
