/*
 * Registers the host's synchronous bridge commands: an outside-address opener guarded by
 * isAllowedExternalUrl, two start-up reports that each run their callback once, and a fixed
 * identity record. Arguments and results cross the bridge through the nlohmann JSON mappings
 * declared here.
 */
#include "host/host_commands.hpp"

#include "host/external_links.hpp"
#include "host/identity.hpp"

#include <utility>

namespace quavel::host {

namespace {

struct OpenUrlArgs {
    std::string url;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(OpenUrlArgs, url)

struct HostInfo {
    // The defaults come from the compiled-in identity constants, so host.info can return a freshly
    // built HostInfo and needs no arguments.
    std::string name = kProductName;
    std::string version = kVersion;
    std::string identifier = kIdentifier;
    std::string tagline = kTagline;
    std::string platform = "linux";
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(HostInfo, name, version, identifier, tagline, platform)

// A moment of the start the page reports; told once, later reports are ignored.
void registerFirstReport(bridge::CommandRegistry& registry, const char* name, std::function<void()> onFirst) {
    registry.sync(name, [onFirst = std::move(onFirst)](const bridge::NoArgs&) mutable {
        // std::exchange empties the stored callback before calling it, so any later report finds
        // it null and does nothing; an empty callback makes every report a no-op.
        if (onFirst) std::exchange(onFirst, nullptr)();
    });
}

} // namespace

void registerHostCommands(bridge::CommandRegistry& registry, platform::UrlOpener& opener, platform::Logger& log,
                          std::function<void()> onPageReady, std::function<void()> onDashboardDrawn) {
    registry.sync("host.openUrl", [&opener, &log](const OpenUrlArgs& a) {
        // The scheme check runs before the opener, so a refused address never reaches the system
        // handler.
        if (!isAllowedExternalUrl(a.url))
            throw bridge::BridgeError("UrlNotAllowedError", "This address cannot be opened");
        try {
            opener.open(a.url);
        } catch (const std::exception& e) {
            log.warning("[host] open_url failed", e.what());
            throw bridge::BridgeError("OpenUrlError", e.what());
        }
    });
    registerFirstReport(registry, "host.pageReady", std::move(onPageReady));
    registerFirstReport(registry, "host.dashboardDrawn", std::move(onDashboardDrawn));
    registry.sync("host.info", [](const bridge::NoArgs&) { return HostInfo{}; });
}

} // namespace quavel::host
