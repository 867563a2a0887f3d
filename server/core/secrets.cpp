/*
 * Wraps libsodium for the server's random values, digests and password hashes, and the header
 * requires initialise to run first. Random bytes are hex-encoded through toHex, while
 * randomFromAlphabet draws characters for codes and passwords.
 */
#include "core/secrets.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace quavel::server::secrets {

namespace {
// sodium_bin2hex writes a terminating NUL, so the buffer has one extra byte that pop_back removes.
// 32 bytes become 64 characters.
std::string toHex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// randombytes_uniform picks each index without modulo bias.
std::string randomFromAlphabet(std::string_view alphabet, int count) {
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
    return out;
}
} // namespace

bool initialise() { return sodium_init() >= 0; }

std::string randomToken() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string randomId() {
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    const std::string hex = toHex(bytes.data(), bytes.size());
    // Slices the 32 hex characters of 16 random bytes into groups of 8, 4, 4, 4 and 12.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string randomDigits(int count) { return randomFromAlphabet("0123456789", count); }

std::string randomPassword(int length) {
    return randomFromAlphabet("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789", length);
}

std::string sha256Hex(std::string_view text) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return toHex(digest.data(), digest.size());
}

bool equalSecrets(std::string_view a, std::string_view b) {
    // Unequal lengths return at once; only the contents are compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // Uses argon2id at libsodium's interactive limits. The output string records these limits, so
    // verifyPassword needs no parameters.
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return std::string(out.data());
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    // A valid hash is shorter than crypto_pwhash_STRBYTES, which leaves room for the NUL that the
    // C-string copy needs. Empty or longer text is refused.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

} // namespace quavel::server::secrets
