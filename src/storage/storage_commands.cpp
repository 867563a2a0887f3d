/*
 * Registers the page-facing storage commands on the bridge registry, turning calls into
 * StorageLayer and CloudSettings operations and their results into JSON. Several commands answer
 * with currentState, which gathers the active and saved locations, the last-modified time, the
 * unsaved flag and the cloud invite setting. The handlers capture the layer and settings by
 * reference, so both must outlive the registry's use of them.
 */
#include "storage/storage_commands.hpp"

#include "storage/cloud_settings.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage {

namespace {

using bridge::Json;
using bridge::NoArgs;
// The page's answer; storage's own Completion is a step's continuation.
template <typename T>
using Answer = bridge::Completion<T>;

struct EnableArgs {
    bool confirmedReplacement = false;
};
// The defaulting form lets a call omit confirmedReplacement, which then stays false.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EnableArgs, confirmedReplacement)

struct FlushResult {
    bool dirty = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FlushResult, dirty)

Json locationJson(const std::optional<StorageLocation>& location) {
    return location ? toJson(*location) : Json(nullptr);
}

Json currentState(StorageLayer& layer, const CloudSettings& cloudSettings) {
    const auto& provider = layer.getActiveProvider();
    Json state;
    // location is null when no provider is active, while savedLocation can still show the saved
    // record.
    state["location"] = provider ? toJson(provider->getLocation()) : Json(nullptr);
    std::optional<StorageLocation> saved;
    try {
        saved = layer.locations().getSavedLocation();
    } catch (...) {
        // An unreadable record is shown as none.
    }
    state["savedLocation"] = locationJson(saved);
    const auto modified = provider ? provider->lastModified() : std::nullopt;
    state["lastModified"] = modified ? Json(*modified) : Json(nullptr);
    state["dirty"] = layer.hasUnsavedChanges();
    state["cloudInviteDismissed"] = cloudSettings.cloudInviteDismissed();
    return state;
}

// Only two kinds are told apart. ConfirmReplace carries the last-modified time for the page to
// confirm, and every other kind is reported as enabled with its message.
Json enableOutcomeJson(const EnableCloudOutcome& outcome) {
    if (outcome.kind == EnableCloudOutcome::Kind::ConfirmReplace)
        return Json{{"kind", "confirmReplace"},
                    {"lastModified", outcome.lastModified ? Json(*outcome.lastModified) : Json(nullptr)}};
    return Json{{"kind", "enabled"}, {"message", outcome.message}};
}

} // namespace

void registerStorageCommands(bridge::CommandRegistry& registry, StorageLayer& layer, CloudSettings& cloudSettings) {
    registry.sync("storage.getLocation", [&layer, &cloudSettings](const NoArgs&) { return currentState(layer, cloudSettings); });

    registry.async("storage.switchToLocalFile", [&layer, &cloudSettings](const NoArgs&, Answer<Json> done) {
        cloudSettings.switchToLocalFile([&layer, &cloudSettings, done](Result<Unit> switched) {
            if (!switched.ok()) return done.fail(switched.error());
            // After a successful switch the page gets the fresh state plus the switched-to-local
            // message.
            Json state = currentState(layer, cloudSettings);
            state["message"] = settings_texts::kSwitchedToLocal;
            done(state);
        });
    });

    registry.async("storage.enableCloudSync", [&cloudSettings](const EnableArgs& a, Answer<Json> done) {
        cloudSettings.enableCloudSync(a.confirmedReplacement, [done](Result<EnableCloudOutcome> outcome) {
            if (!outcome.ok()) return done.fail(outcome.error());
            done(enableOutcomeJson(outcome.value()));
        });
    });

    registry.async("storage.disconnectCloud", [&cloudSettings](const NoArgs&, Answer<bridge::Unit> done) {
        // The page's completion is handed over as it is, so CloudSettings answers it directly.
        cloudSettings.disconnectCloud(done);
    });

    registry.sync("storage.dismissCloudInvite", [&cloudSettings](const NoArgs&) { cloudSettings.dismissCloudInvite(); });

    registry.async("storage.reconnect", [&layer, &cloudSettings](const NoArgs&, Answer<Json> done) {
        // The reconnect result is ignored: the page always gets the current state and reads
        // success or failure from its location.
        layer.reconnectSavedProvider([&layer, &cloudSettings, done](Result<Unit>) { done(currentState(layer, cloudSettings)); });
    });

    registry.async("storage.flush", [&layer](const NoArgs&, Answer<FlushResult> done) {
        // flushSave reports no error, so the answer is whether changes are still unsaved
        // afterwards; dirty true means something remains unsaved.
        layer.flushSave([&layer, done] { done(FlushResult{layer.hasUnsavedChanges()}); });
    });

    registry.sync("storage.forgetLocation", [&layer](const NoArgs&) { layer.locations().forgetSavedLocation(); });

    registry.async("storage.disconnect",
                   [&layer](const NoArgs&, Answer<bridge::Unit> done) { layer.disconnectStorage(done); });
}

} // namespace quavel::storage
