#pragma once
// The host's own commands: opening outside addresses and facts about the program.
#include "bridge/bridge.hpp"
#include "platform/logger.hpp"
#include "platform/url_opener.hpp"

namespace quavel::host {

// host.openUrl {url, with?}: hands an allowed address to the system's default
// handler; anything else is refused with UrlNotAllowedError.
// host.info: name, version, identifier and platform of this build.
void registerHostCommands(bridge::CommandRegistry& registry, platform::UrlOpener& opener, platform::Logger& log);

} // namespace quavel::host
