#include "host/desktop_services.hpp"

#include "account/account_services.hpp"
#include "account/api_config.hpp"
#include "app/active_month.hpp"
#include "app/active_month_commands.hpp"
#include "host/desktop_window.hpp"
#include "host/identity.hpp"
#include "ledger/db/database.hpp"
#include "ledger/store/store_commands.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_file_dialogs.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/linux/soup_http_client.hpp"
#include "platform/linux/soup_websocket_client.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "storage/storage_module.hpp"

namespace quavel::host {

namespace {

// What sign-in needs of the ledger and the storage layer.
class LedgerHooksAdapter : public account::LedgerHooks {
public:
    LedgerHooksAdapter(ledger::LedgerDatabase& db, storage::StorageLayer& layer) : db_(db), layer_(layer) {}
    void setLedgerKey(std::optional<std::string> key) override {
        layer_.setLedgerKey(key ? std::optional<storage::KeyText>(storage::KeyText(std::move(*key))) : std::nullopt);
    }
    void flushSave(std::function<void()> done) override { layer_.flushSave(std::move(done)); }
    void closeDatabase() override { db_.closeDatabase(); }
    bool isDatabaseOpen() const override { return db_.isDatabaseOpen(); }

private:
    ledger::LedgerDatabase& db_;
    storage::StorageLayer& layer_;
};

// Events go to the window once it exists; none are raised before that.
class WindowEvents : public bridge::EventSink {
public:
    void emit(std::string_view event, const bridge::Json& payload) override {
        if (window) window->emit(event, payload);
    }
    DesktopWindow* window = nullptr;
};

std::string userAgentPlatform() { return "Linux"; }

} // namespace

struct DesktopServices::Impl {
    platform::Logger& log;
    platform::UrlOpener& opener;
    platform::AppPaths paths;

    platform::linux_impl::GlibEventLoop loop;
    platform::SystemClock clock;
    platform::OpenSslRandom random;
    platform::SqliteKeyValueStore localSettings;
    platform::linux_impl::LibsecretStore secrets;
    platform::linux_impl::GObjectPtr<SoupSession> soup;  // shared by HTTP and WebSocket
    platform::linux_impl::SoupHttpClient http;
    platform::linux_impl::SoupWebSocketClient sockets;
    platform::linux_impl::GtkFileDialogs dialogs;
    account::ApiConfig apiConfig;
    account::PlatformKinds platformKinds;

    bridge::CommandRegistry registry;
    WindowEvents events;
    ledger::LedgerDatabase db;
    std::unique_ptr<storage::StorageModule> storage;
    std::unique_ptr<LedgerHooksAdapter> ledgerHooks;
    account::NoBiometricService biometrics;
    std::unique_ptr<account::AccountServices> account;
    std::unique_ptr<app::ActiveMonth> activeMonth;
    ledger::LedgerDatabase::Unsubscribe stopWatchingOpen, stopWatchingClose;

    Impl(const platform::AppPaths& p, platform::Logger& l, platform::UrlOpener& o)
        : log(l), opener(o), paths(p), localSettings(p.settingsFile()), secrets(loop, log),
          soup(platform::linux_impl::makeSoupSession()), http(soup.get()), sockets(soup.get()),
          apiConfig(account::ApiConfig::fromBuild()),
          platformKinds(account::linuxPlatformKinds(userAgentPlatform())), db(log) {
        platformKinds.appVersion = kVersion;

        // The storage layer listens for changes before anything can make one.
        storage = std::make_unique<storage::StorageModule>(storage::StorageModuleDeps{
            loop, clock, random, log, db, secrets, localSettings,
            storage::ServerAccess{http, [this](std::string_view path) { return apiConfig.apiUrl(path); },
                                  [this](std::function<void(std::string)> done) {
                                      if (!account) return done(std::string());
                                      account->api.getToken(std::move(done));
                                  }},
            &dialogs, paths.dataDir, paths.documentsDir, {}});
        ledgerHooks = std::make_unique<LedgerHooksAdapter>(db, storage->layer());
        account = std::make_unique<account::AccountServices>(account::AccountDeps{
            apiConfig, http, sockets, secrets, localSettings, loop, log, *ledgerHooks, biometrics});

        // The guards follow whether a ledger is open.
        stopWatchingOpen = db.onDatabaseOpened([this] { account->events.ledgerChanged.raise(); });
        stopWatchingClose = db.onDatabaseClosed([this] { account->events.ledgerChanged.raise(); });

        ledger::registerStoreCommands(registry, db, clock, random, log, storage->saveRequester(), &events);
        storage->registerCommands(registry);
        account::registerAccountCommands(registry, events, *account, platformKinds);
        activeMonth = std::make_unique<app::ActiveMonth>(clock);
        app::registerActiveMonthCommands(registry, events, *activeMonth);
    }
};

DesktopServices::DesktopServices(const platform::AppPaths& paths, platform::Logger& log, platform::UrlOpener& opener)
    : impl_(std::make_unique<Impl>(paths, log, opener)) {}

DesktopServices::~DesktopServices() {
    impl_->stopWatchingOpen();
    impl_->stopWatchingClose();
}

bridge::CommandRegistry& DesktopServices::registry() { return impl_->registry; }

void DesktopServices::attachWindow(DesktopWindow& window) {
    Impl& s = *impl_;
    s.events.window = &window;
    s.dialogs.setParent(window.nativeWindow());
    window.setVisibilityHandler([&s](bool visible) {
        if (visible)
            s.account->session.windowBecameVisible();
        else
            s.storage->layer().windowHidden();
    });
    window.setCloseHandler([&s](std::function<void()> proceed) { s.storage->layer().windowClosing(std::move(proceed)); });
    s.account->session.start();
}

} // namespace quavel::host
