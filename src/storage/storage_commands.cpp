#include "storage/storage_commands.hpp"

#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage {

namespace {

using bridge::Json;
using SharedReply = std::shared_ptr<bridge::Reply>;

Json locationJson(const std::optional<StorageLocation>& location) {
    return location ? toJson(*location) : Json(nullptr);
}

Json currentState(StorageLayer& layer) {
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
    return state;
}

void reject(const SharedReply& reply, const std::exception_ptr& error) {
    const auto [name, message] = bridgeFailure(error);
    reply->reject(name, message);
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

void registerStorageCommands(bridge::CommandRegistry& registry, StorageLayer& layer,
                             LocalProviderFactory makeLocalProvider) {
    registry.add("storage.getLocation", [&layer](const Json&, const bridge::CallContext&) { return currentState(layer); });

    registry.addAsync("storage.switchToLocalFile", [&layer, makeLocalProvider](const Json&, bridge::Reply reply,
                                                                              const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        ProviderPtr provider = makeLocalProvider();
        provider->connect(ConnectMode::Create, [&layer, provider, shared](Result<Unit> connected) {
            if (!connected.ok()) {
                reject(shared, connected.error());
                return;
            }
            layer.switchToProvider(provider, [&layer, shared](Result<Unit> switched) {
                if (!switched.ok()) {
                    reject(shared, switched.error());
                    return;
                }
                shared->resolve(currentState(layer));
            });
        });
    });

    registry.addAsync("storage.reconnect", [&layer](const Json&, bridge::Reply reply, const bridge::CallContext&) {
        auto shared = std::make_shared<bridge::Reply>(std::move(reply));
        layer.reconnectSavedProvider([&layer, shared](Result<Unit>) { shared->resolve(currentState(layer)); });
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
