#pragma once
// Where the account server and the realtime service are, and what kind of
// program this is. The origins are settings of the build; the environment
// variables QUAVEL_API_ORIGIN and QUAVEL_REALTIME_HOST override them so a
// developer or a test can point the program at a local server.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::account {

// What the desktop host tells about itself; the page's own markers are not
// needed because the core only ever runs inside the host.
struct PlatformKinds {
    bool isDesktopHost = true;
    bool isPackagedApp = true;
    bool isDesktopApp = true;
    std::string desktopPlatformName; // "darwin", "win32" or "other"
    std::string appVersion;
    std::string operatingSystem; // what the settings screen shows as the platform
};

// The host reports its own platform only when it is one the desktop build
// knows ("darwin", "win32"); otherwise the user agent decides.
std::string desktopPlatformName(std::string_view reportedPlatform, std::string_view userAgent);
PlatformKinds linuxPlatformKinds(std::string_view userAgent);

class ApiConfig {
public:
    using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

    ApiConfig(std::string origin, std::string realtimeHost);
    // The build's settings, overridden by the environment when set and non-empty.
    static ApiConfig fromBuild(const EnvLookup& env);
    static ApiConfig fromBuild();

    // The desktop host is a packaged program, so requests always go to the
    // service's origin (never relative paths).
    const std::string& apiOrigin() const { return origin_; }
    std::string apiUrl(std::string_view path) const { return origin_ + std::string(path); }
    const std::string& realtimeHost() const { return realtimeHost_; }

    // "ws://" only for a loopback host, "wss://" otherwise; an explicit scheme
    // in the setting wins.
    std::string realtimeUrl(std::string_view query) const;
    // The realtime service's REST side (token exchange) on the same host.
    std::string realtimeRestUrl(std::string_view path) const;

private:
    std::string origin_;
    std::string realtimeHost_;
};

bool isLoopbackHost(std::string_view hostAndPort);

} // namespace quavel::account
