/*
 * Builds the program's core over fakes and a virtual event loop, with FakeAccountServer answering
 * each HTTP request through the fake client's route. SetUp installs that route and creates the
 * data and Documents folders. start builds CoreServices over those folders, runs beforeStart and
 * starts it; startSignedIn first writes the saved user, token and account key, so the core starts
 * as a previous run left it. call and dispatch send commands through the core's registry and
 * collect each reply into a shared optional. The per-user storage setting under "quavel_storage:"
 * plus the user id is written by rememberLocalFile and rememberCloud and read back by
 * savedLocation.
 */
#pragma once
// The program's core on fakes and virtual time, for the setup flows: a
// stand-in account server behind the HTTP seam (cloud status and file, the
// account key, the legacy per-table data), scripted file dialogs, in-memory
// secret and settings stores, and a real ledger and storage layer over a
// temporary folder. Tests drive it through the page's commands.
#include "app/core_services.hpp"
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/sealed_file.hpp"
#include "unit/account/account_fakes.hpp"
#include "unit/storage/storage_test_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quavel::account::setup::testing {

using account::testing::FakeHttpClient;
using account::testing::pathOf;
using bridge::Json;
using storage::Bytes;

// The same id is used by the login answer, by startSignedIn's default user and in the per-user
// settings key, so all of them name one user.
inline constexpr const char* kUserId = "u-7";
// Handed out by /api/storage/key and /api/auth/login and stored by startSignedIn, so images sealed
// with it open in the core.
inline constexpr const char* kAccountKey = "account-key-7";

// What the account server answers. Paths listed in `held` wait for the test
// to answer them through the HTTP fake; those in `unreachable` fail to send.
struct FakeAccountServer {
    bool cloudConfigured = true;
    // The status reports the database as initialized when this is set or when a cloud file exists.
    bool dbInitialized = false;
    // When empty there is no cloud copy: the status sends null size, lastModified and etag, and
    // GET answers 404; a PUT replaces it.
    std::optional<std::string> cloudFile;
    std::map<std::string, std::pair<int, std::string>> legacy; // table → status, body
    std::set<std::string> held;
    std::set<std::string> unreachable;
    int uploads = 0;

    // held is checked before unreachable, so a path in both waits. Both match by prefix, since
    // rfind(prefix, 0) == 0 tests for a start. An empty optional means no answer yet: the request
    // stays pending until the test responds.
    std::optional<platform::HttpResult> answer(const platform::HttpRequest& request) {
        const std::string path = pathOf(request.url);
        for (const auto& prefix : held)
            if (path.rfind(prefix, 0) == 0) return std::nullopt;
        for (const auto& prefix : unreachable)
            if (path.rfind(prefix, 0) == 0) {
                platform::HttpResult failed;
                failed.networkError = "connection refused";
                return failed;
            }
        // lastModified and etag are fixed whenever a file exists, so they never change between
        // uploads.
        if (path == "/api/storage/cloud/status")
            return json(200, Json{{"configured", cloudConfigured},
                                  {"dbInitialized", dbInitialized || cloudFile.has_value()},
                                  {"hasCloudDatabase", cloudFile.has_value()},
                                  {"size", cloudFile ? Json(cloudFile->size()) : Json(nullptr)},
                                  {"lastModified", cloudFile ? Json(1'700'000'000'000) : Json(nullptr)},
                                  {"etag", cloudFile ? Json("\"v1\"") : Json(nullptr)}});
        if (path == "/api/storage/cloud/file" && request.method == "GET") {
            if (!cloudFile) return json(404, Json{{"error", "Not found"}});
            // The ETag matches the status's etag.
            return FakeHttpClient::response(200, *cloudFile, {{"ETag", "\"v1\""}});
        }
        if (path == "/api/storage/cloud/file" && request.method == "PUT") {
            // A PUT with no body stores an empty copy.
            cloudFile = request.body.value_or("");
            ++uploads;
            return json(200, Json{{"etag", "v2"}, {"lastModified", 1'700'000'100'000}});
        }
        if (path == "/api/storage/key") return json(200, Json{{"dbKey", kAccountKey}});
        if (path == "/api/auth/login")
            return json(200, Json{{"token", "token-8"},
                                  {"dbKey", kAccountKey},
                                  {"user", {{"id", kUserId}, {"name", "Ann"}, {"email", "ann@example.com"}}}});
        if (path == "/api/account/db-initialized") return json(200, Json::object());
        const std::string dataPrefix = "/api/data/";
        if (path.rfind(dataPrefix, 0) == 0) {
            // Takes the text between the prefix and the first '?', or to the end when there is
            // none. For example "/api/data/wallets?since=0" gives "wallets".
            const std::string table = path.substr(dataPrefix.size(), path.find('?') - dataPrefix.size());
            const auto it = legacy.find(table);
            // Tables not listed answer 200 with an empty array.
            if (it == legacy.end()) return FakeHttpClient::response(200, "[]");
            return FakeHttpClient::response(it->second.first, it->second.second);
        }
        // Any path not handled above is answered with 404.
        return json(404, Json{{"error", "Unknown path"}});
    }

    static platform::HttpResult json(int status, const Json& body) {
        return FakeHttpClient::response(status, body.dump());
    }
};

// ok is true when the command resolved and false when it rejected. kind and message read from
// value and are empty when absent.
struct Answer {
    bool ok = false;
    Json value;
    std::string kind() const { return value.value("kind", ""); }
    std::string message() const { return value.value("message", ""); }
};

// Lets EXPECT messages print an Answer, as in "resolved {\"restored\":true}".
inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << (answer.ok ? "resolved " : "rejected ") << answer.value.dump();
}

// A ledger image made apart from the program's own ledger.
struct LedgerImage {
    // When empty, no owner is bound to the image; the tests pass "someone-else" to make another
    // account's ledger.
    std::optional<std::string> owner;
    std::string profileName;
    std::string profileEmail;
    std::string walletName; // a row to recognise the ledger by

    // Builds a separate LedgerDatabase and exports its bytes, skipping each empty field, so the
    // program's own ledger is untouched.
    Bytes plain(platform::Logger& logger) const {
        ledger::LedgerDatabase db(logger);
        db.createDatabase();
        if (owner) db.bindDatabaseOwner(*owner);
        if (!profileName.empty()) db.setMeta(ledger::kMetaProfileName, profileName);
        if (!profileEmail.empty()) db.setMeta(ledger::kMetaProfileEmail, profileEmail);
        if (!walletName.empty())
            db.runStatement("INSERT INTO wallets (wallet_pk, name) VALUES (?, ?)", {"w-1", walletName});
        return db.exportDatabase();
    }
    // Seals the plain image under key with fresh randomness. A different key gives a file the
    // account key cannot open.
    Bytes sealed(platform::Logger& logger, const std::string& key) const {
        platform::OpenSslRandom random;
        return storage::sealLedgerImage(plain(logger), key, random);
    }
};

inline std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Members are built in declaration order, so loop comes before the fakes that take it. core is
// declared after everything it refers to and is therefore destroyed before them.
struct SetupFixture : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeHttpClient http{loop};
    account::testing::FakeWebSocketClient sockets{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    platform::OpenSslRandom random;
    storage::testing::TempDir dir;
    storage::testing::ScriptedDialogs dialogs{loop};
    account::testing::RecordingEventSink events;
    storage::PosixFileSystem files;
    FakeAccountServer server;
    // The credential store the core is started with.
    platform::SecretStore* secretStore = &secrets;
    std::unique_ptr<app::CoreServices> core;
    // Runs on the new core just before it starts (what the desktop host adds).
    std::function<void(app::CoreServices&)> beforeStart;

    void SetUp() override {
        http.setRoute([this](const platform::HttpRequest& request) { return server.answer(request); });
        std::filesystem::create_directories(dir.path() / "data");
        std::filesystem::create_directories(dir.path() / "Documents");
    }
    void TearDown() override {
        // The core is dropped before running the loop, so work it posts while going down runs
        // while the fakes still exist; tests also call this between cases to begin with a fresh
        // core.
        core.reset();
        loop.runUntilIdle();
    }

    // Signs the user in as a previous run left it, with the account key
    // stored, and starts the core.
    void startSignedIn(const Json& user = Json{{"id", kUserId}, {"name", "Ann"}, {"email", "ann@example.com"}},
                       bool withAccountKey = true) {
        settings.set("quavel_user", user.dump());
        secrets.store("quavel_token", "token-7", {});
        if (withAccountKey) secrets.store("quavel_db_key", kAccountKey, {});
        // The secrets are stored through the loop-driven store, and running the loop lets that
        // finish before the core reads them.
        loop.runUntilIdle();
        start();
    }
    void start() {
        core = std::make_unique<app::CoreServices>(
            app::CoreSeams{loop, loop.clock(), random, logger, settings, *secretStore, http, sockets, &dialogs,
                           account::ApiConfig("https://api.test", "rt.test"), account::PlatformKinds{},
                           (dir.path() / "data").string(), (dir.path() / "Documents").string()},
            events);
        // Runs after construction and before start, so hooks added here see the core's very first
        // state changes.
        if (beforeStart) beforeStart(*core);
        core->start();
        loop.runUntilIdle();
    }

    // Calls a command as the page does; runs the loop until it is idle.
    Answer call(const std::string& name, const Json& args = Json::object()) {
        // Shared so the reply can still write into it after this call returns.
        auto answer = std::make_shared<std::optional<Answer>>();
        dispatch(name, args, answer);
        loop.runUntilIdle();
        // A command that never replied fails the test and gives a rejected Answer whose message is
        // "no answer".
        EXPECT_TRUE(answer->has_value()) << name << " gave no answer";
        return answer->value_or(Answer{false, Json{{"message", "no answer"}}});
    }
    // Starts a call without running the loop.
    void dispatch(const std::string& name, const Json& args, std::shared_ptr<std::optional<Answer>> into) {
        core->registry().dispatch(name, args, bridge::Reply([into](bool ok, const Json& value) {
                                      into->emplace(Answer{ok, value});
                                  }));
    }

    // A local place recorded for the user as a previous run left it.
    void rememberLocalFile(const std::string& path) {
        settings.set(std::string("quavel_storage:") + kUserId,
                     Json{{"providerId", "local"},
                          {"label", "Local file"},
                          {"path", path},
                          {"fileName", std::filesystem::path(path).filename().string()}}
                         .dump());
        // The handle store is given the path and its file info too, so the saved place resolves as
        // the core would find it.
        auto handles = userHandles();
        handles.writeHandle(path);
        handles.writeInfo({std::filesystem::path(path).filename().string(), path});
    }
    // The signed-in user's Handle store entries.
    storage::HandleStore userHandles() {
        // The handle store lives under data/quavel-fs in the temp folder, the same data folder
        // start gives the core.
        return storage::HandleStore::forUser(settings, files, (dir.path() / "data" / "quavel-fs").string(), kUserId);
    }
    void rememberCloud() {
        settings.set(std::string("quavel_storage:") + kUserId, Json{{"providerId", "cloud_r2"},
                                                                    {"label", "Quavel Cloud Sync"},
                                                                    {"path", "Cloudflare R2 (Encrypted)"},
                                                                    {"fileName", "quavel.sqlite"}}
                                                                   .dump());
    }
    std::optional<Json> savedLocation() const {
        auto value = settings.get(std::string("quavel_storage:") + kUserId);
        // The stored text "none" counts as no saved location.
        if (!value || *value == "none") return std::nullopt;
        return Json::parse(*value);
    }

    ledger::LedgerDatabase& db() { return core->ledger(); }
    std::string openWalletName() {
        // Reads the first wallet row; with no row the name is empty.
        auto row = db().queryOne("SELECT name FROM wallets LIMIT 1");
        return row ? (*row)["name"].toText() : std::string();
    }
    std::size_t requestsTo(const std::string& pathPart) const { return http.requestsTo(pathPart).size(); }
    Json authState() { return call("auth.state").value; }
};

} // namespace quavel::account::setup::testing
