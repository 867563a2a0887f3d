/*
 * Connects the update detector and the manual check to the bridge: notice changes go out as
 * "updates.changed", page reloads reset the per-page hiding, and the state, dismiss and check
 * commands answer in the same JSON shapes the event uses.
 */
#include "account/updates/update_commands.hpp"

#include "account/api_client.hpp"
#include "account/updates/update_check.hpp"
#include "account/updates/update_detector.hpp"
#include "bridge/bridge.hpp"

namespace quavel::account::updates {

using bridge::Completion;
using bridge::Json;
using bridge::NoArgs;

void registerUpdateCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, UpdateDetector& detector,
                            ApiClient& api, const PlatformKinds& platform) {
    detector.onNoticeChanged(
        [&events, &detector] { events.emit(kUpdatesChangedEvent, updateStateJson(detector.notice())); });
    registry.onPageReloaded([&detector](std::uint64_t) { detector.pageReloaded(); });

    registry.sync("updates.state", [&detector](const NoArgs&) { return updateStateJson(detector.notice()); });
    registry.sync("updates.dismiss", [&detector](const NoArgs&) {
        detector.dismiss();
        // Returns the state after dismissing, so the page needs no separate "updates.state" call.
        return updateStateJson(detector.notice());
    });
    // platform is copied into the handler; api, like the detector and events, is captured by
    // reference and must outlive the registry.
    registry.async("updates.check", [&api, platform](const NoArgs&, Completion<Json> done) {
        checkForUpdate(api, platform, [done](UpdateCheckResult result) { done(Json(result)); });
    });
}

} // namespace quavel::account::updates
