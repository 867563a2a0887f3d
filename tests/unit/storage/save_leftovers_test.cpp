// A save killed between writing its temporary file and renaming it leaves the
// temporary file behind. The start-up clean-up removes exactly those, beside
// the ledger files the program remembers, and never another program's file,
// the ledger itself, or the temporary file of a save still under way.
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/save_leftovers.hpp"
#include "storage/storage_module.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using testing::TempDir;
using testing::writeFile;

const Bytes kSealedStart{'Q', 'U', 'A', 'V', 'E', 'L', '1', 0x12, 0x34, 0x56};
const Bytes kPlainStart{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0', 0x10};

// A name is ours only if it is a dot, the exact ledger file name, a dot, then exactly six ASCII
// letters or digits with nothing after; the "-" case fails on its character, not its length.
TEST(TemporaryNames, AreTheLedgerNameBetweenADotAndSixLettersOrDigits) {
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {".quavel.sqlite.aB3xZ9", true},
        {".quavel.sqlite.000000", true},
        {"quavel.sqlite.aB3xZ9", false},   // no leading dot
        {".quavel.sqlite.aB3xZ", false},   // five
        {".quavel.sqlite.aB3xZ99", false}, // seven
        {".quavel.sqlite.aB3x-9", false},
        {".quavel.sqlite.tmp", false},
        {".quavel.sqlite.aB3xZ9.bak", false},
        {".quavel.sqlite~aB3xZ9", false},
        {".books.sqlite.aB3xZ9", false}, // another ledger's
        {".quavel.sqlite", false},
    };
    // Streaming c.name labels which case failed.
    for (const auto& c : cases) EXPECT_EQ(isTemporaryNameFor(c.name, "quavel.sqlite"), c.ours) << c.name;
}

TEST(TemporaryNames, AreWhatASaveCreates) {
    TempDir dir;
    PosixFileSystem fs;
    std::string temp;
    // Creates the same kind of temporary file a save makes and closes its descriptor at once, so
    // the name rule is checked against the real generator rather than a hand-written name.
    fs.closeFile(fs.createTemporary(dir.path().string(), "quavel.sqlite", 0600, temp));
    EXPECT_TRUE(isTemporaryNameFor(std::filesystem::path(temp).filename().string(), "quavel.sqlite")) << temp;
}

TEST(SaveLeftovers, OnlyOurTemporaryFilesBesideARememberedLedgerGo) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("ledgers"));
    std::filesystem::create_directories(dir.file("other"));
    const auto in = [&](const std::string& name) { return dir.file("ledgers/" + name); };
    writeFile(in("quavel.sqlite"), kSealedStart);
    // The three that must go have a matching name and hold sealed bytes, a plain SQLite header, or
    // nothing.
    const std::vector<std::string> removedNames{".quavel.sqlite.aB3xZ9", ".quavel.sqlite.Pl41n0",
                                                ".quavel.sqlite.Empty0"};
    writeFile(in(".quavel.sqlite.aB3xZ9"), kSealedStart); // killed after writing
    writeFile(in(".quavel.sqlite.Pl41n0"), kPlainStart);  // a plain image, no key in force
    writeFile(in(".quavel.sqlite.Empty0"), {});           // killed before writing
    // Another program's files with similar names, and what is not a file.
    writeFile(in(".quavel.sqlite.tmp"), kSealedStart);
    writeFile(in(".quavel.sqlite.aB3xZ"), kSealedStart);
    writeFile(in("quavel.sqlite.aB3xZ9"), kSealedStart);
    writeFile(in(".quavel.sqlite.aB3xZ9.bak"), kSealedStart);
    // The name matches the rule, but the contents are neither empty nor a known header, so the
    // file is kept.
    writeFile(in(".quavel.sqlite.Notes1"), Bytes{'h', 'e', 'l', 'l', 'o'});
    writeFile(in(".notes.txt.aB3xZ9"), kSealedStart);
    // A directory and a symlink with matching names are both kept; the link points at the ledger
    // itself.
    std::filesystem::create_directories(in(".quavel.sqlite.Folder"));
    std::filesystem::create_symlink(in("quavel.sqlite"), in(".quavel.sqlite.Link00"));
    // The same name beside a file nobody remembers.
    writeFile(dir.file("other/.quavel.sqlite.aB3xZ9"), kSealedStart);
    // Snapshot of every name before the clean-up, so each one can be checked afterwards.
    const auto before = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("ledgers")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();

    // Takes the remembered ledger paths and returns the full paths of what it removed.
    std::vector<std::string> removed = removeSaveLeftovers({in("quavel.sqlite")});

    // The order of the returned paths is not relied on, so both lists are sorted before comparing.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const auto& name : removedNames) expected.push_back(in(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const auto& name : before) {
        const bool gone = std::find(removedNames.begin(), removedNames.end(), name) != removedNames.end();
        // symlink_status checks the link itself rather than its target, so the link counts as
        // present only while it exists.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(in(name))), !gone) << name;
    }
    EXPECT_EQ(testing::readFile(in("quavel.sqlite")), kSealedStart) << "the ledger itself is untouched";
    EXPECT_TRUE(std::filesystem::exists(dir.file("other/.quavel.sqlite.aB3xZ9")));
}

// The link resolves to sync/real.sqlite, and the search follows it: it looks in the target's
// folder and uses the target's name, because that is where a save through the link puts its
// temporary file.
TEST(SaveLeftovers, AreLookedForWhereSavesThroughALinkWrite) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("sync"));
    writeFile(dir.file("sync/real.sqlite"), kSealedStart);
    std::filesystem::create_symlink(dir.file("sync/real.sqlite"), dir.file("link.sqlite"));
    writeFile(dir.file("sync/.real.sqlite.aB3xZ9"), kSealedStart);

    EXPECT_EQ(removeSaveLeftovers({dir.file("link.sqlite")}),
              std::vector<std::string>{dir.file("sync/.real.sqlite.aB3xZ9")});
}

// The real file steps, with a probe run while the new image is being written.
class PausingFileSystem : public PosixFileSystem {
public:
    // Writes the first half, runs the probe, then writes the rest, so the probe sees a
    // half-written temporary file while it is still open. For 4096 bytes that is 2048 and 2048; an
    // odd size gives the extra byte to the second part.
    void writeAll(int fd, std::span<const std::uint8_t> bytes) override {
        PosixFileSystem::writeAll(fd, bytes.first(bytes.size() / 2));
        if (duringWrite) duringWrite();
        PosixFileSystem::writeAll(fd, bytes.subspan(bytes.size() / 2));
    }
    // Left empty, no probe runs and the writes behave like the base class.
    std::function<void()> duringWrite;
};

TEST(SaveLeftovers, NothingIsRemovedWhileASaveIsUnderWay) {
    TempDir dir;
    const std::string ledger = dir.file("quavel.sqlite");
    writeFile(ledger, kSealedStart);
    writeFile(dir.file(".quavel.sqlite.Old000"), kSealedStart); // from an earlier, killed run
    PausingFileSystem fs;
    // An optional, so the test can tell the probe ran at all rather than seeing an empty result
    // from a probe that never ran.
    std::optional<std::vector<std::string>> removedMeanwhile;
    std::vector<std::string> namesMeanwhile;
    fs.duringWrite = [&] {
        removedMeanwhile = removeSaveLeftovers({ledger});
        namesMeanwhile = dir.names();
    };
    Bytes image = kSealedStart;
    image.resize(4096, 7);

    // Writes a temporary file beside the ledger, calling writeAll (and so the probe), then renames
    // it over the ledger.
    replaceFileAtomically(fs, ledger, image);

    ASSERT_TRUE(removedMeanwhile.has_value());
    // While a save is under way even the old leftover stays, so the clean-up removes nothing at
    // all.
    EXPECT_TRUE(removedMeanwhile->empty());
    EXPECT_EQ(namesMeanwhile.size(), 3u) << "the ledger, the old leftover and the save's own temporary file";
    EXPECT_EQ(testing::readFile(ledger), image) << "the save finished";
    // Once no save runs, the old leftover goes.
    EXPECT_EQ(removeSaveLeftovers({ledger}), std::vector<std::string>{dir.file(".quavel.sqlite.Old000")});
    // The save's own temporary file is gone after its rename, leaving only the ledger.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"quavel.sqlite"});
}

TEST(SaveLeftovers, AtStartEveryUsersRememberedFileAndPrivateCopyIsCleaned) {
    TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    platform::MemorySecretStore secrets(loop);
    platform::MemoryKeyValueStore settings;
    testing::ScriptedHttp http(loop);
    PosixFileSystem files;
    StorageModule module({loop, loop.clock(), random, log, db, secrets, settings,
                          ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                       [](std::function<void(std::string)> done) { done(""); }},
                          nullptr, dir.file("data"), dir.file("Documents"), {}});
    const std::string store = dir.file("data/quavel-fs");
    std::filesystem::create_directories(dir.file("ann"));
    std::filesystem::create_directories(dir.file("ben"));
    // Each user's handle records one remembered ledger path, so the module's clean-up must look in
    // both ann's and ben's folders.
    HandleStore::forUser(settings, files, store, "ann").writeHandle(dir.file("ann/quavel.sqlite"));
    HandleStore::forUser(settings, files, store, "ben").writeHandle(dir.file("ben/books.sqlite"));
    auto cleo = HandleStore::forUser(settings, files, store, "cleo");
    // Cleo has no remembered path, only bytes in her private folder; the leftover beside them
    // follows the same name rule, with local-file-bytes as the ledger name.
    cleo.writeBytes(kSealedStart);
    const std::vector<std::string> leftovers{dir.file("ann/.quavel.sqlite.aB3xZ9"),
                                             dir.file("ben/.books.sqlite.Zz9Zz9"),
                                             cleo.privateFolder() + "/.local-file-bytes.k1LLed"};
    for (const auto& path : leftovers) writeFile(path, kSealedStart);

    bool done = false;
    // The call only queues the work; done is set once the loop runs.
    module.removeSaveLeftovers([&] { done = true; });
    loop.runUntilIdle();

    ASSERT_TRUE(done);
    for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    // Cleo's real private copy survives; only its leftover goes.
    EXPECT_TRUE(cleo.hasBytes());
    EXPECT_TRUE(log.contains("[storage] removed the leftover of an interrupted save"));
}

} // namespace
} // namespace quavel::storage
