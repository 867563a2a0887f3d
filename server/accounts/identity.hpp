#pragma once
// Normal forms of e-mail addresses and user names, and the rules they obey.
#include <optional>
#include <string>
#include <string_view>

namespace quavel::server {

inline constexpr std::size_t kMaxEmailLength = 254;
inline constexpr std::size_t kMinUsernameLength = 3;
inline constexpr std::size_t kMaxUsernameLength = 32;
inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxPasswordLength = 512;

std::string trimmed(std::string_view text);
std::string lowerCased(std::string_view text);

// Trimmed and lower-cased; nullopt when it does not look like an address.
std::optional<std::string> normalisedEmail(std::string_view text);
// An administrator's sign-in name: shaped like an address, but a host without
// a dot (admin@localhost, for a server only this machine reaches) is allowed.
std::optional<std::string> normalisedAdministratorEmail(std::string_view text);
// Trimmed and lower-cased user name.
std::string normalisedUsername(std::string_view text);
// Why a (normalised) user name is not allowed; nullopt when it is.
std::optional<std::string> usernameProblem(std::string_view username);

} // namespace quavel::server
