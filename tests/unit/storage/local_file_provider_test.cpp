/*
 * Tests LocalFileProvider against a real temporary directory, scripted file dialogs and a per-user
 * HandleStore kept in an in-memory settings store. Each test builds a provider and drives connect,
 * save, load or disconnect through callbacks. The helpers run the virtual event loop until idle,
 * so callbacks have fired before any check. The tests cover the dialog requests Create and Open
 * make, what gets recorded in the store, and Restore reusing a remembered file without a dialog.
 * They also cover the errors for cancelled, failed and lost files, and the fall back to an
 * owner-only private copy when dialogs are refused or absent.
 */
#include "platform/key_value_store.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/local_file_provider.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using testing::ScriptedDialogs;
using testing::TempDir;

class LocalFileProviderTest : public ::testing::Test {
protected:
    // withDialogs may be null, which gives a provider with no dialogs that reports itself
    // unavailable.
    std::shared_ptr<LocalFileProvider> makeProvider(platform::FileDialogs* withDialogs) {
        return LocalFileProvider::create(
            {loop, loop.clock(), files, handles, withDialogs, dir.file("Documents")});
    }
    std::shared_ptr<LocalFileProvider> makeProvider() { return makeProvider(&dialogs); }

    // Runs an operation to its end and gives its failure text ("" on success).
    std::string run(const std::function<void(Done)>& op) {
        std::optional<std::string> outcome;
        // Success maps to an empty string and failure to its message; outcome stays empty if the
        // callback never fires.
        op([&](Result<Unit> r) { outcome = r.ok() ? std::string() : errorMessage(r.error()); });
        loop.runUntilIdle();
        EXPECT_TRUE(outcome) << "operation never completed";
        // A missing completion returns "never completed", so the caller's comparison fails visibly
        // as well.
        return outcome.value_or("never completed");
    }
    std::string failureKind(const std::function<void(Done)>& op) {
        std::string kind;
        op([&](Result<Unit> r) {
            try {
                // On failure, value() throws the StorageError and its kind is recorded; on success
                // kind stays empty.
                r.value();
            } catch (const StorageError& e) {
                kind = e.kind();
            }
        });
        loop.runUntilIdle();
        return kind;
    }
    std::optional<Bytes> loadFrom(LocalFileProvider& p, std::string* failure = nullptr) {
        std::optional<Bytes> bytes;
        p.load([&](Result<std::optional<Bytes>> r) {
            // failure is written only when the load fails and a slot was given. A successful load
            // of nothing also leaves bytes nullopt, so callers check failure to tell the two
            // apart.
            if (r.ok())
                bytes = r.value();
            else if (failure)
                *failure = errorMessage(r.error());
        });
        loop.runUntilIdle();
        return bytes;
    }
    std::string saveTo(LocalFileProvider& p, Bytes bytes) {
        // The bytes move into a shared const buffer handed to the provider for the save.
        return run([&](Done d) { p.save(std::make_shared<const Bytes>(std::move(bytes)), std::move(d)); });
    }

    TempDir dir;
    platform::VirtualEventLoop loop;
    PosixFileSystem files;
    platform::MemoryKeyValueStore settings;
    // The private copy for user "u-1" goes under the temporary directory's "private" folder.
    HandleStore handles = HandleStore::forUser(settings, files, dir.file("private"), "u-1");
    ScriptedDialogs dialogs{loop};
};

TEST_F(LocalFileProviderTest, StartsWithTheDefaultNameAndLocation) {
    auto p = makeProvider();
    EXPECT_EQ(p->id(), "local");
    EXPECT_EQ(p->label(), "Local file");
    EXPECT_EQ(p->getLocation(), (StorageLocation{"local", "Local file", "quavel.sqlite", "quavel.sqlite"}));
    EXPECT_TRUE(p->isAvailable());
    // Without dialogs the provider reports itself unavailable.
    EXPECT_FALSE(makeProvider(nullptr)->isAvailable());
}

TEST_F(LocalFileProviderTest, CreateShowsASaveDialogForSqliteFilesInDocuments) {
    auto p = makeProvider();
    const std::string chosen = dir.file("books.sqlite");
    dialogs.choose(chosen);
    EXPECT_EQ(run([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); }), "");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const auto& request = dialogs.requests[0];
    EXPECT_EQ(request.kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.suggestedName, "quavel.sqlite");
    EXPECT_EQ(request.filterName, "SQLite database");
    EXPECT_EQ(request.patterns, std::vector<std::string>{"*.sqlite"});
    EXPECT_EQ(request.mimeTypes, std::vector<std::string>{"application/octet-stream"});
    EXPECT_EQ(request.startFolder, dir.file("Documents"));
    EXPECT_EQ(p->getLocation(), (StorageLocation{"local", "Local file", chosen, "books.sqlite"}));
    // Create records both the handle and the info, with the file name taken from the chosen path.
    EXPECT_EQ(handles.readHandle(), chosen);
    EXPECT_EQ(handles.readInfo()->fileName, "books.sqlite");
    EXPECT_EQ(handles.readInfo()->path, chosen);
}

TEST_F(LocalFileProviderTest, OpenShowsAnOpenDialog) {
    auto p = makeProvider();
    dialogs.choose(dir.file("a.sqlite"));
    run([&](Done d) { p->connect(ConnectMode::Open, std::move(d)); });
    EXPECT_EQ(dialogs.requests.at(0).kind, platform::FileDialogRequest::Kind::Open);
    // Open suggests no file name, unlike Create, which suggests "quavel.sqlite".
    EXPECT_EQ(dialogs.requests.at(0).suggestedName, "");
}

TEST_F(LocalFileProviderTest, DialogOutcomesMapToTheirErrors) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string failure;
        std::string kind;
    };
    // A cancel gives FilePickerCancelledError, while a dialog failure wraps its message in a plain
    // StorageError.
    const Case cases[] = {
        {"cancelled", [&] { dialogs.cancel(); }, "File selection cancelled", "FilePickerCancelledError"},
        {"failed", [&] { dialogs.fail("no display"); }, "Could not open the file picker: no display", "StorageError"},
    };
    for (const auto& c : cases) {
        auto p = makeProvider();
        c.script();
        std::string kind;
        std::string failure;
        p->connect(ConnectMode::Create, [&](Result<Unit> r) {
            failure = errorMessage(r.error());
            try {
                r.value();
            } catch (const StorageError& e) {
                kind = e.kind();
            }
        });
        loop.runUntilIdle();
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST_F(LocalFileProviderTest, CancellingCreateKeepsTheRememberedFile) {
    const std::string kept = dir.file("kept.sqlite");
    handles.writeHandle(kept);
    handles.writeInfo({"kept.sqlite", kept});
    auto p = makeProvider();
    dialogs.cancel();
    // A cancelled Create fails but leaves the previously remembered handle and info as they were.
    EXPECT_EQ(failureKind([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); }), "FilePickerCancelledError");
    EXPECT_EQ(handles.readHandle(), kept);
    EXPECT_EQ(handles.readInfo()->path, kept);
}

TEST_F(LocalFileProviderTest, SaveThenLoadGoesThroughTheChosenFile) {
    auto p = makeProvider();
    const std::string chosen = dir.file("ledger.sqlite");
    dialogs.choose(chosen);
    run([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); });
    // Before anything is saved, the chosen file yields no content and no error.
    EXPECT_EQ(loadFrom(*p), std::nullopt); // nothing written yet
    EXPECT_EQ(saveTo(*p, Bytes{1, 2, 3}), "");
    EXPECT_EQ(testing::readFile(chosen), (Bytes{1, 2, 3}));
    // lastModified takes the virtual clock's time at the save.
    EXPECT_EQ(p->lastModified(), loop.clock().nowMs());
    EXPECT_EQ(loadFrom(*p), (Bytes{1, 2, 3}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"ledger.sqlite"})); // no private copy, no temporary
}

TEST_F(LocalFileProviderTest, RestoreTakesTheRememberedFileWhenItCanBeUsed) {
    const std::string path = dir.file("ledger.sqlite");
    testing::writeFile(path, {7, 7});
    handles.writeHandle(path);
    handles.writeInfo({"ledger.sqlite", path});
    auto p = makeProvider();
    EXPECT_EQ(run([&](Done d) { p->connect(ConnectMode::Restore, std::move(d)); }), "");
    // Restore uses the remembered handle directly and opens no dialog.
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(p->handle(), path);
    EXPECT_EQ(p->getLocation().path, path);
    EXPECT_EQ(loadFrom(*p), (Bytes{7, 7}));
    EXPECT_TRUE(p->lastModified().has_value());
}

TEST_F(LocalFileProviderTest, RestoreWithAnUnusableFileTakesNoHandle) {
    const std::string path = dir.file("gone/ledger.sqlite"); // its folder does not exist
    handles.writeHandle(path);
    handles.writeInfo({"ledger.sqlite", path});
    auto p = makeProvider();
    // Restore still succeeds when the folder is missing. The provider keeps the remembered name
    // but holds no handle, so loading yields nothing.
    EXPECT_EQ(run([&](Done d) { p->connect(ConnectMode::Restore, std::move(d)); }), "");
    EXPECT_EQ(p->handle(), std::nullopt);
    EXPECT_EQ(p->getLocation().fileName, "ledger.sqlite"); // still named for the reconnect view
    EXPECT_EQ(loadFrom(*p), std::nullopt);
}

TEST_F(LocalFileProviderTest, ALostFileFailsWithThePermissionText) {
    auto p = makeProvider();
    std::filesystem::create_directories(dir.file("usb"));
    dialogs.choose(dir.file("usb/ledger.sqlite"));
    run([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); });
    EXPECT_EQ(saveTo(*p, Bytes{1}), "");
    std::filesystem::remove_all(dir.file("usb")); // the drive went away
    // After the folder disappears, save and load both fail with the permission text, whose kind is
    // FilePermissionError, asking for a new connect.
    EXPECT_EQ(saveTo(*p, Bytes{2}), "File permission not granted — call connect() to re-pick the file");
    std::string failure;
    EXPECT_EQ(loadFrom(*p, &failure), std::nullopt);
    EXPECT_EQ(failure, "File permission not granted — call connect() to re-pick the file");
    EXPECT_EQ(failureKind([&](Done d) { p->save(std::make_shared<const Bytes>(Bytes{3}), std::move(d)); }),
              "FilePermissionError");
}

TEST_F(LocalFileProviderTest, RefusedDialogsSwitchToThePrivateCopy) {
    auto p = makeProvider();
    dialogs.refuse();
    EXPECT_EQ(run([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); }), "");
    // A refused dialog still lets connect succeed; the provider then marks file access as blocked
    // and reports itself unavailable.
    EXPECT_TRUE(p->fsAccessBlocked());
    EXPECT_FALSE(p->isAvailable());
    EXPECT_EQ(saveTo(*p, Bytes{4, 5, 6}), "");
    const std::string copy = handles.bytesPath();
    EXPECT_EQ(testing::readFile(copy), (Bytes{4, 5, 6}));
    // The private copy is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(handles.readInfo()->fileName, "quavel.sqlite");

    // A new run without dialogs finds the private copy.
    auto next = makeProvider(nullptr);
    // A later provider without dialogs restores from the recorded info and the private copy.
    run([&](Done d) { next->connect(ConnectMode::Restore, std::move(d)); });
    EXPECT_EQ(loadFrom(*next), (Bytes{4, 5, 6}));
}

TEST_F(LocalFileProviderTest, AFailingHandleStoreDoesNotStopTheProvider) {
    // A settings store that can no longer be written (disk full, locked).
    struct ReadOnlySettings : platform::MemoryKeyValueStore {
        // Every write to this store throws, as a locked or full settings database would.
        void set(std::string_view, std::string_view) override { throw std::runtime_error("database is locked"); }
    } readOnly;
    HandleStore failing = HandleStore::forUser(readOnly, files, dir.file("private"), "u-1");
    auto p = LocalFileProvider::create({loop, loop.clock(), files, failing, &dialogs, dir.file("")});
    const std::string chosen = dir.file("still-works.sqlite");
    dialogs.choose(chosen);
    // Connect and save still succeed even though the store cannot record the chosen file.
    EXPECT_EQ(run([&](Done d) { p->connect(ConnectMode::Create, std::move(d)); }), "");
    EXPECT_EQ(saveTo(*p, Bytes{8}), "");
    EXPECT_EQ(testing::readFile(chosen), (Bytes{8}));
}

TEST_F(LocalFileProviderTest, DisconnectForgetsEverything) {
    auto p = makeProvider(nullptr);
    saveTo(*p, Bytes{1});
    // The handle is written after the save, so disconnect has to clear it along with the info and
    // the private copy.
    handles.writeHandle(dir.file("x.sqlite"));
    run([&](Done d) { p->disconnect(std::move(d)); });
    EXPECT_EQ(handles.readHandle(), std::nullopt);
    EXPECT_EQ(handles.readInfo(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(handles.bytesPath()));
    EXPECT_EQ(p->lastModified(), std::nullopt);
    EXPECT_EQ(loadFrom(*p), std::nullopt);
}

} // namespace
} // namespace quavel::storage
