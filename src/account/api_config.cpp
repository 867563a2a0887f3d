/*
 * Builds the service addresses and the platform description for the desktop core. ApiConfig strips
 * trailing slashes from both settings when it is constructed, so apiUrl and the realtime builders
 * can append a path that starts with '/'. realtimeUrl and realtimeRestUrl keep a scheme already
 * written in the setting and map it between ws and http; without one, isLoopbackHost picks the
 * plain or the secure scheme.
 */
#include "account/api_config.hpp"

#include "account/text_util.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#ifndef QUAVEL_API_ORIGIN
#define QUAVEL_API_ORIGIN "http://127.0.0.1:8787"
#endif
#ifndef QUAVEL_REALTIME_HOST
#define QUAVEL_REALTIME_HOST "127.0.0.1:8787"
#endif
#ifndef QUAVEL_APP_VERSION
#define QUAVEL_APP_VERSION "1.0.4"
#endif

namespace quavel::account {

namespace {


std::string withoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

std::string desktopPlatformName(std::string_view reportedPlatform, std::string_view userAgent) {
    // linuxPlatformKinds passes "linux", so on that path the user agent alone decides; "mac" is
    // tested first, so an agent containing both words yields "darwin".
    if (reportedPlatform == "darwin" || reportedPlatform == "win32") return std::string(reportedPlatform);
    const std::string agent = lowerCased(userAgent);
    if (agent.find("mac") != std::string::npos) return "darwin";
    if (agent.find("win") != std::string::npos) return "win32";
    return "other";
}

PlatformKinds linuxPlatformKinds(std::string_view userAgent) {
    PlatformKinds kinds;
    kinds.desktopPlatformName = desktopPlatformName("linux", userAgent);
    kinds.appVersion = QUAVEL_APP_VERSION;
    kinds.operatingSystem = "Linux";
    return kinds;
}

ApiConfig::ApiConfig(std::string origin, std::string realtimeHost)
    : origin_(withoutTrailingSlash(std::move(origin))), realtimeHost_(withoutTrailingSlash(std::move(realtimeHost))) {}

ApiConfig ApiConfig::fromBuild(const EnvLookup& env) {
    auto pick = [&](const char* name, const char* built) {
        // A missing lookup function, an unset variable and an empty value all fall back to the
        // built default.
        auto value = env ? env(name) : std::nullopt;
        return value && !value->empty() ? *value : std::string(built);
    };
    return ApiConfig(pick("QUAVEL_API_ORIGIN", QUAVEL_API_ORIGIN), pick("QUAVEL_REALTIME_HOST", QUAVEL_REALTIME_HOST));
}

ApiConfig ApiConfig::fromBuild() {
    return fromBuild([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

bool isLoopbackHost(std::string_view hostAndPort) {
    std::string host(hostAndPort);
    if (startsWith(host, "[")) {
        host = host.substr(0, host.find(']') + 1);
    } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    host = lowerCased(host);
    return host == "localhost" || host == "[::1]" || startsWith(host, "127.");
}

std::string ApiConfig::realtimeUrl(std::string_view query) const {
    std::string base = realtimeHost_;
    if (startsWith(base, "https://")) base = "wss://" + base.substr(8);
    else if (startsWith(base, "http://")) base = "ws://" + base.substr(7);
    else if (!startsWith(base, "ws://") && !startsWith(base, "wss://"))
        base = (isLoopbackHost(base) ? "ws://" : "wss://") + base;
    return base + "/?" + std::string(query);
}

std::string ApiConfig::realtimeRestUrl(std::string_view path) const {
    std::string base = realtimeHost_;
    if (startsWith(base, "wss://")) base = "https://" + base.substr(6);
    else if (startsWith(base, "ws://")) base = "http://" + base.substr(5);
    else if (!startsWith(base, "http://") && !startsWith(base, "https://"))
        base = (isLoopbackHost(base) ? "http://" : "https://") + base;
    return base + std::string(path);
}

} // namespace quavel::account
