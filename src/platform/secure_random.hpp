#pragma once
// Secure random seam: salts, IVs, keys and tokens come from here.
#include <cstdint>
#include <span>
#include <vector>

namespace quavel::platform {

class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    // Fills `out`; throws std::runtime_error when no randomness is available.
    virtual void fill(std::span<std::uint8_t> out) = 0;

    std::vector<std::uint8_t> bytes(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        fill(v);
        return v;
    }
};

// The operating system's generator through OpenSSL's RAND_bytes.
class OpenSslRandom : public SecureRandom {
public:
    void fill(std::span<std::uint8_t> out) override;
};

} // namespace quavel::platform
