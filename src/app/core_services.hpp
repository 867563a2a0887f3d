#pragma once
// The program's core, wired in start-up order over the platform seams it is
// given: the one open ledger, the storage layer (listening for changes before
// anything can make one), the account services, the Active month, and every
// bridge command. The desktop program builds it over the Linux seams; the
// integration tests build the same core over their own folders.
#include "account/account_services.hpp"
#include "account/setup/ledger_setup.hpp"
#include "account/api_config.hpp"
#include "account/updates/update_detector.hpp"
#include "admin/admin_session.hpp"
#include "app/active_month.hpp"
#include "bridge/bridge.hpp"
#include "ledger/db/database.hpp"
#include "ledger/store/store_views.hpp"
#include "platform/page_uploads.hpp"
#include "storage/storage_module.hpp"

#include <functional>
#include <memory>
#include <string>

namespace quavel::platform {
class Clock;
class EventLoop;
class FileDialogs;
class HttpClient;
class KeyValueStore;
class Logger;
class SecretStore;
class SecureRandom;
class WebSocketClient;
} // namespace quavel::platform

namespace quavel::app {

struct CoreSeams {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    platform::SecureRandom& random; // used from worker threads
    platform::Logger& log;
    platform::KeyValueStore& settings;
    platform::SecretStore& secrets;
    platform::HttpClient& http;
    platform::WebSocketClient& sockets;
    platform::FileDialogs* dialogs; // none: no file dialogs
    account::ApiConfig apiConfig;
    account::PlatformKinds platformKinds;
    std::string dataDir;      // $XDG_DATA_HOME/quavel
    std::string documentsDir; // where the file dialogs open
    account::RealtimeClient::Options realtimeOptions = {};
};

class CoreServices {
public:
    // Events reach the page through `events`.
    CoreServices(CoreSeams seams, bridge::EventSink& events);
    ~CoreServices();
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    bridge::CommandRegistry& registry() { return registry_; }
    ledger::LedgerDatabase& ledger() { return db_; }
    storage::StorageModule& storage() { return *storage_; }
    account::AccountServices& account() { return *account_; }
    ActiveMonth& activeMonth() { return *activeMonth_; }
    // The console's sign-in and its requests (the settings screen's seam too).
    admin::AdminSession& adminSession() { return *adminSession_; }
    account::setup::LedgerSetup& setup() { return *setup_; }
    // The live store views of the page; every screen module finds its view here.
    ledger::StoreViews& storeViews() { return *storeViews_; }
    // Files the page handed over (the host's upload path puts them here).
    platform::PageUploads& uploads() { return uploads_; }

    // Starts the program-wide services: the leftovers of interrupted saves
    // are removed in the background and the Auth session restores the saved
    // user. Called once the page can receive events.
    void start();
    // The window was hidden (save now) or became visible (check the session).
    void windowVisibilityChanged(bool visible);
    // The window is about to close: `proceed` runs after the last save, bounded.
    void windowClosing(std::function<void()> proceed);

private:
    class LedgerHooksAdapter;

    CoreSeams seams_;
    bridge::CommandRegistry registry_;
    platform::PageUploads uploads_;
    ledger::LedgerDatabase db_;
    std::unique_ptr<storage::StorageModule> storage_;
    std::unique_ptr<LedgerHooksAdapter> ledgerHooks_;
    account::NoBiometricService biometrics_;
    std::unique_ptr<account::AccountServices> account_;
    std::unique_ptr<admin::AdminSession> adminSession_;
    std::unique_ptr<ActiveMonth> activeMonth_;
    std::unique_ptr<account::setup::LedgerSetup> setup_;
    std::unique_ptr<account::updates::UpdateDetector> updates_;
    ledger::LedgerDatabase::Unsubscribe stopWatchingOpen_, stopWatchingClose_;
    // Last, so views go before the ledger and the storage layer they use.
    std::unique_ptr<ledger::StoreViews> storeViews_;
};

} // namespace quavel::app
