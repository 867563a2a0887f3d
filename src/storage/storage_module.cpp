#include "storage/storage_module.hpp"

#include "storage/storage_commands.hpp"

namespace quavel::storage {

StorageModule::StorageModule(StorageModuleDeps deps)
    : deps_(std::move(deps)),
      handles_(deps_.settings, files_, deps_.dataDir + "/quavel-fs"),
      port_(deps_.db),
      layer_(StorageLayerDeps{deps_.loop, deps_.random, deps_.logger, port_, deps_.secrets, deps_.settings,
                              deps_.server, [this](const std::string& id) { return providerFor(id); }}),
      saver_(layer_),
      cloudSettings_(CloudSettingsDeps{layer_, port_, deps_.settings, deps_.server,
                                       [this] { return providerFor(kCloudProviderId); },
                                       [this] { return providerFor(kLocalProviderId); }}) {}

std::shared_ptr<LocalFileProvider> StorageModule::newLocalFileProvider() {
    return LocalFileProvider::create({deps_.loop, deps_.clock, files_, handles_, deps_.dialogs, deps_.documentsDir});
}

std::shared_ptr<CloudProvider> StorageModule::newCloudProvider() {
    return CloudProvider::create({deps_.server, {}});
}

ProviderPtr StorageModule::providerFor(const std::string& providerId) {
    if (providerId == kLocalProviderId) return newLocalFileProvider();
    if (providerId == kCloudProviderId) return deps_.makeCloudProvider ? deps_.makeCloudProvider() : newCloudProvider();
    return nullptr;
}

void StorageModule::registerCommands(bridge::CommandRegistry& registry) {
    registerStorageCommands(registry, layer_, cloudSettings_);
}

} // namespace quavel::storage
