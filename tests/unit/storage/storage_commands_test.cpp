/*
 * Tests the storage commands registered on a bridge registry against a real ledger database, POSIX
 * files, a HandleStore in a temporary folder, and scripted dialogs and HTTP. The fixture builds a
 * StorageLayer, whose provider factory yields a local-file provider only for the local id, and
 * CloudSettings, which has no cloud provider. call dispatches one command, runs the loop until
 * idle and returns the reply, if one came. Commands change the layer's state, and later commands
 * and direct layer calls see that state. A second test checks that StorageModule wires the layer,
 * the commands and the save requester together, with the private data folder as the chosen place.
 */
#include "bridge/bridge.hpp"
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/cloud_settings.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/ledger_save_requester.hpp"
#include "storage/local_file_provider.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_layer.hpp"
#include "storage/storage_module.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using bridge::Json;
using testing::ScriptedDialogs;
using testing::ScriptedHttp;
using testing::TempDir;

// One reply from a command: whether it resolved or rejected, and its JSON value.
struct Answer {
    bool ok = false;
    Json value;
};

class StorageCommandsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so http, files, handles and dialogs must come
    // before layer and cloudSettings, which use them; registration runs in the body, after all of
    // them.
    StorageCommandsTest() { registerStorageCommands(registry, layer, cloudSettings); }

    ProviderPtr newLocalProvider() {
        return LocalFileProvider::create({loop, loop.clock(), files, handles, &dialogs, dir.file("")});
    }
    // Maps each path to the test host and answers the token request at once with an empty string.
    ServerAccess server() {
        return ServerAccess{http, [](std::string_view p) { return "http://server.test" + std::string(p); },
                            [](std::function<void(std::string)> done) { done(""); }};
    }

    // Returns nullopt when the command has not replied by the time the loop is idle.
    std::optional<Answer> call(const std::string& name, const Json& args = Json::object()) {
        std::optional<Answer> answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& value) { answer = Answer{ok, value}; }));
        loop.runUntilIdle();
        return answer;
    }

    TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db{log};
    LedgerDatabasePort port{db};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    ScriptedHttp http{loop};
    PosixFileSystem files;
    HandleStore handles = HandleStore::forUser(settings, files, dir.file("private"), "u-1");
    ScriptedDialogs dialogs{loop};
    StorageLayer layer{StorageLayerDeps{loop, random, log, port, secrets, settings, server(),
                                        [this](const std::string& id) -> ProviderPtr {
                                            if (id != kLocalProviderId) return nullptr;
                                            return newLocalProvider();
                                        }}};
    // The cloud factory returns an empty provider, while the local factory builds a fresh
    // local-file provider on each call.
    CloudSettings cloudSettings{CloudSettingsDeps{layer, port, settings, server(), [] { return ProviderPtr(); },
                                                  [this] { return newLocalProvider(); }}};
    bridge::CommandRegistry registry;
};

TEST_F(StorageCommandsTest, RegistersTheStorageCommands) {
    // Nine commands in all.
    for (const char* name : {"storage.getLocation", "storage.switchToLocalFile", "storage.reconnect", "storage.flush",
                             "storage.forgetLocation", "storage.disconnect", "storage.enableCloudSync",
                             "storage.disconnectCloud", "storage.dismissCloudInvite"})
        EXPECT_TRUE(registry.has(name)) << name;
}

TEST_F(StorageCommandsTest, NothingInUseAtFirst) {
    auto answer = call("storage.getLocation");
    ASSERT_TRUE(answer && answer->ok);
    EXPECT_EQ(answer->value, (Json{{"location", nullptr},
                                  {"savedLocation", nullptr},
                                  {"lastModified", nullptr},
                                  {"dirty", false},
                                  {"cloudInviteDismissed", false}}));
}

TEST_F(StorageCommandsTest, SwitchingToALocalFileWritesTheLedgerThere) {
    db.createDatabase();
    const std::string chosen = dir.file("mine.sqlite");
    // Scripts the answer for the next file picker.
    dialogs.choose(chosen);
    auto answer = call("storage.switchToLocalFile");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok) << answer->value.dump();
    EXPECT_EQ(answer->value["location"]["path"], chosen);
    EXPECT_EQ(answer->value["savedLocation"]["fileName"], "mine.sqlite");
    EXPECT_EQ(answer->value["dirty"], false);
    EXPECT_EQ(answer->value["message"], "Switched to Local Device Storage.");
    // The chosen file holds exactly what exportDatabase returns.
    EXPECT_EQ(testing::readFile(chosen), db.exportDatabase());

    // A store view's save request reaches the same place.
    db.runStatement("CREATE TABLE t (x)");
    StorageSaveRequester saver(layer);
    saver.flushSave();
    loop.runUntilIdle();
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(testing::readFile(chosen), db.exportDatabase());
}

TEST_F(StorageCommandsTest, ACancelledPickerRejectsWithItsKind) {
    db.createDatabase();
    dialogs.cancel();
    auto answer = call("storage.switchToLocalFile");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value["name"], "FilePickerCancelledError");
    EXPECT_EQ(answer->value["message"], "File selection cancelled");
    EXPECT_EQ(layer.getActiveProvider(), nullptr);
}

TEST_F(StorageCommandsTest, ReconnectFlushForgetAndDisconnect) {
    // User 3's id is the suffix of the storage setting checked after disconnect.
    settings.set(kSavedUserKey, R"({"id":3})");
    const std::string path = dir.file("kept.sqlite");
    // An empty file remembered through both the handle store and the saved location, so reconnect
    // can find it without a picker.
    testing::writeFile(path, {});
    handles.writeHandle(path);
    handles.writeInfo({"kept.sqlite", path});
    layer.locations().saveLocation({"local", "Local file", path, "kept.sqlite"});

    auto reconnected = call("storage.reconnect");
    ASSERT_TRUE(reconnected && reconnected->ok);
    EXPECT_EQ(reconnected->value["location"]["path"], path);

    db.createDatabase();
    auto flushed = call("storage.flush");
    ASSERT_TRUE(flushed && flushed->ok);
    EXPECT_EQ(flushed->value, (Json{{"dirty", false}}));
    EXPECT_EQ(testing::readFile(path), db.exportDatabase());

    auto disconnected = call("storage.disconnect");
    ASSERT_TRUE(disconnected && disconnected->ok);
    // Disconnect closes the ledger, records "none" for user 3 and drops the handle.
    EXPECT_FALSE(db.isDatabaseOpen());
    EXPECT_EQ(settings.get("quavel_storage:3"), "none");
    EXPECT_EQ(handles.readHandle(), std::nullopt);

    // Saving the location again ensures forgetLocation is seen clearing a location that exists.
    layer.locations().saveLocation({"local", "Local file", path, "kept.sqlite"});
    ASSERT_TRUE(call("storage.forgetLocation")->ok);
    EXPECT_EQ(call("storage.getLocation")->value["savedLocation"], nullptr);
}

} // namespace
} // namespace quavel::storage

namespace quavel::storage {
namespace {

TEST(StorageModuleTest, WiresTheLayerTheCommandsAndTheSaveRequester) {
    testing::TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    platform::MemorySecretStore secrets(loop);
    platform::MemoryKeyValueStore settings;
    // User 5's id names the private folder the copy is written to.
    settings.set(kSavedUserKey, R"({"id":5})");
    testing::ScriptedHttp http(loop);
    StorageModule module({loop, loop.clock(), random, log, db, secrets, settings,
                          ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                       [](std::function<void(std::string)> done) { done(""); }},
                          nullptr, dir.file("data"), dir.file("Documents"), {}});
    bridge::CommandRegistry registry;
    module.registerCommands(registry);

    // The layer listens to the ledger from the start.
    db.createDatabase();
    // createDatabase alone bumps the counter once, which shows the listener was attached when the
    // module was built.
    EXPECT_EQ(module.layer().changeCounter(), 1u);

    // Without dialogs the chosen place is the private copy in the data folder.
    std::optional<bool> ok;
    registry.dispatch("storage.switchToLocalFile", Json::object(),
                      bridge::Reply([&](bool success, const Json&) { ok = success; }));
    loop.runUntilIdle();
    ASSERT_EQ(ok, true);
    // The private copy lives in user 5's private folder under data/quavel-fs, with the file name
    // local-file-bytes.
    const std::string copy = HandleStore::privateFolderOf(dir.file("data/quavel-fs"), "5") + "/local-file-bytes";
    EXPECT_EQ(testing::readFile(copy), db.exportDatabase());

    db.runStatement("CREATE TABLE t (x)");
    module.saveRequester().flushSave();
    loop.runUntilIdle();
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(testing::readFile(copy), db.exportDatabase());

    // The saved place comes back as a local-file provider.
    module.layer().setActiveProvider(nullptr);
    module.layer().reconnectSavedProvider([](Result<Unit>) {});
    loop.runUntilIdle();
    ASSERT_NE(module.layer().getActiveProvider(), nullptr);
    EXPECT_EQ(module.layer().getActiveProvider()->id(), "local");
}

} // namespace
} // namespace quavel::storage
