#pragma once
// Everything the storage layer needs for a run, built in one place for the
// program's start-up wiring: the file steps, the signed-in user's Handle
// store, the storage layer registered as the ledger's dirty listener, the save
// requester the store views use, the settings screen's cloud actions, the
// page's storage commands, and the start-up removal of what interrupted saves
// left behind.
#include "storage/cloud_provider.hpp"
#include "storage/cloud_settings.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/ledger_save_requester.hpp"
#include "storage/local_file_provider.hpp"
#include "storage/storage_layer.hpp"

#include <functional>
#include <memory>
#include <string>

namespace quavel::bridge {
class CommandRegistry;
}

namespace quavel::storage {

struct StorageModuleDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    platform::SecureRandom& random; // must be usable from worker threads
    platform::Logger& logger;
    ledger::LedgerDatabase& db;
    platform::SecretStore& secrets;
    platform::KeyValueStore& settings;
    ServerAccess server;
    platform::FileDialogs* dialogs; // none: no dialogs (the private copy is used)
    std::string dataDir;            // $XDG_DATA_HOME/quavel
    std::string documentsDir;       // where the file dialogs open
    // Makes the cloud provider; none: the module's own, over `server`.
    std::function<ProviderPtr()> makeCloudProvider;
};

class StorageModule {
public:
    explicit StorageModule(StorageModuleDeps deps);

    StorageLayer& layer() { return layer_; }
    CloudSettings& cloudSettings() { return cloudSettings_; }
    ledger::SaveRequester& saveRequester() { return saver_; }
    // A fresh, unconnected local-file provider for the signed-in user: it
    // remembers that user's file only.
    std::shared_ptr<LocalFileProvider> newLocalFileProvider();
    // A fresh, unconnected cloud provider over the account server.
    std::shared_ptr<CloudProvider> newCloudProvider();
    void registerCommands(bridge::CommandRegistry& registry);
    // Removes, in the background, the temporary files interrupted saves left
    // beside the remembered ledger files of the device's users; `done` runs
    // on the loop afterwards.
    void removeSaveLeftovers(std::function<void()> done = {});

private:
    ProviderPtr providerFor(const std::string& providerId);
    std::string storeFolder() const { return deps_.dataDir + "/quavel-fs"; }

    StorageModuleDeps deps_;
    PosixFileSystem files_;
    LedgerDatabasePort port_;
    StorageLayer layer_;
    StorageSaveRequester saver_;
    CloudSettings cloudSettings_;
    platform::LifeToken life_;
};

} // namespace quavel::storage
