/*
 * Orders version texts by turning each into three numbers and comparing those arrays
 * lexicographically. The built-in version comes from QUAVEL_APP_VERSION, which the build may
 * define; otherwise the default here applies.
 */
#include "account/updates/version_order.hpp"

#include <array>
#include <cstdint>

#ifndef QUAVEL_APP_VERSION
#define QUAVEL_APP_VERSION "1.0.4"
#endif

namespace quavel::account::updates {

namespace {

using Pieces = std::array<std::uint64_t, 3>;

// A piece's leading digits; a piece too long to hold saturates rather than
// wrapping round to a small number.
std::uint64_t leadingNumber(std::string_view piece) {
    constexpr std::uint64_t kLimit = UINT64_MAX / 10 - 9;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') break;
        // Stops before value * 10 + 9 could pass the maximum, so an over-long run of digits yields
        // UINT64_MAX.
        if (value >= kLimit) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

Pieces piecesOf(std::string_view version) {
    version = withoutLeadingV(version);
    Pieces pieces{0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto dot = version.find('.');
        // Example: "v1.0.10-beta" gives the pieces "1", "0" and "10-beta", read as {1, 0, 10};
        // "1.2" gives {1, 2, 0}; anything after a third dot is ignored.
        pieces[i] = leadingNumber(version.substr(0, dot));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return pieces;
}

} // namespace

std::string_view builtInAppVersion() { return QUAVEL_APP_VERSION; }

std::string_view withoutLeadingV(std::string_view version) {
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    return version;
}

bool isNewerVersion(std::optional<std::string_view> candidate, std::string_view current) {
    if (!candidate) return false;
    // std::array compares element by element, so {1, 0, 10} beats {1, 0, 4}; equal versions are
    // not newer.
    return piecesOf(*candidate) > piecesOf(current);
}

} // namespace quavel::account::updates
