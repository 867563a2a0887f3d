/*
 * Decides which routes maintenance mode shuts. servesUsers classifies a route pattern by its first
 * segment after "/api/". maintenanceText builds the message users see. maintenanceGate joins both
 * with the settings into the router's gate, which rereads the settings on every call, so switching
 * the mode takes effect on the next request. The gate keeps a reference to the settings, which
 * must outlive it.
 */
#include "api/maintenance.hpp"

#include "accounts/identity.hpp"

#include <array>

namespace quavel::server {

namespace {
constexpr std::string_view kApiPrefix = "/api/";
// Areas under /api/ that stay open during maintenance.
constexpr std::array<std::string_view, 4> kOpenAreas = {"admin", "releases", "download", "dev"};
} // namespace

// Examples: "/api/auth/login" has area "auth", so it returns true. "/api/admin/users" returns
// false. "/api/dev" has no second slash, so find gives npos, the whole "dev" is the area, and it
// returns false. "/" lacks the prefix, so it returns false.
bool servesUsers(std::string_view routePattern) {
    if (!routePattern.starts_with(kApiPrefix)) return false;
    const std::string_view rest = routePattern.substr(kApiPrefix.size());
    const std::string_view area = rest.substr(0, rest.find('/'));
    for (const auto open : kOpenAreas)
        if (area == open) return false;
    return true;
}

std::string maintenanceText(std::string_view appName) {
    const std::string name = trimmed(appName);
    return (name.empty() ? std::string("Quavel") : name) + " is down for maintenance. Please try again later.";
}

Gate maintenanceGate(const ServerSettings& settings) {
    return [&settings](const std::string& pattern) -> std::optional<Response> {
        // Only the exact value "1" turns maintenance on; any other value leaves every route open.
        if (!servesUsers(pattern) || settings.value("maintenance_mode") != "1") return std::nullopt;
        // `maintenance` lets a program tell this pause from a failure.
        return Response::error(503, maintenanceText(settings.value("app_name")), {{"maintenance", true}});
    };
}

} // namespace quavel::server
