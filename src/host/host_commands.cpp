#include "host/host_commands.hpp"

#include "host/external_links.hpp"
#include "host/identity.hpp"

#include <utility>

namespace quavel::host {

void registerHostCommands(bridge::CommandRegistry& registry, platform::UrlOpener& opener, platform::Logger& log,
                          std::function<void()> onPageReady) {
    registry.add("host.openUrl", [&opener, &log](const bridge::Json& args, const bridge::CallContext&) {
        const auto url = bridge::arg<std::string>(args, "url");
        if (!isAllowedExternalUrl(url))
            throw bridge::BridgeError("UrlNotAllowedError", "This address cannot be opened");
        try {
            opener.open(url);
        } catch (const std::exception& e) {
            log.warning("[host] open_url failed", e.what());
            throw bridge::BridgeError("OpenUrlError", e.what());
        }
        return bridge::Json(nullptr);
    });
    registry.add("host.pageReady", [onPageReady = std::move(onPageReady)](const bridge::Json&,
                                                                         const bridge::CallContext&) mutable {
        if (onPageReady) std::exchange(onPageReady, nullptr)();
        return bridge::Json(nullptr);
    });
    registry.add("host.info", [](const bridge::Json&, const bridge::CallContext&) {
        return bridge::Json{{"name", kProductName},
                            {"version", kVersion},
                            {"identifier", kIdentifier},
                            {"tagline", kTagline},
                            {"platform", "linux"}};
    });
}

} // namespace quavel::host
