/*
 * Converts connect modes to and from their lowercase names; the match is exact, so each name
 * round-trips.
 */
#include "storage/storage_provider.hpp"

namespace quavel::storage {

std::string_view connectModeName(ConnectMode mode) {
    switch (mode) {
    case ConnectMode::Create: return "create";
    case ConnectMode::Open: return "open";
    case ConnectMode::Restore: return "restore";
    }
    // Reached only for a value outside the three enumerators, which is then named create.
    return "create";
}

std::optional<ConnectMode> connectModeFromName(std::string_view name) {
    if (name == "create") return ConnectMode::Create;
    if (name == "open") return ConnectMode::Open;
    if (name == "restore") return ConnectMode::Restore;
    return std::nullopt;
}

} // namespace quavel::storage
