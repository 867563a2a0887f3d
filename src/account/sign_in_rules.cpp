/*
 * Computes the sign-in and registration form rules locally, before any request: password strength
 * levels, the user-name field's status and the first failing field check. Lengths go through
 * characterCount, so they count UTF-8 characters rather than bytes, while the capital, digit and
 * user-name character tests look at single bytes. checkRegistrationForm builds on usernameStatus,
 * so both share one notion of a valid user name.
 */
#include "account/sign_in_rules.hpp"

#include "account/text_util.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::account {

int newPasswordStrength(const std::string& password) {
    const std::size_t n = characterCount(password);
    if (n == 0) return 0;
    // "héllo" is six bytes but five characters, so it lands at level 1, not 2.
    if (n < 6) return 1;
    if (n < 9) return 2;
    if (n < 12) return 3;
    return 4;
}

RegistrationStrength registrationPasswordStrength(const std::string& password) {
    const std::size_t n = characterCount(password);
    if (n == 0) return {0, ""};
    if (n < 8) return {1, "Weak"};
    // Strong needs all three: at least 10 characters, an ASCII capital and a digit; "Password12"
    // is Strong, while "password12" or "Password1" is only Good.
    const bool capital = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isupper(c); });
    const bool digit = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isdigit(c); });
    if (capital && digit && n >= 10) return {3, "Strong"};
    return {2, "Good"};
}

std::string normaliseUsernameInput(const std::string& typed) {
    std::string out;
    for (unsigned char c : typed)
        if (!std::isspace(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

UsernameStatus usernameStatus(const std::string& typed) {
    UsernameStatus status;
    status.name = normaliseUsernameInput(trimmed(typed));
    // Empty input stays Idle with no message, so a blank field shows nothing.
    if (status.name.empty()) return status;
    if (characterCount(status.name) < 3) {
        status.kind = UsernameStatus::Kind::TooShort;
        status.message = "At least 3 characters";
        return status;
    }
    // Checked byte by byte, so a name with any non-ASCII letter is Invalid.
    const bool valid = std::all_of(status.name.begin(), status.name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
    if (!valid) {
        status.kind = UsernameStatus::Kind::Invalid;
        status.message = "Letters, numbers, _, - and . only";
        return status;
    }
    // NeedsCheck means only the local rules passed; whether the name is free is still open.
    status.kind = UsernameStatus::Kind::NeedsCheck;
    return status;
}

nlohmann::json FormCheck::toJson() const {
    nlohmann::json out = {{"highlightTerms", highlightTerms}};
    if (error) out["error"] = *error;
    return out;
}

FormCheck checkRegistrationForm(const RegistrationForm& form) {
    // Checks run in the form's order and the first failure wins; only the terms failure sets
    // highlightTerms.
    if (form.password != form.confirmPassword) return {"Passwords do not match", false};
    if (characterCount(form.password) < 8) return {"Password must be at least 8 characters", false};
    if (!form.termsAccepted) return {"Please accept the Terms of Service and Privacy Policy to continue", true};
    const UsernameStatus status = usernameStatus(form.username);
    if (status.kind == UsernameStatus::Kind::Idle || status.kind == UsernameStatus::Kind::TooShort)
        return {"Username must be at least 3 characters", false};
    if (status.kind == UsernameStatus::Kind::Invalid) return {"Username may only contain letters, numbers, _, - and .", false};
    // An empty FormCheck, with no error, means the form may be sent.
    return {};
}

FormCheck checkNewPassword(const std::string& password, const std::string& confirm) {
    // Length is checked before the match here, the reverse of the registration order, and the
    // minimum is 6 rather than 8.
    if (characterCount(password) < 6) return {"Password must be at least 6 characters.", false};
    if (password != confirm) return {"Passwords do not match.", false};
    return {};
}

} // namespace quavel::account
