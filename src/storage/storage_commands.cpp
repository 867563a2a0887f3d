#include "storage/storage_commands.hpp"

#include "storage/cloud_settings.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage {

namespace {

using bridge::Json;
using SharedReply = std::shared_ptr<bridge::Reply>;

Json locationJson(const std::optional<StorageLocation>& location) {
    return location ? toJson(*location) : Json(nullptr);
}

Json currentState(StorageLayer& layer, const CloudSettings& cloudSettings) {
    const auto& provider = layer.getActiveProvider();
    Json state;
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

void reject(const SharedReply& reply, const std::exception_ptr& error) {
    const auto [name, message] = bridgeFailure(error);
    reply->reject(name, message);
}

Json enableOutcomeJson(const EnableCloudOutcome& outcome) {
    if (outcome.kind == EnableCloudOutcome::Kind::ConfirmReplace)
        return Json{{"kind", "confirmReplace"},
                    {"lastModified", outcome.lastModified ? Json(*outcome.lastModified) : Json(nullptr)}};
    return Json{{"kind", "enabled"}, {"message", outcome.message}};
}

} // namespace

std::pair<std::string, std::string> bridgeFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& e) {
        return {e.kind(), e.what()};
    } catch (const std::exception& e) {
        return {"Error", e.what()};
    } catch (...) {
        return {"Error", "Unknown error"};
    }
}

void registerStorageCommands(bridge::CommandRegistry& registry, StorageLayer& layer, CloudSettings& cloudSettings) {
    registry.add("storage.getLocation", [&layer, &cloudSettings](const Json&, const bridge::CallContext&) {
        return currentState(layer, cloudSettings);
    });

    registry.addAsync("storage.switchToLocalFile", [&layer, &cloudSettings](const Json&, bridge::Reply reply,
                                                                           const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        cloudSettings.switchToLocalFile([&layer, &cloudSettings, shared](Result<Unit> switched) {
            if (!switched.ok()) {
                reject(shared, switched.error());
                return;
            }
            Json state = currentState(layer, cloudSettings);
            state["message"] = settings_texts::kSwitchedToLocal;
            shared->resolve(std::move(state));
        });
    });

    registry.addAsync("storage.enableCloudSync", [&cloudSettings](const Json& args, bridge::Reply reply,
                                                                 const bridge::CallContext&) {
        const bool confirmed = bridge::argOr<bool>(args, "confirmedReplacement", false);
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        cloudSettings.enableCloudSync(confirmed, [shared](Result<EnableCloudOutcome> outcome) {
            if (!outcome.ok()) {
                reject(shared, outcome.error());
                return;
            }
            shared->resolve(enableOutcomeJson(outcome.value()));
        });
    });

    registry.addAsync("storage.disconnectCloud", [&cloudSettings](const Json&, bridge::Reply reply,
                                                                 const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        cloudSettings.disconnectCloud([shared](Result<Unit> done) {
            if (!done.ok()) {
                reject(shared, done.error());
                return;
            }
            shared->resolve(Json::object());
        });
    });

    registry.add("storage.dismissCloudInvite", [&cloudSettings](const Json&, const bridge::CallContext&) {
        cloudSettings.dismissCloudInvite();
        return Json::object();
    });

    registry.addAsync("storage.reconnect", [&layer, &cloudSettings](const Json&, bridge::Reply reply,
                                                                   const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        layer.reconnectSavedProvider(
            [&layer, &cloudSettings, shared](Result<Unit>) { shared->resolve(currentState(layer, cloudSettings)); });
    });

    registry.addAsync("storage.flush", [&layer](const Json&, bridge::Reply reply, const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        layer.flushSave([&layer, shared] { shared->resolve(Json{{"dirty", layer.hasUnsavedChanges()}}); });
    });

    registry.add("storage.forgetLocation", [&layer](const Json&, const bridge::CallContext&) {
        layer.locations().forgetSavedLocation();
        return Json(nullptr);
    });

    registry.addAsync("storage.disconnect", [&layer](const Json&, bridge::Reply reply, const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        layer.disconnectStorage([shared](Result<Unit> done) {
            if (!done.ok()) {
                reject(shared, done.error());
                return;
            }
            shared->resolve(nullptr);
        });
    });
}

} // namespace quavel::storage
