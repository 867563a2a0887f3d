#pragma once
// Maintenance mode: while the operator has it on (the `maintenance_mode`
// setting is "1"), every endpoint the program's users call answers 503 with
// the server's message. The console, the published release, the downloads
// and the development endpoints keep working, so the operator can switch it
// off again and users can still fetch an update.
#include "http/router.hpp"
#include "settings/server_settings.hpp"

#include <string>
#include <string_view>

namespace quavel::server {

// Whether a route (by its pattern, "/api/auth/login") serves the program's
// users rather than the operator, the downloads or the tests.
bool servesUsers(std::string_view routePattern);
// What users read: "<app name> is down for maintenance. Please try again
// later.", the name "Quavel" when the setting is blank.
std::string maintenanceText(std::string_view appName);
// The gate that refuses users' routes while maintenance is on.
Gate maintenanceGate(const ServerSettings& settings);

} // namespace quavel::server
