#pragma once
// Secrets kept at rest (provider keys, the SMTP password, the storage secret)
// are sealed with the server key: XSalsa20-Poly1305 (libsodium secretbox), a
// fresh random nonce per value, stored as "v1:" + base64(nonce ‖ box).
//
// The server key comes from QUAVEL_SERVER_KEY (64 hex characters) or else
// from `server.key` in the data folder, made at the first start (32 random
// bytes, mode 0600 from its creation). The key never reaches the log.
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quavel::server {

// Thrown when the server key cannot be used; the text tells the operator
// what to fix, and never holds the key.
class ServerKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SealingKey {
public:
    static constexpr std::size_t kBytes = 32;

    // 64 hex characters; ServerKeyError otherwise.
    static SealingKey fromHex(std::string_view hex);
    // Reads `file`, or creates it with fresh random bytes when it does not
    // exist. Refuses a file other users may read or one of the wrong size.
    static SealingKey fromFile(const std::filesystem::path& file);
    // The environment's key when one is given, else the data folder's file.
    static SealingKey forServer(const std::optional<std::string>& environmentHex, const std::filesystem::path& dataDir);

    SealingKey(const SealingKey& other) = default;
    SealingKey& operator=(const SealingKey& other) = default;
    ~SealingKey();

    const unsigned char* data() const { return bytes_.data(); }

private:
    SealingKey() = default;
    std::array<unsigned char, kBytes> bytes_{};
};

class SealedValues {
public:
    explicit SealedValues(SealingKey key) : key_(std::move(key)) {}

    std::string seal(std::string_view plain) const;
    // The plain value; nullopt when the text was sealed with another key or
    // is damaged.
    std::optional<std::string> open(std::string_view sealed) const;
    // Whether a stored text is in the sealed form (else it is a value an
    // older data folder kept unsealed).
    static bool isSealed(std::string_view stored);

private:
    SealingKey key_;
};

// A short text that identifies a secret without revealing it: "••••" and the
// last four characters for values of 12 or more characters, else "••••".
std::string secretPreview(std::string_view value);

} // namespace quavel::server
