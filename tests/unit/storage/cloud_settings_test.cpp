// The settings screen's cloud actions through the page's commands, against an
// account server kept in memory: enabling asks before an existing cloud copy
// is replaced and only reports success once the ledger is uploaded; a failed
// upload keeps the ledger dirty; switching back to a local file; disconnecting;
// the invitation card's flag.
#include "../account/account_fakes.hpp"
#include "bridge/bridge.hpp"
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/cloud_provider.hpp"
#include "storage/cloud_settings.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/local_file_provider.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace quavel::storage {
namespace {

using account::testing::FakeHttpClient;
using bridge::Json;
using testing::ManualProvider;
using testing::ScriptedDialogs;
using testing::TempDir;

// The fixture seals the ledger with this key, and every check opens a stored image with it, so
// every stored image must be sealed with it.
constexpr const char* kAccountKey = "account-key-of-user-7";
constexpr std::int64_t kMarchFirst = 1709296245000; // 2024-03-01T12:30:45Z
// The location the cloud provider must be saved under once enabling succeeds.
const StorageLocation kCloudLocation{"cloud_r2", "Quavel Cloud Sync", "Cloudflare R2 (Encrypted)", "quavel.sqlite"};

// The account server's cloud storage, in memory: one file per account, and
// answers a test can spoil.
struct CloudServerDouble {
    // Reported in every real status answer, so setting it false makes the server look
    // unconfigured.
    bool configured = true;
    // Whether a file is present drives dbInitialized, hasCloudDatabase, size and the tag in the
    // status answer.
    std::optional<Bytes> file;
    std::optional<std::int64_t> lastModified;
    std::deque<platform::HttpResult> statusAnswers; // used, in order, before the real status
    std::optional<platform::HttpResult> uploadAnswer; // set: every upload gets it and stores nothing
    // Counts every PUT, including those answered from uploadAnswer, and numbers the tags, e.g.
    // "tag-1" after the first upload.
    int uploads = 0;

    // Routes each request by URL suffix: the status, an upload to the file, the account's
    // db-initialized call, and a JSON 404 for anything else, a download included.
    std::optional<platform::HttpResult> answer(const platform::HttpRequest& request) {
        const auto endsWith = [&](std::string_view path) { return request.url.ends_with(path); };
        if (endsWith("/api/storage/cloud/status")) {
            // Queued answers are used up one per status request, so two queued failures spoil two
            // status reads in a row.
            if (!statusAnswers.empty()) {
                auto spoiled = statusAnswers.front();
                statusAnswers.pop_front();
                return spoiled;
            }
            // A file placed directly by a test with no upload yet reports the tag "tag-0".
            Json status{{"configured", configured},
                        {"dbInitialized", file.has_value()},
                        {"hasCloudDatabase", file.has_value()},
                        {"size", file ? Json(file->size()) : Json(nullptr)},
                        {"lastModified", lastModified ? Json(*lastModified) : Json(nullptr)},
                        {"etag", file ? Json("tag-" + std::to_string(uploads)) : Json(nullptr)}};
            return FakeHttpClient::response(200, status.dump());
        }
        if (endsWith("/api/storage/cloud/file") && request.method == "PUT") {
            ++uploads;
            // A set uploadAnswer is returned without storing the bytes or changing the date.
            if (uploadAnswer) return uploadAnswer;
            file = Bytes(request.body->begin(), request.body->end());
            // Each upload gets a different date, e.g. kMarchFirst + 1 for the first.
            lastModified = kMarchFirst + uploads;
            return FakeHttpClient::response(200, Json{{"etag", "tag-" + std::to_string(uploads)},
                                                      {"lastModified", *lastModified}}
                                                     .dump());
        }
        // Answers the account's db-initialized call with an empty object.
        if (endsWith("/api/account/db-initialized")) return FakeHttpClient::response(200, "{}");
        return FakeHttpClient::response(404, R"({"error":"Not found"})");
    }
};

// A result with only a network error and no status, standing for an unreachable server.
platform::HttpResult networkFailure() {
    platform::HttpResult result;
    result.networkError = "connection refused";
    return result;
}

// A settings store whose writes can be made to fail.
class BreakableSettings : public platform::MemoryKeyValueStore {
public:
    // Throws before storing, so a failing write leaves the earlier value in place.
    void set(std::string_view key, std::string_view value) override {
        if (writeFailure) throw std::runtime_error(*writeFailure);
        MemoryKeyValueStore::set(key, value);
    }
    // Only presence is checked, so an empty text still makes writes fail; the disconnect test uses
    // that to reach the fallback sentence.
    std::optional<std::string> writeFailure;
};

// A place whose connect fails without any text.
class SilentlyFailingProvider : public ManualProvider {
public:
    // Fails at once with an exception whose message is empty, so every command that uses it must
    // supply its own sentence.
    void connect(ConnectMode, Done done) override {
        done(failedWith(std::make_exception_ptr(std::runtime_error(""))));
    }
};

// One reply from a command: whether it succeeded and the JSON it carried.
struct Answer {
    bool ok = false;
    Json value;
};

class CloudSettingsTest : public ::testing::Test {
protected:
    // The HTTP double's requests are routed to the in-memory cloud before anything can send one.
    CloudSettingsTest() {
        http.setRoute([this](const platform::HttpRequest& request) { return cloud.answer(request); });
        // A saved user with id 7; the disconnect test reads a setting whose key ends in that same
        // id.
        settings.set(kSavedUserKey, R"({"id":7})");
        registerStorageCommands(registry, layer, cloudSettings);

        // A ledger kept in a local place, saved and clean, sealed with the
        // account key.
        db.createDatabase();
        db.runStatement("CREATE TABLE notes (text TEXT)");
        // The manual place takes the local provider id, so its location reads like a local file's.
        local->providerId = kLocalProviderId;
        layer.setActiveProvider(local);
        layer.locations().saveLocation(local->getLocation());
        layer.setLedgerKey(KeyText(kAccountKey));
        layer.flushSave();
        loop.runUntilIdle();
        EXPECT_FALSE(db.isDirty());
    }

    // The token lookup answers at once with the current member, so a token changed in a test
    // applies to the next request.
    ServerAccess server() {
        return ServerAccess{http, [](std::string_view path) { return "http://server.test" + std::string(path); },
                            [this](std::function<void(std::string)> done) { done(token); }};
    }

    // The override hooks let a test substitute the place each action builds; the default cloud
    // provider gets an empty online callback.
    ProviderPtr newCloudProvider() {
        if (cloudProviderOverride) return cloudProviderOverride;
        return CloudProvider::create({server(), {}});
    }
    ProviderPtr newLocalProvider() {
        if (localProviderOverride) return localProviderOverride;
        // The local provider uses the real POSIX file system, the scripted dialogs and the
        // temporary folder.
        return LocalFileProvider::create({loop, loop.clock(), files, handles, &dialogs, dir.file("")});
    }

    // The answer is set by the reply callback and stays empty when the command never replies,
    // which tests assert against.
    std::optional<Answer> call(const std::string& name, const Json& args = Json::object()) {
        std::optional<Answer> answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& value) { answer = Answer{ok, value}; }));
        loop.runUntilIdle();
        return answer;
    }

    void edit(const std::string& text) { db.runStatement("INSERT INTO notes VALUES (?)", {text}); }

    std::size_t uploadRequests() const {
        std::size_t n = 0;
        // Counts only PUT requests among those sent to the file path.
        for (const auto& request : http.requestsTo("/api/storage/cloud/file")) n += request.method == "PUT" ? 1 : 0;
        return n;
    }

    // The ledger as the cloud holds it, opened with the account key.
    Bytes cloudImage() const {
        // A missing cloud file fails the test, and empty bytes let the caller's comparison run on.
        EXPECT_TRUE(cloud.file);
        return cloud.file ? openLedgerFile(*cloud.file, kAccountKey) : Bytes{};
    }

    std::string activeProviderId() const {
        const auto& provider = layer.getActiveProvider();
        return provider ? provider->id() : "";
    }

    // The assertions in this helper return only from the helper, so a caller continues after a
    // failed enable.
    void enableCloud() {
        auto enabled = call("storage.enableCloudSync");
        ASSERT_TRUE(enabled && enabled->ok) << (enabled ? enabled->value.dump() : "no answer");
        ASSERT_EQ(activeProviderId(), kCloudProviderId);
    }

    TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db{log};
    LedgerDatabasePort port{db};
    platform::MemorySecretStore secrets{loop};
    BreakableSettings settings;
    FakeHttpClient http{loop};
    CloudServerDouble cloud;
    std::string token = "session-token";
    PosixFileSystem files;
    // A handle store for user "u-1", kept in a private folder of the temporary directory.
    HandleStore handles = HandleStore::forUser(settings, files, dir.file("private"), "u-1");
    ScriptedDialogs dialogs{loop};
    std::shared_ptr<ManualProvider> local = std::make_shared<ManualProvider>();
    ProviderPtr cloudProviderOverride;
    ProviderPtr localProviderOverride;
    // The layer's provider factory gives a null provider for any id.
    StorageLayer layer{StorageLayerDeps{loop, random, log, port, secrets, settings, server(),
                                        [](const std::string&) { return ProviderPtr(); }}};
    // The factories call back into the fixture, so an override set inside a test takes effect for
    // the next action.
    CloudSettings cloudSettings{CloudSettingsDeps{layer, port, settings, server(), [this] { return newCloudProvider(); },
                                                  [this] { return newLocalProvider(); }}};
    bridge::CommandRegistry registry;
};

// --- Enable cloud sync ----------------------------------------------------------------

TEST_F(CloudSettingsTest, AnExistingCloudCopyIsNeverReplacedWithoutConfirmation) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> lastModified;
    };
    // One cloud copy has a date and one has none; the answer must carry the date or a JSON null.
    for (const auto& c : {Case{"dated copy", kMarchFirst}, Case{"copy without a date", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The cloud is not reset between these two cases; each overwrites the file and the date.
        cloud.file = Bytes{'o', 't', 'h', 'e', 'r'};
        cloud.lastModified = c.lastModified;
        // A local edit makes the ledger dirty, so any autosave in the next steps would have
        // something to send.
        edit("made on this device");

        auto answer = call("storage.enableCloudSync");
        ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
        // Asking for confirmation is a successful answer of kind confirmReplace, not an error.
        EXPECT_EQ(answer->value, (Json{{"kind", "confirmReplace"},
                                       {"lastModified", c.lastModified ? Json(*c.lastModified) : Json(nullptr)}}));

        // Nothing uploaded, now or by the autosave; the local place stays.
        loop.advance(kAutosaveDelay * 2);
        EXPECT_EQ(uploadRequests(), 0u);
        EXPECT_EQ(cloud.file, (Bytes{'o', 't', 'h', 'e', 'r'}));
        EXPECT_EQ(layer.getActiveProvider(), local);
        EXPECT_EQ(layer.locations().getSavedLocation(), local->getLocation());
        EXPECT_FALSE(db.isDirty()); // the autosave went to the local place
    }
}

TEST_F(CloudSettingsTest, EnablingUploadsTheOpenLedgerAtOnce) {
    struct Case {
        const char* name;
        bool cloudCopy;
        Json args;
    };
    // Only an existing cloud copy needs confirmation; with no copy, a given or null confirmation
    // still enables.
    const std::vector<Case> cases = {
        {"replacement confirmed", true, Json{{"confirmedReplacement", true}}},
        {"no cloud copy yet", false, Json::object()},
        {"no cloud copy, confirmation not needed but given", false, Json{{"confirmedReplacement", true}}},
        {"confirmation given as null", false, Json{{"confirmedReplacement", nullptr}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the cloud and reactivates the local place, since the previous case
        // switched to the cloud.
        cloud = CloudServerDouble{};
        if (c.cloudCopy) cloud.file = Bytes{'o', 'l', 'd'};
        layer.setActiveProvider(local);
        layer.locations().saveLocation(local->getLocation());
        edit(c.name);
        ASSERT_TRUE(db.isDirty());

        auto answer = call("storage.enableCloudSync", c.args);
        ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
        EXPECT_EQ(answer->value,
                  (Json{{"kind", "enabled"},
                        {"message", "Cloud Sync enabled! Your database is now syncing across all your devices."}}));
        EXPECT_EQ(cloud.uploads, 1);
        // The upload is the sealed current ledger: opening it with the account key gives the same
        // bytes as the export.
        EXPECT_EQ(cloudImage(), db.exportDatabase());
        EXPECT_FALSE(db.isDirty());
        EXPECT_EQ(activeProviderId(), kCloudProviderId);
        EXPECT_EQ(layer.locations().getSavedLocation(), kCloudLocation);

        auto state = call("storage.getLocation");
        ASSERT_TRUE(state && state->ok);
        EXPECT_EQ(state->value["location"], toJson(kCloudLocation));
        // The reported date is the one the double gave the upload, kMarchFirst + 1 for the first
        // upload after the reset.
        EXPECT_EQ(state->value["lastModified"], *cloud.lastModified);
        EXPECT_EQ(state->value["dirty"], false);
    }
}

TEST_F(CloudSettingsTest, AStatusThatCannotBeReadCountsAsNoCloudCopy) {
    struct Case {
        const char* name;
        platform::HttpResult status;
    };
    const std::vector<Case> cases = {
        {"server error", FakeHttpClient::response(500, R"({"error":"boom"})")},
        {"unreadable answer", FakeHttpClient::response(200, "<html>")},
        {"unreachable", networkFailure()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud = CloudServerDouble{};
        // Only the first status request gets the spoiled answer; any later one gets the real
        // status, which also shows no file because the cloud was reset.
        cloud.statusAnswers = {c.status};
        layer.setActiveProvider(local);
        edit(c.name);

        auto answer = call("storage.enableCloudSync");
        ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
        EXPECT_EQ(answer->value["kind"], "enabled");
        EXPECT_EQ(cloud.uploads, 1);
        EXPECT_EQ(cloudImage(), db.exportDatabase());
    }
}

TEST_F(CloudSettingsTest, EnableFailuresKeepTheLocalPlaceWhenNothingWasConnected) {
    struct Case {
        const char* name;
        bool configured;
        bool signedIn;
        std::deque<platform::HttpResult> statusAnswers;
        std::string message;
    };
    // Each failure comes before any connect, so nothing is uploaded and the local place stays
    // active and saved; "status refused twice" queues two failures, where the single one in the
    // previous test did not stop enabling.
    const std::vector<Case> cases = {
        {"server without cloud storage", false, true, {}, "Cloud storage is not currently configured on the server."},
        {"signed out", true, false, {}, "Please sign in to connect to Quavel Cloud Sync."},
        {"status refused twice", true, true,
         {FakeHttpClient::response(500, "{}"), FakeHttpClient::response(500, "{}")},
         "Could not check cloud storage status"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud = CloudServerDouble{};
        cloud.configured = c.configured;
        cloud.statusAnswers = c.statusAnswers;
        token = c.signedIn ? "session-token" : "";
        edit(c.name);

        auto answer = call("storage.enableCloudSync");
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value["message"], c.message);
        EXPECT_EQ(uploadRequests(), 0u);
        EXPECT_EQ(layer.getActiveProvider(), local);
        EXPECT_EQ(layer.locations().getSavedLocation(), local->getLocation());
    }
    token = "session-token";
}

TEST_F(CloudSettingsTest, AFailedUploadIsReportedAndKeepsTheLedgerDirtyUntilALaterSave) {
    struct Case {
        const char* name;
        platform::HttpResult upload;
        std::string message;
    };
    // The server's text is shown when there is one; an empty 500 and an unreachable server give
    // the fixed sentences.
    const std::vector<Case> cases = {
        {"refused with the server's text", FakeHttpClient::response(413, R"({"error":"File too large"})"),
         "File too large"},
        {"server error without a text", FakeHttpClient::response(500, ""), "Failed to sync database with Quavel Cloud."},
        {"unreachable", networkFailure(), "Network error. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud = CloudServerDouble{};
        // Every upload gets this failure and nothing is stored.
        cloud.uploadAnswer = c.upload;
        layer.setActiveProvider(local);
        edit(c.name);

        auto answer = call("storage.enableCloudSync");
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok) << answer->value.dump();
        EXPECT_EQ(answer->value["message"], c.message);
        // The failed upload leaves the edit unsaved and the cloud without a file.
        EXPECT_TRUE(db.isDirty());
        EXPECT_FALSE(cloud.file);
        EXPECT_TRUE(log.contains("[storage] save failed"));
        // The cloud is the place now, as when going offline: the next save
        // uploads what this one could not.
        EXPECT_EQ(activeProviderId(), kCloudProviderId);
        auto state = call("storage.getLocation");
        EXPECT_EQ(state->value["dirty"], true);

        // With the failure cleared, the next change's autosave stores the whole ledger after one
        // delay.
        cloud.uploadAnswer.reset();
        edit("after the failure");
        loop.advance(kAutosaveDelay);
        EXPECT_FALSE(db.isDirty());
        EXPECT_EQ(cloudImage(), db.exportDatabase());
    }
}

TEST_F(CloudSettingsTest, WithoutAnOpenLedgerNothingIsSwitchedOrSent) {
    // With the ledger closed, enabling must fail before any request is sent, even with
    // confirmation given.
    db.closeDatabase();
    const auto sentBefore = http.count();
    auto answer = call("storage.enableCloudSync", Json{{"confirmedReplacement", true}});
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value["message"], "Could not sync to Quavel Cloud.");
    EXPECT_EQ(http.count(), sentBefore);
    EXPECT_EQ(layer.getActiveProvider(), local);
}

TEST_F(CloudSettingsTest, FailuresWithoutATextShowTheActionsOwnSentence) {
    // Both factories return the same place whose connect fails with an empty text.
    auto silent = std::make_shared<SilentlyFailingProvider>();
    cloudProviderOverride = silent;
    localProviderOverride = silent;
    struct Case {
        const char* command;
        Json args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"storage.enableCloudSync", Json{{"confirmedReplacement", true}}, "Could not sync to Quavel Cloud."},
        {"storage.switchToLocalFile", Json::object(), "Could not switch to local storage."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto answer = call(c.command, c.args);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value["message"], c.message);
        // After either failure the local manual place is still the active one.
        EXPECT_EQ(layer.getActiveProvider(), local);
    }
}

TEST(CloudSettingsTextTest, WithFallbackTextKeepsARealTextAndTheKind) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string message;
        std::string kind;
    };
    // A non-empty message is kept; an empty one, a thrown value that is no exception, or a null
    // pointer gets the fallback; an empty StorageError keeps its kind, a runtime_error with text
    // gives "Error", and every case that falls back without a kind gives "StorageError".
    const std::vector<Case> cases = {
        {"storage error with a text", std::make_exception_ptr(StorageError("Disk full")), "Disk full", "StorageError"},
        {"cancelled picker", std::make_exception_ptr(FilePickerCancelledError()), "File selection cancelled",
         "FilePickerCancelledError"},
        {"empty storage error keeps its kind", std::make_exception_ptr(StorageError("", "FilePermissionError")),
         "Fallback.", "FilePermissionError"},
        {"empty runtime error", std::make_exception_ptr(std::runtime_error("")), "Fallback.", "StorageError"},
        {"runtime error with a text", std::make_exception_ptr(std::runtime_error("boom")), "boom", "Error"},
        {"not an exception", std::make_exception_ptr(42), "Fallback.", "StorageError"},
        {"nothing", nullptr, "Fallback.", "StorageError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // failureOf gives the kind first and the message second.
        const auto [kind, message] = bridge::failureOf(withFallbackText(c.error, "Fallback."));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(kind, c.kind);
    }
}

// --- Switch to a local file -----------------------------------------------------------

TEST_F(CloudSettingsTest, SwitchingBackToALocalFileWritesItThereAndLeavesTheCloudCopy) {
    enableCloud();
    // The cloud copy is kept to show that the switch leaves it untouched.
    const Bytes cloudCopy = *cloud.file;
    edit("last edit before the switch");

    const std::string chosen = dir.file("here.sqlite");
    // The scripted save dialog will answer with this path.
    dialogs.choose(chosen);
    auto answer = call("storage.switchToLocalFile");
    ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
    EXPECT_EQ(answer->value["message"], "Switched to Local Device Storage.");
    EXPECT_EQ(answer->value["location"]["path"], chosen);
    EXPECT_EQ(answer->value["savedLocation"]["providerId"], "local");
    EXPECT_EQ(answer->value["dirty"], false);
    // The chosen file opens with the account key to the current ledger, the last edit included,
    // and the answer reports the ledger clean.
    EXPECT_EQ(openLedgerFile(testing::readFile(chosen), kAccountKey), db.exportDatabase());
    EXPECT_EQ(cloud.file, cloudCopy);
    // No request to the file path deletes the cloud copy.
    for (const auto& request : http.requestsTo("/api/storage/cloud/file")) EXPECT_NE(request.method, "DELETE");
}

TEST_F(CloudSettingsTest, ACancelledSaveDialogKeepsTheCloud) {
    enableCloud();
    // With the save dialog cancelled, the switch fails with the picker's error kind and text, and
    // the cloud stays active and saved.
    dialogs.cancel();
    auto answer = call("storage.switchToLocalFile");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value["name"], "FilePickerCancelledError");
    EXPECT_EQ(answer->value["message"], "File selection cancelled");
    EXPECT_EQ(activeProviderId(), kCloudProviderId);
    EXPECT_EQ(layer.locations().getSavedLocation(), kCloudLocation);
}

// --- Disconnect -----------------------------------------------------------------------

TEST_F(CloudSettingsTest, DisconnectSavesWhatItCanThenForgetsThePlaceAndClosesTheLedger) {
    struct Case {
        const char* name;
        bool uploadWorks;
    };
    // The fixture is shared by both cases, so the ledger is created again when the previous case's
    // disconnect closed it.
    for (const auto& c : {Case{"upload works", true}, Case{"upload fails, ignored", false}}) {
        SCOPED_TRACE(c.name);
        cloud = CloudServerDouble{};
        if (!db.isDatabaseOpen()) {
            db.createDatabase();
            db.runStatement("CREATE TABLE notes (text TEXT)");
        }
        enableCloud();
        edit("pending at disconnect");
        // The failure is set after enabling, so only the flush before leaving fails.
        if (!c.uploadWorks) cloud.uploadAnswer = FakeHttpClient::response(500, "");
        // The image is captured now because the disconnect closes the ledger.
        const Bytes finalImage = db.exportDatabase();

        auto answer = call("storage.disconnectCloud");
        ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
        // The command succeeds with an empty object even when the flush upload fails.
        EXPECT_EQ(answer->value, Json::object());
        // The second upload happens even when it fails, since the double counts every PUT.
        EXPECT_EQ(cloud.uploads, 2); // enabling, then the flush before leaving
        if (c.uploadWorks) {
            EXPECT_EQ(cloudImage(), finalImage);
        }
        EXPECT_FALSE(db.isDatabaseOpen());
        EXPECT_EQ(layer.getActiveProvider(), nullptr);
        EXPECT_EQ(layer.locations().getSavedLocation(), std::nullopt);
        // The saved place for the user with id 7 becomes "none".
        EXPECT_EQ(settings.get("quavel_storage:7"), "none");
        EXPECT_TRUE(cloud.file); // the cloud copy stays on the server
    }
}

TEST_F(CloudSettingsTest, ADisconnectThatCannotForgetThePlaceShowsItsTextOrTheFallback) {
    // A non-empty text is shown as it is; an empty one gives "Could not disconnect.".
    for (const std::string& failure : {std::string("settings store is read-only"), std::string()}) {
        SCOPED_TRACE(failure);
        cloud = CloudServerDouble{};
        // The failure is cleared before enabling so enabling's own writes succeed, and it is set
        // again only around the disconnect.
        settings.writeFailure.reset();
        enableCloud();
        settings.writeFailure = failure;
        auto answer = call("storage.disconnectCloud");
        settings.writeFailure.reset();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value["message"], failure.empty() ? "Could not disconnect." : failure);
    }
}

// --- Invitation card ------------------------------------------------------------------

TEST_F(CloudSettingsTest, KeepLocalHidesTheInvitationForGood) {
    // Reads the invitation flag from a fresh getLocation answer on each call.
    auto shown = [&] { return call("storage.getLocation")->value["cloudInviteDismissed"]; };
    EXPECT_EQ(shown(), false);
    // A stored "false" reads the same as no value.
    settings.set(kDismissCloudInviteKey, "false");
    EXPECT_EQ(shown(), false);

    auto answer = call("storage.dismissCloudInvite");
    ASSERT_TRUE(answer && answer->ok);
    EXPECT_EQ(answer->value, Json::object());
    // Dismissing stores "true" under the settings key checked here, and the flag then reads true.
    EXPECT_EQ(settings.get("quavel_dismiss_cloud_invite"), "true");
    EXPECT_EQ(shown(), true);
}

} // namespace
} // namespace quavel::storage
