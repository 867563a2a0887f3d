#pragma once
// The host's own commands: opening outside addresses and facts about the program.
#include "bridge/bridge.hpp"
#include "platform/logger.hpp"
#include "platform/url_opener.hpp"

#include <functional>

namespace quavel::host {

// host.openUrl {url, with?}: hands an allowed address to the system's default
// handler; anything else is refused with UrlNotAllowedError.
// host.info: name, version, identifier and platform of this build.
// host.pageReady: the page painted its first screen; `onPageReady` runs the
// first time only.
// host.dashboardDrawn: the dashboard drew its first figures (the start-up
// timing with a ledger); `onDashboardDrawn` runs the first time only.
void registerHostCommands(bridge::CommandRegistry& registry, platform::UrlOpener& opener, platform::Logger& log,
                          std::function<void()> onPageReady = {}, std::function<void()> onDashboardDrawn = {});

} // namespace quavel::host
