/*
 * Turns raw e-mail addresses and user names into trimmed, lower-cased forms and checks them
 * against the length and character limits in the header. Both e-mail functions share
 * addressShaped, and the general one also requires a dot in the host.
 */
#include "accounts/identity.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::server {

std::string trimmed(std::string_view text) {
    // Bytes are cast to unsigned char before std::isspace, because a negative char value is not
    // allowed there.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string lowerCased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

namespace {
// Trimmed and lower-cased; one @ with text on both sides, nothing that does
// not belong in an address. Where the @ is, in `at`.
std::optional<std::string> addressShaped(std::string_view text, std::size_t& at) {
    std::string email = lowerCased(trimmed(text));
    if (email.empty() || email.size() > kMaxEmailLength) return std::nullopt;
    at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() || email.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    for (unsigned char c : email)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == ',' ||
            c == ';')
            return std::nullopt;
    return email;
}
} // namespace

std::optional<std::string> normalisedEmail(std::string_view text) {
    std::size_t at = 0;
    auto email = addressShaped(text, at);
    if (!email) return std::nullopt;
    const auto dot = email->find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email->size()) return std::nullopt;
    return email;
}

std::optional<std::string> normalisedAdministratorEmail(std::string_view text) {
    std::size_t at = 0;
    return addressShaped(text, at);
}

std::string normalisedUsername(std::string_view text) { return lowerCased(trimmed(text)); }

// Lengths count bytes. The messages repeat 3 and 32 literally, so they must change with the
// constants.
std::optional<std::string> usernameProblem(std::string_view username) {
    if (username.size() < kMinUsernameLength) return "At least 3 characters";
    if (username.size() > kMaxUsernameLength) return "At most 32 characters";
    for (unsigned char c : username)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return "Letters, numbers, _, - and . only";
    return std::nullopt;
}

} // namespace quavel::server
