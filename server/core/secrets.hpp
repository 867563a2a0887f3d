#pragma once
// Random values, hashes and password hashing (libsodium).
#include <string>
#include <string_view>

namespace quavel::server::secrets {

// Must run once before anything below; false when libsodium cannot start.
bool initialise();

// 256 random bits as 64 lower-case hex characters (session tokens, account keys).
std::string randomToken();
// A random identifier in the 8-4-4-4-12 hex form.
std::string randomId();
// `count` random decimal digits, uniformly drawn.
std::string randomDigits(int count);
// A password of `length` characters from an alphabet without look-alike letters.
std::string randomPassword(int length);

// SHA-256 of `text` as lower-case hex; how tokens and codes are stored.
std::string sha256Hex(std::string_view text);
// Constant-time comparison of two equally long texts.
bool equalSecrets(std::string_view a, std::string_view b);

// argon2id hash in libsodium's self-describing string form.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);

} // namespace quavel::server::secrets
