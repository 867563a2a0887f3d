// The remembered local file belongs to the user who chose it: every user of
// the device reconnects to their own file and private copy, and the entry
// older runs shared across the device goes to the one user it provably
// belongs to, never to another.
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/handle_store.hpp"
#include "storage/shared_handles.hpp"
#include "storage/storage_module.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quavel::storage {
namespace {

using testing::ScriptedDialogs;
using testing::TempDir;

// Builds a local-provider place whose display name is the last path component, so
// "/tmp/x/ann.sqlite" is shown as "ann.sqlite" and a bare "quavel.sqlite" is shown as itself.
StorageLocation localPlace(const std::string& path) {
    return {kLocalProviderId, kLocalProviderLabel, path, std::filesystem::path(path).filename().string()};
}

class PerUserHandlesTest : public ::testing::Test {
protected:
    // Stores the user record as JSON {"id": userId} under kSavedUserKey. The tests switch the
    // signed-in user only by rewriting this entry before acting.
    void signIn(const std::string& userId) { settings.set(kSavedUserKey, nlohmann::json{{"id", userId}}.dump()); }

    // Picks `path` with the save dialog and records it, as creating a ledger does.
    void choose(const std::string& path) {
        // The provider is created while the current user is signed in, and
        // AProviderKeepsTheUserItWasMadeFor shows it stays tied to that user.
        auto provider = module.newLocalFileProvider();
        dialogs.choose(path);
        std::optional<bool> ok;
        provider->connect(ConnectMode::Create, [&](Result<Unit> r) { ok = r.ok(); });
        loop.runUntilIdle();
        // ok stays empty if the callback never runs, so this assertion also fails when connect
        // never completes.
        ASSERT_EQ(ok, true);
        // Records the chosen place as the signed-in user's saved place, which
        // reconnectSavedProvider reads later.
        module.layer().locations().saveLocation(provider->getLocation());
    }

    // The file the saved place reconnects to at start; none when nothing is
    // remembered for the signed-in user.
    std::optional<std::string> reconnectedFile() {
        // Clearing the active provider first makes the result depend only on this reconnect, not
        // on a provider left over from an earlier call.
        module.layer().setActiveProvider(nullptr);
        module.layer().reconnectSavedProvider([](Result<Unit>) {});
        loop.runUntilIdle();
        // A null active provider, one that is not local, or a local one without a handle all give
        // nullopt.
        auto local = std::dynamic_pointer_cast<LocalFileProvider>(module.layer().getActiveProvider());
        return local ? local->handle() : std::nullopt;
    }

    std::optional<Bytes> load() {
        std::optional<Bytes> bytes;
        // Loads through whichever provider the last reconnectedFile call installed; bytes stays
        // nullopt when the load yields no content.
        module.layer().getActiveProvider()->load([&](Result<std::optional<Bytes>> r) { bytes = r.value(); });
        loop.runUntilIdle();
        return bytes;
    }

    // Per-user folders and the shared private copy live here, inside the data folder handed to the
    // module below.
    std::string storeFolder() const { return dir.file("data/quavel-fs"); }

    TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db{log};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    testing::ScriptedHttp http{loop};
    ScriptedDialogs dialogs{loop};
    // The module gets the data and Documents folders inside the temporary directory. The path
    // mapper returns its input unchanged, and the other callback completes at once.
    StorageModule module{{loop, loop.clock(), random, log, db, secrets, settings,
                          ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                       [](std::function<void(std::string)> done) { done(""); }},
                          &dialogs, dir.file("data"), dir.file("Documents"), {}}};
    // A separate file system, used to open HandleStores directly for checks without going through
    // the module.
    PosixFileSystem files;
};

TEST_F(PerUserHandlesTest, EachUserReconnectsToTheFileTheyChose) {
    signIn("ann");
    choose(dir.file("ann.sqlite"));
    signIn("ben");
    choose(dir.file("ben.sqlite"));

    signIn("ann");
    // Ann gets her own file back even though ben chose a file after her.
    EXPECT_EQ(reconnectedFile(), dir.file("ann.sqlite"));
    signIn("ben");
    EXPECT_EQ(reconnectedFile(), dir.file("ben.sqlite"));
    // A user who never chose a file gets none of theirs.
    signIn("cleo");
    // Cleo's saved place names only the default file, and she has no handle of her own, so nothing
    // reconnects.
    module.layer().locations().saveLocation(localPlace("quavel.sqlite"));
    EXPECT_EQ(reconnectedFile(), std::nullopt);
}

TEST_F(PerUserHandlesTest, PrivateCopiesAreKeptPerUser) {
    // With no dialogs available, save writes the signed-in user's private copy instead of a chosen
    // file.
    dialogs.available_ = false; // every save goes to the private copy
    signIn("ann");
    auto annPlace = module.newLocalFileProvider();
    std::optional<bool> saved;
    annPlace->save(std::make_shared<const Bytes>(Bytes{1, 2, 3}), [&](Result<Unit> r) { saved = r.ok(); });
    loop.runUntilIdle();
    ASSERT_EQ(saved, true);
    module.layer().locations().saveLocation(annPlace->getLocation());

    signIn("ben");
    // Ben's saved place has the same display name as ann's private copy, so only per-user storage
    // keeps the two apart.
    module.layer().locations().saveLocation(localPlace("quavel.sqlite"));
    reconnectedFile();
    EXPECT_EQ(load(), std::nullopt) << "ben must not open ann's private copy";

    signIn("ann");
    reconnectedFile();
    EXPECT_EQ(load(), (Bytes{1, 2, 3}));
}

TEST_F(PerUserHandlesTest, AProviderKeepsTheUserItWasMadeFor) {
    signIn("ann");
    auto annPlace = module.newLocalFileProvider();
    signIn("ben"); // ann signed out; her place is still installed
    dialogs.choose(dir.file("ann-new.sqlite"));
    // The connect runs after ben signs in, yet the chosen file is recorded in ann's store, because
    // the provider was made for her.
    annPlace->connect(ConnectMode::Create, [](Result<Unit>) {});
    loop.runUntilIdle();
    EXPECT_EQ(HandleStore::forUser(settings, files, storeFolder(), "ann").readHandle(), dir.file("ann-new.sqlite"));
    EXPECT_EQ(HandleStore::forUser(settings, files, storeFolder(), "ben").readHandle(), std::nullopt);
}

// An install from before entries were kept per user: ann chose her file last,
// so the shared entry names it; ben's own choice was overwritten.
TEST_F(PerUserHandlesTest, TheSharedEntryOfAnOlderRunGoesToItsOwnerOnly) {
    // Sets up what an older run leaves behind: one device-wide handle and info naming ann's file,
    // plus a saved place for each user.
    auto shared = HandleStore::shared(settings, files, storeFolder());
    shared.writeHandle(dir.file("ann.sqlite"));
    shared.writeInfo({"ann.sqlite", dir.file("ann.sqlite")});
    // A user's saved place is stored under kUserLocationPrefix followed by the user id.
    settings.set(std::string(kUserLocationPrefix) + "ann", toJson(localPlace(dir.file("ann.sqlite"))).dump());
    settings.set(std::string(kUserLocationPrefix) + "ben", toJson(localPlace(dir.file("ben.sqlite"))).dump());

    signIn("ben");
    EXPECT_EQ(reconnectedFile(), std::nullopt) << "ben must not reconnect to ann's file";
    // Ben's reconnect must leave the shared entry untouched so ann can still claim it.
    EXPECT_EQ(shared.readHandle(), dir.file("ann.sqlite")) << "kept for its owner";

    signIn("ann");
    EXPECT_EQ(reconnectedFile(), dir.file("ann.sqlite"));
    // Once ann adopts the entry, both its handle and its info are cleared, so no later user can
    // adopt it.
    EXPECT_EQ(shared.readHandle(), std::nullopt);
    EXPECT_EQ(shared.readInfo(), std::nullopt);
    EXPECT_TRUE(log.contains("[storage] the remembered local file now belongs to the signed-in user"));
}

// The rule itself, case by case.
class SharedHandlesTest : public ::testing::Test {
protected:
    // For every case ann is signed in and her file exists on disk, empty.
    void SetUp() override {
        settings.set(kSavedUserKey, R"({"id":"ann"})");
        testing::writeFile(dir.file("ann.sqlite"), {});
    }
    void shareFile(const std::string& path) {
        shared.writeHandle(path);
        shared.writeInfo({std::filesystem::path(path).filename().string(), path});
    }
    // Puts bytes at the shared store's private-copy path, with info naming the default file, as a
    // run without dialogs leaves them.
    void sharePrivateCopy(const Bytes& bytes) {
        std::filesystem::create_directories(storeFolder);
        testing::writeFile(shared.bytesPath(), bytes);
        shared.writeInfo({"quavel.sqlite", "quavel.sqlite"});
    }

    TempDir dir;
    platform::MemoryKeyValueStore settings;
    PosixFileSystem files;
    std::string storeFolder = dir.file("quavel-fs");
    HandleStore shared = HandleStore::shared(settings, files, storeFolder);
    HandleStore ann = HandleStore::forUser(settings, files, storeFolder, "ann");
};

TEST_F(SharedHandlesTest, AdoptedOnlyWhenTheUsersOwnSavedPlaceIsTheSharedOneAlone) {
    const std::string annFile = dir.file("ann.sqlite");
    struct Case {
        const char* name;
        std::optional<StorageLocation> annsPlace;
        std::vector<StorageLocation> othersPlaces;
        bool adopted;
    };
    // Only the first case adopts: ann's place is local, names exactly the shared file, and no
    // other user's place names that file. The cloud case uses the same path under a different
    // provider id, so a matching path alone is not enough.
    const std::vector<Case> cases{
        {"her saved place is the shared file", localPlace(annFile), {localPlace(dir.file("ben.sqlite"))}, true},
        {"her saved place is another file", localPlace(dir.file("elsewhere.sqlite")), {}, false},
        {"her saved place is the cloud", StorageLocation{"cloud_r2", "Quavel Cloud Sync", annFile, "ann.sqlite"}, {},
         false},
        {"no saved place", std::nullopt, {}, false},
        {"another user saved the same file", localPlace(annFile), {localPlace(annFile)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ann's store is cleared and the shared entry rewritten on each pass, because an adopting
        // case moves the entry out of the shared store.
        ann.clear();
        shareFile(annFile);
        EXPECT_EQ(adoptSharedHandles(shared, ann, c.annsPlace, c.othersPlaces), c.adopted);
        // Afterwards exactly one store holds the handle: ann's if it was adopted, the shared one
        // otherwise.
        EXPECT_EQ(ann.readHandle(), c.adopted ? std::optional<std::string>(annFile) : std::nullopt);
        EXPECT_EQ(shared.readHandle(), c.adopted ? std::nullopt : std::optional<std::string>(annFile));
    }
}

TEST_F(SharedHandlesTest, AUserWithEntriesOfTheirOwnKeepsThem) {
    shareFile(dir.file("ann.sqlite"));
    ann.writeHandle(dir.file("ann-now.sqlite"));
    // Ann already holds a handle of her own, so adoption is refused even though her saved place
    // matches, and neither store changes.
    EXPECT_FALSE(adoptSharedHandles(shared, ann, localPlace(dir.file("ann.sqlite")), {}));
    EXPECT_EQ(ann.readHandle(), dir.file("ann-now.sqlite"));
    EXPECT_EQ(shared.readHandle(), dir.file("ann.sqlite"));
}

TEST_F(SharedHandlesTest, ThePrivateCopyMovesToItsOnlyPossibleOwner) {
    sharePrivateCopy({4, 5, 6});
    // Ben's place is shown by the same name: nothing tells whose copy it is.
    EXPECT_FALSE(adoptSharedHandles(shared, ann, localPlace("quavel.sqlite"), {localPlace("quavel.sqlite")}));
    EXPECT_TRUE(shared.hasBytes());
    EXPECT_FALSE(ann.hasBytes());

    // Once the other user's saved place is in the cloud, ann is the only possible owner, so the
    // copy and its info move to her.
    EXPECT_TRUE(
        adoptSharedHandles(shared, ann, localPlace("quavel.sqlite"), {StorageLocation{"cloud_r2", "", "", ""}}));
    EXPECT_EQ(ann.readBytes(), (Bytes{4, 5, 6}));
    EXPECT_FALSE(shared.hasBytes());
    EXPECT_EQ(ann.readInfo(), (LocalFileInfo{"quavel.sqlite", "quavel.sqlite"}));
    // The adopted private folder is created with owner-only access: read, write and execute for
    // the owner, nothing for group or others.
    EXPECT_EQ(std::filesystem::status(ann.privateFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(HandleStoreTest, UserIdsNeverLeaveTheirPrivateFolder) {
    // Ids come from the server: whatever they hold, each user's folder is a
    // single entry of the store folder, and no two ids share one.
    const std::string store = "/data/quavel-fs";
    // The set catches any two ids that map to one folder, including "A" against "a" and the empty
    // id.
    std::set<std::string> folders;
    for (const char* id : {"", "7", "../7", "a/b", "A", "a", "local-ann"}) {
        const std::filesystem::path folder = HandleStore::privateFolderOf(store, id);
        // The parent must be the store folder itself, so "../7" and "a/b" can neither escape it
        // nor nest inside it.
        EXPECT_EQ(folder.parent_path(), store) << id;
        EXPECT_TRUE(folders.insert(folder.filename().string()).second) << id;
    }
}

} // namespace
} // namespace quavel::storage
