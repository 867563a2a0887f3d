// The storage layer over a real ledger in virtual time: autosave timing, the
// save chain, sealing with the key in force, the key sources and the one-time
// ledger notice.
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_layer.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using testing::ManualProvider;
using testing::ScriptedHttp;

constexpr const char* kOrigin = "http://server.test";

class StorageLayerTest : public ::testing::Test {
protected:
    // Every test starts with a layer over the fixture's own `secrets`; a test may call makeLayer
    // again to put a different credential store under it.
    StorageLayerTest() { makeLayer(secrets); }

    // The layer over `store` as its Protected credential store.
    void makeLayer(platform::SecretStore& store) {
        // Resetting first destroys the previous layer before its replacement is built, so two
        // layers never share the loop, port and database at once.
        layer.reset();
        layer = std::make_unique<StorageLayer>(
            StorageLayerDeps{loop, random, log, port, store, settings,
                             ServerAccess{http, [](std::string_view path) { return kOrigin + std::string(path); },
                                          [this](std::function<void(std::string)> done) {
                                              // The token is read only when this posted task runs,
                                              // on a later loop turn, so a test may set or change
                                              // `token` after the layer is made; the notice tests
                                              // leave it empty to mean no token.
                                              loop.post([this, done = std::move(done)] { done(token); });
                                          }},
                             [this](const std::string& id) -> ProviderPtr {
                                 // Only these two ids yield a provider; any other id gives null,
                                 // which the reconnect tests expect to be logged as not
                                 // implemented.
                                 if (id != "local" && id != "cloud_r2") return nullptr;
                                 auto p = std::make_shared<ManualProvider>();
                                 p->providerId = id;
                                 // Each new provider copies the current `reconnectFailure`, so a
                                 // test sets it before reconnecting to make that connect fail, and
                                 // `made` keeps every provider so its connects can be inspected.
                                 p->connectFailure = reconnectFailure;
                                 made.push_back(p);
                                 return p;
                             }});
    }

    // One inserted row marks the ledger dirty, which is what the autosave tests below use to start
    // the two-second wait.
    void edit() { db.runStatement("INSERT INTO notes (body) VALUES (?)", {std::string("note")}); }

    // An open ledger with a notes table, saved once to `provider`.
    void openSavedLedger() {
        db.createDatabase();
        db.runStatement("CREATE TABLE notes (body TEXT)");
        layer->setActiveProvider(provider);
        // The first save is flushed explicitly so every test begins with a clean ledger already
        // stored once.
        layer->flushSave();
        loop.runUntilIdle();
        ASSERT_FALSE(db.isDirty());
        // Clearing the provider's record means each test counts only the saves it causes itself.
        provider->saves.clear();
        provider->saveCalls = 0;
    }

    // Runs getDbKey to completion in virtual time and returns what its callback gave; `finished`
    // catches a callback that never fires.
    std::optional<KeyText> runGetDbKey() {
        std::optional<KeyText> key;
        bool finished = false;
        layer->getDbKey([&](std::optional<KeyText> k) {
            key = std::move(k);
            finished = true;
        });
        loop.runUntilIdle();
        EXPECT_TRUE(finished);
        return key;
    }

    // Members are built in declaration order and destroyed in reverse: `port` needs `db`, the
    // stores and `http` need `loop`, and `layer`, declared last, is destroyed first, before
    // anything it refers to.
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db{log};
    LedgerDatabasePort port{db};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    ScriptedHttp http{loop};
    std::string token;
    std::string reconnectFailure;
    std::vector<std::shared_ptr<ManualProvider>> made;
    // The default place every test saves to; it keeps ManualProvider's own "manual" id.
    std::shared_ptr<ManualProvider> provider = std::make_shared<ManualProvider>();
    std::unique_ptr<StorageLayer> layer;
};

// --- Autosave timing -------------------------------------------------------------------

TEST_F(StorageLayerTest, TenEditsHalfASecondApartGiveOneSaveTwoSecondsAfterTheLast) {
    openSavedLedger();
    for (int i = 0; i < 10; ++i) {
        edit();
        if (i < 9) loop.advance(500);
    }
    EXPECT_EQ(provider->saveCalls, 0);
    // The edits fell at 0, 500, ..., 4500 ms and each restarted the wait, so 1999 ms more reaches
    // 6499 ms, one short of the single save at 6500 ms.
    loop.advance(1999);
    EXPECT_EQ(provider->saveCalls, 0);
    loop.advance(1);
    EXPECT_EQ(provider->saveCalls, 1);
    EXPECT_FALSE(db.isDirty());
    // Once the ledger is clean no timer is running, so a further minute brings no second save.
    loop.advance(60000);
    EXPECT_EQ(provider->saveCalls, 1);
}

TEST_F(StorageLayerTest, AnEditDuringARunningSaveKeepsTheLedgerDirtyAndSavesAgain) {
    openSavedLedger();
    provider->autoComplete = false;
    edit();
    // The save starts at 2000 ms and, with autoComplete off, stays in `pending` until
    // completeSave.
    loop.advance(2000);
    ASSERT_EQ(provider->pending.size(), 1u);
    loop.advance(300);
    edit(); // while the first save runs
    provider->completeSave();
    loop.runUntilIdle();
    // The image being written was taken at 2000 ms, before the second edit, so finishing it must
    // not clear the dirty flag.
    EXPECT_TRUE(db.isDirty());
    // The edit at 2300 ms restarted the wait even while the save ran, so the next save comes at
    // 4300 ms, 2000 ms after that edit.
    loop.advance(1999);
    EXPECT_EQ(provider->saveCalls, 1);
    loop.advance(1);
    ASSERT_EQ(provider->saveCalls, 2);
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_FALSE(db.isDirty());
}

TEST_F(StorageLayerTest, SavesNeverOverlap) {
    openSavedLedger();
    provider->autoComplete = false;
    edit();
    // The first flush starts a save that stays pending.
    layer->flushSave();
    loop.runUntilIdle();
    edit();
    // Two more flushes while it runs join the save chain instead of starting writes of their own.
    layer->flushSave();
    layer->flushSave();
    loop.runUntilIdle();
    EXPECT_EQ(provider->pending.size(), 1u); // the others wait on the chain
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_EQ(provider->pending.size(), 1u); // the second save, with the later edit
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_EQ(provider->saveCalls, 2); // the third found nothing left to save
    EXPECT_FALSE(db.isDirty());
}

TEST_F(StorageLayerTest, HidingTheWindowCancelsTheTimerAndSavesAtOnce) {
    openSavedLedger();
    edit();
    // Half a second after the edit the two-second timer is still waiting.
    loop.advance(500);
    EXPECT_TRUE(layer->savePending());
    // Hiding saves immediately; the later ten seconds show the cancelled timer brings no second
    // save.
    layer->windowHidden();
    loop.runUntilIdle();
    EXPECT_EQ(provider->saveCalls, 1);
    EXPECT_FALSE(layer->savePending());
    loop.advance(10000);
    EXPECT_EQ(provider->saveCalls, 1);
}

TEST_F(StorageLayerTest, WithoutAProviderEditsOnlyMarkDirtyUntilOneIsInstalled) {
    db.createDatabase();
    db.runStatement("CREATE TABLE notes (body TEXT)");
    edit();
    // With no provider, ten seconds pass with no timer armed; the edit only leaves the ledger
    // dirty.
    loop.advance(10000);
    EXPECT_TRUE(db.isDirty());
    EXPECT_FALSE(layer->savePending());
    // Installing a provider over a dirty ledger arms the timer then, so the save comes a full 2000
    // ms after installation, not after the edit.
    layer->setActiveProvider(provider);
    EXPECT_TRUE(layer->savePending());
    loop.advance(1999);
    EXPECT_EQ(provider->saveCalls, 0);
    loop.advance(1);
    EXPECT_EQ(provider->saveCalls, 1);
    EXPECT_FALSE(db.isDirty());
}

// No createDatabase here, so there is no image to write and flushing never calls save.
TEST_F(StorageLayerTest, NoLedgerMeansNothingToSave) {
    layer->setActiveProvider(provider);
    layer->flushSave();
    loop.runUntilIdle();
    EXPECT_EQ(provider->saveCalls, 0);
}

TEST_F(StorageLayerTest, AFailingSaveKeepsTheLedgerDirtyLogsAndWaitsForTheNextChange) {
    openSavedLedger();
    provider->saveFailure = "File permission not granted — call connect() to re-pick the file";
    edit();
    // The save fails, the ledger stays dirty, and the failure is logged at Error level with the
    // provider's text as its detail.
    loop.advance(2000);
    EXPECT_EQ(provider->saveCalls, 1);
    EXPECT_TRUE(db.isDirty());
    ASSERT_TRUE(log.contains("[storage] save failed"));
    EXPECT_EQ(log.entries().back().detail, provider->saveFailure);
    EXPECT_EQ(log.entries().back().level, platform::LogLevel::Error);
    loop.advance(60000);
    EXPECT_EQ(provider->saveCalls, 1); // no retry on its own
    // Once the provider accepts saves again, only a new edit arms the timer, and its save comes
    // two seconds later as usual.
    provider->saveFailure.clear();
    edit();
    loop.advance(2000);
    EXPECT_EQ(provider->saveCalls, 2);
    EXPECT_FALSE(db.isDirty());
}

TEST_F(StorageLayerTest, FlushingAllChangesAlsoSavesAnEditMadeDuringTheSave) {
    openSavedLedger();
    provider->autoComplete = false;
    edit();
    std::optional<std::exception_ptr> ended;
    // `ended` stays empty until the callback runs; a null exception_ptr there means success.
    layer->flushAllChanges([&](std::exception_ptr failure) { ended = failure; });
    loop.runUntilIdle();
    ASSERT_EQ(provider->pending.size(), 1u);
    edit(); // while the save runs
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_FALSE(ended) << "the later edit is not stored yet";
    ASSERT_EQ(provider->pending.size(), 1u);
    // Only after the second save, which carries the later edit, does the flush report done, and
    // the stored bytes then equal the current export.
    provider->completeSave();
    loop.runUntilIdle();
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, nullptr);
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(provider->stored, db.exportDatabase());
}

TEST_F(StorageLayerTest, FlushingAllChangesReportsWhatKeptThemFromTheirPlace) {
    struct Case {
        const char* name;
        bool withProvider;
        std::string saveFailure;
        std::string expected; // empty: success
    };
    const Case cases[] = {
        {"saved", true, "", ""},
        {"the place refused them", true, "Network error. Please try again.", "Network error. Please try again."},
        // A dirty ledger with no place "saves" without writing anything.
        {"no place at all", false, "", texts::kNoPlaceForChanges},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // openSavedLedger reinstalls the fixture's provider, so a case that removes it leaves the
        // next case unaffected.
        openSavedLedger();
        provider->saveFailure = c.saveFailure;
        if (!c.withProvider) layer->setActiveProvider(nullptr);
        edit();
        std::optional<std::exception_ptr> ended;
        layer->flushAllChanges([&](std::exception_ptr failure) { ended = failure; });
        loop.runUntilIdle();
        ASSERT_TRUE(ended);
        EXPECT_EQ(errorMessage(*ended), c.expected);
        // The ledger stays dirty exactly when the flush reported a failure.
        EXPECT_EQ(db.isDirty(), !c.expected.empty());
        provider->saveFailure.clear();
    }
    // Nothing to save is no failure.
    std::optional<std::exception_ptr> ended;
    // With the ledger closed there is nothing to save, and the flush reports success rather than
    // an error.
    db.closeDatabase();
    layer->flushAllChanges([&](std::exception_ptr failure) { ended = failure; });
    loop.runUntilIdle();
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, nullptr);
}

TEST_F(StorageLayerTest, ClosingWaitsForTheLastSave) {
    openSavedLedger();
    provider->autoComplete = false;
    edit();
    int closed = 0;
    // The close callback waits for the pending save; with autoComplete off it cannot fire yet.
    layer->windowClosing([&] { ++closed; });
    loop.runUntilIdle();
    EXPECT_EQ(closed, 0);
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(db.isDirty());
    // Advancing past twice the default bound shows the callback has run once only, and does not
    // run again when the bound passes.
    loop.advance(kCloseSaveBound * 2);
    EXPECT_EQ(closed, 1);
}

TEST_F(StorageLayerTest, ClosingGivesUpWaitingAfterItsBound) {
    openSavedLedger();
    provider->autoComplete = false;
    edit();
    int closed = 0;
    // With a 3000 ms bound the callback fires at exactly 3000 ms though the save is still pending,
    // and completing the save later does not call it again.
    layer->windowClosing([&] { ++closed; }, std::chrono::milliseconds(3000));
    loop.advance(2999);
    EXPECT_EQ(closed, 0);
    loop.advance(1);
    EXPECT_EQ(closed, 1);
    provider->completeSave();
    loop.runUntilIdle();
    EXPECT_EQ(closed, 1);
}

// --- What a save writes -------------------------------------------------------------------

TEST_F(StorageLayerTest, WithNoKeyAtAllASaveWritesThePlainImage) {
    openSavedLedger();
    edit();
    layer->flushSave();
    loop.runUntilIdle();
    ASSERT_EQ(provider->saves.size(), 1u);
    // With no key in force and none stored, the saved bytes are the plain export, not a sealed
    // file.
    EXPECT_FALSE(isEncryptedLedgerFile(provider->saves[0]));
    EXPECT_EQ(provider->saves[0], db.exportDatabase());
}

TEST_F(StorageLayerTest, TheKeyInForceSealsTheSave) {
    openSavedLedger();
    layer->setLedgerKey(KeyText("in-force"));
    EXPECT_TRUE(db.isDirty()); // a new key re-seals the stored file
    layer->flushSave();
    loop.runUntilIdle();
    ASSERT_EQ(provider->saves.size(), 1u);
    // The sealed image is the plain export plus a fixed 35 + 16 = 51 bytes, and opening it with
    // the same key text gives the export back.
    EXPECT_EQ(provider->saves[0].size(), 35 + db.exportDatabase().size() + 16);
    EXPECT_EQ(openLedgerFile(provider->saves[0], "in-force"), db.exportDatabase());

    layer->setLedgerKey(KeyText("in-force"));
    EXPECT_FALSE(db.isDirty()); // the same key changes nothing
}

TEST_F(StorageLayerTest, TheStoredAccountKeySealsWhenNoKeyIsInForce) {
    openSavedLedger();
    // Only the stored account key exists and no key is in force, yet the save still comes out
    // sealed with it.
    secrets.store(kAccountKeyEntry, "stored-account-key", {});
    edit();
    layer->flushSave();
    loop.runUntilIdle();
    ASSERT_EQ(provider->saves.size(), 1u);
    EXPECT_EQ(openLedgerFile(provider->saves[0], "stored-account-key"), db.exportDatabase());
}

TEST_F(StorageLayerTest, ImageForStorageFollowsTheSameKeyRule) {
    db.createDatabase();
    std::shared_ptr<const Bytes> plain;
    // With no key in force the image is the plain export; after setLedgerKey the same call returns
    // a file that opens with that key.
    layer->imageForStorage([&](Result<std::shared_ptr<const Bytes>> r) { plain = r.value(); });
    loop.runUntilIdle();
    EXPECT_EQ(*plain, db.exportDatabase());
    layer->setLedgerKey(KeyText("k"));
    std::shared_ptr<const Bytes> sealed;
    layer->imageForStorage([&](Result<std::shared_ptr<const Bytes>> r) { sealed = r.value(); });
    loop.runUntilIdle();
    EXPECT_EQ(openLedgerFile(*sealed, "k"), db.exportDatabase());
}

TEST_F(StorageLayerTest, ImageForStorageWithoutALedgerFails) {
    std::string failure;
    layer->imageForStorage([&](Result<std::shared_ptr<const Bytes>> r) { failure = errorMessage(r.error()); });
    loop.runUntilIdle();
    // Without a ledger the failure carries the database's own not-open message unchanged.
    EXPECT_EQ(failure, "Database is not open — call createDatabase() or openDatabase() first");
}

// --- Switching and leaving places -------------------------------------------------------

TEST_F(StorageLayerTest, SwitchingPlacesWritesTheWholeLedgerThereAtOnce) {
    openSavedLedger();
    // A signed-in user with id 8 makes the new location be saved under that user's own entry.
    settings.set(kSavedUserKey, R"({"id":8})");
    auto next = std::make_shared<ManualProvider>();
    next->name = "moved.sqlite";
    std::string outcome = "pending";
    // `outcome` starts as "pending" so a callback that never runs is told apart from success,
    // which writes an empty string.
    layer->switchToProvider(next, [&](Result<Unit> r) { outcome = r.ok() ? "" : errorMessage(r.error()); });
    loop.runUntilIdle();
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(layer->getActiveProvider(), next);
    // The ledger was clean after openSavedLedger, yet the switch writes the whole export to the
    // new place at once.
    ASSERT_EQ(next->saves.size(), 1u);
    EXPECT_EQ(next->saves[0], db.exportDatabase());
    EXPECT_EQ(layer->locations().getSavedLocation(), next->getLocation());
}

TEST_F(StorageLayerTest, ASwitchWhoseFirstSaveFailsReportsIt) {
    openSavedLedger();
    auto next = std::make_shared<ManualProvider>();
    next->saveFailure = "No space left on device";
    std::string outcome = "pending";
    // The new place's error text is handed back, and the ledger stays dirty since nothing was
    // stored.
    layer->switchToProvider(next, [&](Result<Unit> r) { outcome = r.ok() ? "" : errorMessage(r.error()); });
    loop.runUntilIdle();
    EXPECT_EQ(outcome, "No space left on device");
    EXPECT_TRUE(db.isDirty());
}

TEST_F(StorageLayerTest, DisconnectFlushesForgetsAndClosesTheLedger) {
    settings.set(kSavedUserKey, R"({"id":8})");
    openSavedLedger();
    // The location is saved for user 8 first, so disconnecting can be seen to overwrite it with
    // "none".
    layer->locations().saveLocation(provider->getLocation());
    edit();
    bool done = false;
    // Before its callback reports success, disconnectStorage saves the pending edit, disconnects
    // the provider once, clears the active provider, marks user 8's place as none and closes the
    // ledger.
    layer->disconnectStorage([&](Result<Unit> r) { done = r.ok(); });
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(provider->saveCalls, 1); // the last edit was saved first
    EXPECT_EQ(provider->disconnects, 1);
    EXPECT_EQ(layer->getActiveProvider(), nullptr);
    EXPECT_EQ(settings.get("quavel_storage:8"), "none");
    EXPECT_FALSE(db.isDatabaseOpen());
}

// --- Reconnecting the saved place -----------------------------------------------------

TEST_F(StorageLayerTest, ReconnectInstallsTheSavedPlaceOrLogsWhyNot) {
    struct Case {
        const char* name;
        const char* providerId;
        std::string connectFailure;
        bool installed;
        std::string logged;
    };
    const Case cases[] = {
        {"local", "local", "", true, ""},
        {"cloud", "cloud_r2", "", true, ""},
        {"local fails", "local", "disk gone", false, "[storage] reconnect failed"},
        {"cloud fails", "cloud_r2", "offline", false, "[storage] reconnect to cloud failed"},
        {"unknown", "dropbox", "", false, "[storage] provider 'dropbox' is not implemented yet"},
    };
    for (const auto& c : cases) {
        // Each case starts with no active provider and a clean log.
        layer->setActiveProvider(nullptr);
        log.clear();
        reconnectFailure = c.connectFailure;
        // No user is signed in, so the location goes to the shared key, which reconnect then
        // reads.
        layer->locations().saveLocation({c.providerId, "x", "p", "f"});
        bool done = false;
        // The callback reports success in every case, failures and unknown ids included; only the
        // active provider and the log tell the cases apart.
        layer->reconnectSavedProvider([&](Result<Unit> r) { done = r.ok(); });
        loop.runUntilIdle();
        EXPECT_TRUE(done) << c.name;
        EXPECT_EQ(layer->getActiveProvider() != nullptr, c.installed) << c.name;
        if (c.installed) {
            EXPECT_EQ(layer->getActiveProvider()->id(), c.providerId) << c.name;
            // A restored place is connected once, in Restore mode, on the provider the factory has
            // just made.
            EXPECT_EQ(made.back()->connects, std::vector<ConnectMode>{ConnectMode::Restore}) << c.name;
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name;
        }
    }
}

TEST_F(StorageLayerTest, ReconnectWithoutASavedPlaceDoesNothing) {
    bool done = false;
    layer->reconnectSavedProvider([&](Result<Unit>) { done = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(made.empty());
}

// --- Key sources -----------------------------------------------------------------------------

TEST_F(StorageLayerTest, GetDbKeyPrefersTheStoredKey) {
    secrets.store(kAccountKeyEntry, "stored", {});
    token = "tok";
    auto key = runGetDbKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(), "stored");
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(layer->hasLedgerKey());
}

TEST_F(StorageLayerTest, GetDbKeyAsksTheServerWithTheBearerToken) {
    token = "tok-1";
    // No user is signed in here: whether the server is asked depends on the token, not on a user.
    http.answer(std::string("GET ") + kOrigin + "/api/storage/key", 200, R"({"dbKey":"from-server"})");
    auto key = runGetDbKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(), "from-server");
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].headers,
              (platform::HttpHeaders{{"Authorization", "Bearer tok-1"}}));
    // The server's key is written to the account-key entry, where the previous test shows it is
    // preferred without asking the server.
    EXPECT_EQ(secrets.peek(kAccountKeyEntry), "from-server");
}

TEST_F(StorageLayerTest, ServerFailuresFallThroughSilentlyToTheLocalKey) {
    struct Case {
        const char* name;
        int status; // 0: no answer at all
        std::string body;
    };
    // A status of 0 scripts nothing, so ScriptedHttp answers with a network error; the other cases
    // get an answer that yields no usable key.
    const Case cases[] = {
        {"network failure", 0, ""},        {"server error", 500, R"({"dbKey":"x"})"},
        {"no dbKey", 200, R"({"ok":true})"}, {"empty dbKey", 200, R"({"dbKey":""})"},
        {"not json", 200, "<html>"},
    };
    std::string firstLocalKey;
    settings.set(kSavedUserKey, R"({"id":77})");
    token = "tok";
    for (const auto& c : cases) {
        // Each case starts without an account key, so the server is tried every time.
        secrets.remove(kAccountKeyEntry, {});
        http.answers.clear();
        if (c.status) http.answer(std::string("GET ") + kOrigin + "/api/storage/key", c.status, c.body);
        log.clear();
        auto key = runGetDbKey();
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->text().size(), 64u) << c.name; // 256 random bits as hex
        // The first case fixes the expected key for all the cases after it.
        if (firstLocalKey.empty()) firstLocalKey = key->text();
        EXPECT_EQ(key->text(), firstLocalKey) << c.name << ": the local key is made once per user";
        // The local key is stored both under user 77's own entry and as the account key.
        EXPECT_EQ(secrets.peek(localKeyEntry("77")), firstLocalKey) << c.name;
        EXPECT_EQ(secrets.peek(kAccountKeyEntry), firstLocalKey) << c.name;
        // Falling back after a server failure leaves no log entry at all.
        EXPECT_TRUE(log.entries().empty()) << c.name;
    }
}

TEST_F(StorageLayerTest, EachUserHasItsOwnLocalKey) {
    settings.set(kSavedUserKey, R"({"id":1})");
    // No token is set, so each key here is a local one.
    const std::string first = runGetDbKey()->text();
    secrets.remove(kAccountKeyEntry, {}); // signed out
    settings.set(kSavedUserKey, R"({"id":2})");
    const std::string second = runGetDbKey()->text();
    EXPECT_NE(first, second);
    // Each user's local key lives under an entry named from that user's own id.
    EXPECT_EQ(secrets.peek(localKeyEntry("1")), first);
    EXPECT_EQ(secrets.peek(localKeyEntry("2")), second);
}

// A credential store whose service stops answering during a write: the write
// lands in memory, and the store says it is no longer durable.
class FailingKeyring : public platform::SecretStore {
public:
    // Backed by a store that keeps its entries for this run only.
    explicit FailingKeyring(platform::EventLoop& loop)
        : memory_(loop, platform::MemorySecretStore::Lifetime::ThisRunOnly) {}
    void lookup(const std::string& key, LookupDone done) override { memory_.lookup(key, std::move(done)); }
    // `durable_` turns false before the write goes through, so a check of isDurable made after the
    // write sees the failure.
    void store(const std::string& key, const std::string& value, WriteDone done) override {
        durable_ = false;
        memory_.store(key, value, std::move(done));
    }
    void remove(const std::string& key, WriteDone done) override { memory_.remove(key, std::move(done)); }
    bool isDurable() const override { return durable_; }
    std::size_t size() const { return memory_.size(); }

private:
    platform::MemorySecretStore memory_;
    bool durable_ = true;
};

TEST_F(StorageLayerTest, NoLocalKeyIsMadeOrUsedWhenTheStoreKeepsItForThisRunOnly) {
    platform::MemorySecretStore memoryOnly(loop, platform::MemorySecretStore::Lifetime::ThisRunOnly);
    FailingKeyring failing(loop);
    struct Case {
        const char* name;
        // A reference: both stores live until the end of the test, past the loop below.
        platform::SecretStore& store;
        std::function<std::size_t()> entries;
    };
    const Case cases[] = {
        {"no keyring answered", memoryOnly, [&] { return memoryOnly.size(); }},
        {"the keyring failed during the write", failing, [&] { return failing.size(); }},
    };
    settings.set(kSavedUserKey, R"({"id":"u-7"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the layer over this case's store in place of the fixture's `secrets`.
        makeLayer(c.store);
        log.clear();
        // No account key and no token: only a local key could seal the file.
        EXPECT_EQ(runGetDbKey(), std::nullopt);
        EXPECT_FALSE(layer->hasLedgerKey());
        // Whether or not a write was tried, no entry may be left in the store.
        EXPECT_EQ(c.entries(), 0u) << "no key left behind in memory";
        EXPECT_TRUE(log.contains("[storage] no keyring keeps a local key; the ledger stays unsealed"));
        // So the ledger is written plain, and opens at the next start.
        openSavedLedger();
        edit();
        layer->flushSave();
        loop.runUntilIdle();
        ASSERT_FALSE(provider->saves.empty());
        EXPECT_FALSE(isEncryptedLedgerFile(provider->saves.back()));
        // Closing the ledger lets the next case's openSavedLedger create it afresh.
        db.closeDatabase();
    }
}

TEST_F(StorageLayerTest, KeysToTryAreTheAccountKeyThenThisUsersLocalKey) {
    struct Case {
        const char* name;
        std::optional<std::string> accountKey;
        std::optional<std::string> localKey;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The file was sealed while only the local key existed.
        {"both", "account", "local", {"account", "local"}},
        {"the same key twice is tried once", "local", "local", {"local"}},
        {"account key only", "account", std::nullopt, {"account"}},
        {"local key only", std::nullopt, "local", {"local"}},
    };
    settings.set(kSavedUserKey, R"({"id":"u-7"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.remove(kAccountKeyEntry, {});
        secrets.remove(localKeyEntry("u-7"), {});
        if (c.accountKey) secrets.store(kAccountKeyEntry, *c.accountKey, {});
        if (c.localKey) secrets.store(localKeyEntry("u-7"), *c.localKey, {});
        loop.runUntilIdle();
        std::optional<std::vector<KeyText>> keys;
        // The list gives the account key first, then this user's local key, skipping a missing one
        // and listing a duplicate once.
        layer->keysToTry([&](std::vector<KeyText> k) { keys = std::move(k); });
        loop.runUntilIdle();
        ASSERT_TRUE(keys);
        std::vector<std::string> texts;
        for (const auto& k : *keys)
            texts.push_back(k.text());
        EXPECT_EQ(texts, c.expected);
    }
    // Nobody signed in: nothing to try, nothing made.
    settings.remove(kSavedUserKey);
    secrets.remove(kAccountKeyEntry, {});
    loop.runUntilIdle();
    std::optional<std::vector<KeyText>> none;
    layer->keysToTry([&](std::vector<KeyText> k) { none = std::move(k); });
    loop.runUntilIdle();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// No user and no token: no request is made, nothing is written to the secret store, and no key is
// in force.
TEST_F(StorageLayerTest, WithNobodySignedInThereIsNoKey) {
    EXPECT_EQ(runGetDbKey(), std::nullopt);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(secrets.size(), 0u);
    EXPECT_FALSE(layer->hasLedgerKey());
}

// --- One-time ledger notice -------------------------------------------------------------------

TEST_F(StorageLayerTest, TheLedgerNoticeIsSentOncePerUser) {
    const std::string url = std::string(kOrigin) + "/api/account/db-initialized";
    settings.set(kSavedUserKey, R"({"id":5})");
    token = "tok";
    // The first answer is a 500, so the notice is sent but no sent-marker is written for user 5.
    http.answer("POST " + url, 500, "");
    // Installing a provider is what sends the notice.
    layer->setActiveProvider(provider);
    loop.runUntilIdle();
    EXPECT_EQ(http.count("POST", url), 1u);
    EXPECT_EQ(settings.get("quavel_db_initialized_sent:5"), std::nullopt); // failure: try again later

    // With a 200 answer the next installation sends it again, and success writes "1" as user 5's
    // marker.
    http.answer("POST " + url, 200, "{}");
    layer->setActiveProvider(provider);
    loop.runUntilIdle();
    EXPECT_EQ(http.count("POST", url), 2u);
    EXPECT_EQ(settings.get("quavel_db_initialized_sent:5"), "1");
    EXPECT_EQ(http.requests.back().headers, (platform::HttpHeaders{{"Authorization", "Bearer tok"}}));
    // The notice is a POST with no body, carrying the bearer token.
    EXPECT_FALSE(http.requests.back().body.has_value());

    // With the marker written, a third installation sends nothing.
    layer->setActiveProvider(provider);
    loop.runUntilIdle();
    EXPECT_EQ(http.count("POST", url), 2u);
}

TEST_F(StorageLayerTest, TheLedgerNoticeNeedsAUserAndAToken) {
    layer->setActiveProvider(provider); // nobody signed in
    settings.set(kSavedUserKey, R"({"id":5})");
    layer->setActiveProvider(provider); // no token
    // Removing the provider sends nothing either.
    layer->setActiveProvider(nullptr);
    loop.runUntilIdle();
    EXPECT_TRUE(http.requests.empty());
}

} // namespace
} // namespace quavel::storage
