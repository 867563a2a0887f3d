/*
 * Builds the program's core in dependency order over the given seams and hands out its parts. The
 * ledger database comes first, then the storage module, then an adapter through which the account
 * services reach both. After these come the store views and the registration of every bridge
 * command into one registry. The destructor drops the ledger open and close subscriptions. start
 * and the window calls then route work to the session, the console session, the update detector
 * and the storage layer.
 */
#include "app/core_services.hpp"

#include "account/setup/setup_commands.hpp"
#include "account/updates/update_commands.hpp"
#include "admin/admin_commands.hpp"
#include "admin/settings/admin_settings_commands.hpp"
#include "app/active_month_commands.hpp"
#include "app/settings_commands.hpp"
#include "app/upload_commands.hpp"
#include "coach/coach_commands.hpp"
#include "ledger/store/store_commands.hpp"
#include "screens/budgets/budget_commands.hpp"
#include "screens/categories/category_commands.hpp"
#include "screens/dashboard/dashboard_commands.hpp"
#include "screens/entry/entry_commands.hpp"
#include "screens/goals/goal_commands.hpp"
#include "screens/prices/price_commands.hpp"
#include "screens/receipts/receipt_commands.hpp"
#include "screens/recurring/recurring_commands.hpp"
#include "screens/statements/statement_commands.hpp"
#include "screens/transactions/transaction_commands.hpp"
#include "screens/wallets/wallet_commands.hpp"

namespace quavel::app {

namespace {
// Fallback text for a failed flush that carries no message of its own.
constexpr const char* kChangesNotSaved = "Your latest changes could not be saved.";
}

// What sign-in needs of the ledger and the storage layer.
class CoreServices::LedgerHooksAdapter : public account::LedgerHooks {
public:
    LedgerHooksAdapter(ledger::LedgerDatabase& db, storage::StorageLayer& layer) : db_(db), layer_(layer) {}
    void setLedgerKey(std::optional<std::string> key) override {
        // An absent key stays absent, and a present one is moved into a KeyText.
        layer_.setLedgerKey(key ? std::optional<storage::KeyText>(storage::KeyText(std::move(*key))) : std::nullopt);
    }
    void saveAllChanges(std::function<void(std::optional<std::string>)> done) override {
        // Flushes every pending change, then reports to `done` either nothing on success or the
        // failure's message.
        layer_.flushAllChanges([done = std::move(done)](std::exception_ptr failure) {
            if (!failure) return done(std::nullopt);
            done(storage::errorMessage(storage::withFallbackText(failure, kChangesNotSaved)));
        });
    }
    void closeDatabase() override { db_.closeDatabase(); }
    bool isDatabaseOpen() const override { return db_.isDatabaseOpen(); }

private:
    ledger::LedgerDatabase& db_;
    storage::StorageLayer& layer_;
};

// db_ takes its log from the member seams_, which is declared before db_ and so is already built;
// the parameter itself has been moved from.
CoreServices::CoreServices(CoreSeams seams, bridge::EventSink& events) : seams_(std::move(seams)), db_(seams_.log) {
    const storage::ServerAccess server{seams_.http,
                                       [this](std::string_view path) { return seams_.apiConfig.apiUrl(path); },
                                       [this](std::function<void(std::string)> done) {
                                           // Storage is built before account_, so a token asked
                                           // for before then is answered with an empty string.
                                           if (!account_) return done(std::string());
                                           account_->api.getToken(std::move(done));
                                       }};
    // The storage layer listens for changes before anything can make one.
    storage_ = std::make_unique<storage::StorageModule>(
        storage::StorageModuleDeps{seams_.loop, seams_.clock, seams_.random, seams_.log, db_, seams_.secrets,
                                   seams_.settings, server, seams_.dialogs, seams_.dataDir, seams_.documentsDir, {}});
    // Needs the storage layer, so it comes after storage_, and it must exist before account_,
    // which holds a reference to *ledgerHooks_.
    ledgerHooks_ = std::make_unique<LedgerHooksAdapter>(db_, storage_->layer());
    account_ = std::make_unique<account::AccountServices>(
        account::AccountDeps{seams_.apiConfig, seams_.http, seams_.sockets, seams_.secrets, seams_.settings,
                             seams_.loop, seams_.log, *ledgerHooks_, biometrics_, seams_.realtimeOptions});

    // The guards follow whether a ledger is open.
    stopWatchingOpen_ = db_.onDatabaseOpened([this] { account_->events.ledgerChanged.raise(); });
    stopWatchingClose_ = db_.onDatabaseClosed([this] { account_->events.ledgerChanged.raise(); });

    // Takes the storage module's save requester, so it can only be built once storage_ exists.
    storeViews_ = std::make_unique<ledger::StoreViews>(
        ledger::StoreDeps{db_, seams_.clock, seams_.random, seams_.log, storage_->saveRequester()}, &seams_.loop);
    ledger::registerStoreCommands(registry_, *storeViews_, &events);
    screens::recurring::registerRecurringCommands(registry_, *storeViews_);
    screens::wallets::registerWalletCommands(registry_, *storeViews_);
    screens::budgets::registerBudgetCommands(registry_, *storeViews_);
    screens::goals::registerGoalCommands(registry_, *storeViews_);
    screens::dashboard::registerDashboardCommands(registry_, *storeViews_);
    screens::categories::registerCategoryCommands(registry_, *storeViews_);
    screens::entry::registerEntryCommands(registry_, *storeViews_);
    screens::transactions::registerTransactionCommands(registry_, *storeViews_);
    screens::prices::registerPriceCommands(registry_, *storeViews_);
    // One set of scanning dependencies serves both the receipt and the statement commands,
    // including the page uploads.
    const screens::receipts::ScanningDeps scanning{
        *storeViews_, seams_.loop, account_->api, uploads_, seams_.dialogs, seams_.random, seams_.documentsDir};
    screens::receipts::registerReceiptCommands(registry_, scanning);
    screens::statements::registerStatementCommands(registry_, scanning);
    storage_->registerCommands(registry_);
    account::registerAccountCommands(registry_, events, *account_, seams_.platformKinds);
    // Refers to storage_, account_'s session and account_'s API, so it is built after both.
    setup_ = std::make_unique<account::setup::LedgerSetup>(
        account::setup::LedgerSetupDeps{seams_.loop, seams_.log, db_, *storage_, server, seams_.dialogs,
                                        account_->session, account_->api, seams_.documentsDir});
    account::setup::registerSetupCommands(registry_, *setup_);
    updates_ = std::make_unique<account::updates::UpdateDetector>(account_->api, seams_.loop, seams_.log,
                                                                  seams_.platformKinds);
    account::updates::registerUpdateCommands(registry_, events, *updates_, account_->api, seams_.platformKinds);
    registerSettingsCommands(registry_, SettingsDeps{seams_.loop, seams_.clock, seams_.log, db_, storage_->layer(),
                                                     seams_.dialogs, seams_.documentsDir, account_->session,
                                                     account_->api});
    // Uses the account API and navigator, so it follows account_; the console settings commands
    // below depend on it.
    adminSession_ = std::make_unique<admin::AdminSession>(account_->api, seams_.secrets, seams_.log,
                                                          account_->navigator);
    admin::registerAdminCommands(registry_, events, *adminSession_);
    admin::settings::registerAdminSettingsCommands(
        registry_, admin::settings::AdminSettingsCommandDeps{seams_.loop, seams_.clock, *adminSession_, &events});
    activeMonth_ = std::make_unique<ActiveMonth>(seams_.clock);
    registerActiveMonthCommands(registry_, events, *activeMonth_);
    registerUploadCommands(registry_, uploads_);
    // The user id is read from the session at each call, not captured once.
    coach::registerCoachCommands(
        registry_, *storeViews_,
        coach::CoachDeps{seams_.loop, account_->api, [&session = account_->session] { return session.userId(); },
                         seams_.settings, seams_.random, seams_.log, &events});
}

CoreServices::~CoreServices() {
    // Both callbacks reach account_, so they are removed before any member is destroyed.
    stopWatchingOpen_();
    stopWatchingClose_();
}

void CoreServices::start() {
    // Leftovers of interrupted saves are cleared before the session restores the user and the
    // console session starts.
    storage_->removeSaveLeftovers();
    account_->session.start();
    adminSession_->start();
    // Release checks belong to the desktop program only.
    if (seams_.platformKinds.isDesktopApp) updates_->start();
}

void CoreServices::windowVisibilityChanged(bool visible) {
    // Becoming visible checks the session, while hiding makes the storage layer save.
    if (visible)
        account_->session.windowBecameVisible();
    else
        storage_->layer().windowHidden();
}

void CoreServices::windowClosing(std::function<void()> proceed) {
    // The storage layer decides when `proceed` runs, after its last save.
    storage_->layer().windowClosing(std::move(proceed));
}

} // namespace quavel::app
