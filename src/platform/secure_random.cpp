/*
 * Fills a buffer of any length from OpenSSL's RAND_bytes, which takes an int count, so the buffer
 * is filled in pieces of at most INT_MAX bytes each.
 */
#include "platform/secure_random.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace quavel::platform {

void OpenSslRandom::fill(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(out.size() - done, INT_MAX));
        if (RAND_bytes(out.data() + done, chunk) != 1)
            throw std::runtime_error("No secure random source is available");
        done += static_cast<std::size_t>(chunk);
    }
}

} // namespace quavel::platform
