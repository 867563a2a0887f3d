#pragma once
// The console's settings screen over the bridge (ui/src/bridge/adminSettings.ts).
// Every command answers the whole view; async ones (open, loadModels, save
// and the three tests) answer once their calls are in. Later changes reach
// the page as "adminSettings.changed" with the view.
#include "admin/settings/admin_settings.hpp"
#include "bridge/bridge.hpp"

namespace quavel::admin::settings {

inline constexpr const char* kAdminSettingsChangedEvent = "adminSettings.changed";

struct AdminSettingsCommandDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    AdminRequests& requests;
    bridge::EventSink* events = nullptr;
};

// The registry keeps the screen for as long as its commands live.
void registerAdminSettingsCommands(bridge::CommandRegistry& registry, const AdminSettingsCommandDeps& deps);

} // namespace quavel::admin::settings
