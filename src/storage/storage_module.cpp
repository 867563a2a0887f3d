/*
 * Builds the storage layer, the save requester and the cloud settings from one set of
 * dependencies, and makes providers by id whenever they are asked for. The layer and the cloud
 * settings get callbacks into providerFor, so each request builds a new provider instead of
 * sharing one. A local-file provider takes the user id saved in settings at the moment it is made.
 * Start-up cleanup lists the remembered files on the calling thread, then gathers the private
 * copies and deletes leftovers on a worker, and logs and calls back on the loop only while the
 * module still exists.
 */
#include "storage/storage_module.hpp"

#include "platform/logger.hpp"
#include "storage/save_leftovers.hpp"
#include "storage/shared_handles.hpp"
#include "storage/storage_commands.hpp"

namespace quavel::storage {

// Members are initialised in declaration order, so port_ exists before layer_ takes it, and layer_
// exists before saver_ and cloudSettings_ are given it; the callbacks capture this and reach
// providerFor.
StorageModule::StorageModule(StorageModuleDeps deps)
    : deps_(std::move(deps)),
      port_(deps_.db),
      layer_(StorageLayerDeps{deps_.loop, deps_.random, deps_.logger, port_, deps_.secrets, deps_.settings,
                              deps_.server, [this](const std::string& id) { return providerFor(id); }}),
      saver_(layer_),
      cloudSettings_(CloudSettingsDeps{layer_, port_, deps_.settings, deps_.server,
                                       [this] { return providerFor(kCloudProviderId); },
                                       [this] { return providerFor(kLocalProviderId); }}) {}

std::shared_ptr<LocalFileProvider> StorageModule::newLocalFileProvider() {
    // The user is fixed when the provider is made: one left installed after
    // its user signed out never writes into the next user's entries.
    auto handles = HandleStore::forUser(deps_.settings, files_, storeFolder(), savedUserId(deps_.settings));
    // This store is shared by every user, unlike the per-user one above. adoptSharedHandles also
    // gets this user's saved location and the other users' locations, and a true result is only
    // logged.
    auto shared = HandleStore::shared(deps_.settings, files_, storeFolder());
    auto& locations = layer_.locations();
    if (adoptSharedHandles(shared, handles, locations.getSavedLocation(), locations.otherUsersLocations()))
        deps_.logger.debug("[storage] the remembered local file now belongs to the signed-in user");
    return LocalFileProvider::create(
        {deps_.loop, deps_.clock, files_, std::move(handles), deps_.dialogs, deps_.documentsDir});
}

std::shared_ptr<CloudProvider> StorageModule::newCloudProvider() {
    return CloudProvider::create({deps_.server, {}});
}

ProviderPtr StorageModule::providerFor(const std::string& providerId) {
    if (providerId == kLocalProviderId) return newLocalFileProvider();
    // An injected factory, when one is set, takes precedence over the module's own cloud provider.
    if (providerId == kCloudProviderId) return deps_.makeCloudProvider ? deps_.makeCloudProvider() : newCloudProvider();
    // An unknown id gives null, so anything that calls the provider callbacks must check for it.
    return nullptr;
}

void StorageModule::registerCommands(bridge::CommandRegistry& registry) {
    registerStorageCommands(registry, layer_, cloudSettings_);
}

void StorageModule::removeSaveLeftovers(std::function<void()> done) {
    std::vector<std::string> ledgerFiles;
    try {
        ledgerFiles = HandleStore::rememberedFiles(deps_.settings);
    } catch (const std::exception& e) {
        // A failed listing is logged and leaves the list empty; the private copies are still
        // gathered and cleaned.
        deps_.logger.warning("[storage] could not list the remembered files", e.what());
    }
    // Shared so that the worker can fill it and the completion can read it after the worker
    // finishes.
    auto removed = std::make_shared<std::vector<std::string>>();
    deps_.loop.runInBackground(
        [removed, ledgerFiles = std::move(ledgerFiles), store = storeFolder()]() mutable {
            for (auto& copy : HandleStore::privateCopies(store)) ledgerFiles.push_back(std::move(copy));
            *removed = storage::removeSaveLeftovers(ledgerFiles);
        },
        [this, alive = life_.watch(), removed, done = std::move(done)] {
            // The module was destroyed while the worker ran, so nothing is logged and done is not
            // called.
            if (alive.expired()) return;
            for (const auto& path : *removed)
                deps_.logger.debug("[storage] removed the leftover of an interrupted save", path);
            if (done) done();
        });
}

} // namespace quavel::storage
