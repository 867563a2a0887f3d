// A save interrupted at any step of the file replacement, or stopped by a full
// disk, leaves the previous ledger file whole and openable.
#include "ledger/db/database.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "storage/file_system.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_error.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using testing::TempDir;

// Each value names one file system call that FaultyFileSystem can make fail; the cases in the
// first test cover every value.
enum class Step { CreateTemporary, Write, SyncFile, CloseFile, Rename, SyncFolder };

// The real file system with one step made to fail. A failing write first
// writes part of the data, as a disk that fills up half-way does.
class FaultyFileSystem : public PosixFileSystem {
public:
    // The failing step is fixed for the object's life, so the first test builds a new
    // FaultyFileSystem for each case.
    explicit FaultyFileSystem(Step failing) : failing_(failing) {}

    int createTemporary(const std::string& folder, const std::string& baseName, unsigned mode,
                        std::string& tempPath) override {
        // Throws before any temporary file exists, so the folder must still hold only the original
        // file afterwards.
        if (failing_ == Step::CreateTemporary) throw StorageError("Could not create a temporary file: No space left on device");
        return PosixFileSystem::createTemporary(folder, baseName, mode, tempPath);
    }
    void writeAll(int fd, std::span<const std::uint8_t> bytes) override {
        if (failing_ == Step::Write) {
            // Writes only the first half of the bytes before throwing; for the 400-row ledger this
            // leaves a truncated temporary on disk that the code under test has to remove.
            PosixFileSystem::writeAll(fd, bytes.first(bytes.size() / 2));
            throw StorageError("Could not write the file: No space left on device");
        }
        PosixFileSystem::writeAll(fd, bytes);
    }
    void syncFile(int fd) override {
        if (failing_ == Step::SyncFile) throw StorageError("Could not write the file: Input/output error");
        PosixFileSystem::syncFile(fd);
    }
    void closeFile(int fd) override {
        PosixFileSystem::closeFile(fd); // the descriptor is gone either way
        if (failing_ == Step::CloseFile) throw StorageError("Could not write the file: No space left on device");
    }
    void renameFile(const std::string& from, const std::string& to) override {
        // Throws while the temporary is complete and the old file is untouched, so the old bytes
        // must survive and the temporary must be gone.
        if (failing_ == Step::Rename) throw StorageError("Could not replace the file: Permission denied");
        PosixFileSystem::renameFile(from, to);
    }
    void syncFolder(const std::string& folder) override {
        // Throws only after the real rename has already happened, which is why this is the one
        // case that expects the new bytes on disk.
        if (failing_ == Step::SyncFolder) throw StorageError("Could not sync the folder: Input/output error");
        PosixFileSystem::syncFolder(folder);
    }

private:
    Step failing_;
};

// A real ledger with `rows` rows in one table, as a sealed file.
struct LedgerFile {
    Bytes image;
    Bytes sealed;
};

// Builds an in-memory ledger with one table and `rows` identical labels; the 50 and 400 row counts
// make the two sealed images differ in size and content.
LedgerFile makeLedger(const std::string& label, int rows) {
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    db.createDatabase();
    db.runStatement("CREATE TABLE probe (label TEXT)");
    for (int i = 0; i < rows; ++i) db.runStatement("INSERT INTO probe (label) VALUES (?)", {label});
    platform::OpenSslRandom random;
    LedgerFile file;
    file.image = db.exportDatabase();
    // Seals with the key "key", the same key probeLabel opens with; the two must match or
    // probeLabel cannot read the file.
    file.sealed = sealLedgerImage(file.image, "key", random);
    return file;
}

// Opens the sealed bytes and returns the shared label and row count joined by a slash, e.g.
// "before/50"; the bare label beside count(*) is well defined because every row holds the same
// label.
std::string probeLabel(const Bytes& sealed) {
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    db.openDatabase(openLedgerFile(sealed, "key"));
    auto row = db.queryOne("SELECT label, count(*) AS n FROM probe");
    return (*row)["label"].toText() + "/" + (*row)["n"].toText();
}

TEST(AtomicWriteTest, InterruptedSavesLeaveThePreviousLedger) {
    const LedgerFile before = makeLedger("before", 50);
    const LedgerFile after = makeLedger("after", 400);
    struct Case {
        const char* name;
        Step step;
        bool replaced; // whether the new file is already in place when the step fails
    };
    const Case cases[] = {
        {"no space for the temporary file", Step::CreateTemporary, false},
        {"disk full while writing", Step::Write, false},
        {"sync fails", Step::SyncFile, false},
        {"close fails", Step::CloseFile, false},
        {"rename fails", Step::Rename, false},
        {"folder sync fails after the rename", Step::SyncFolder, true},
    };
    // A fresh temporary folder per case keeps a leftover file from one case from passing or
    // failing the next.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("quavel.sqlite");
        // The starting file is written directly, not through replaceFileAtomically, so it cannot
        // depend on the code being tested.
        testing::writeFile(path, before.sealed);
        FaultyFileSystem fs(c.step);
        EXPECT_THROW(replaceFileAtomically(fs, path, after.sealed), StorageError) << c.name;
        // Equal bytes show nothing was changed; probeLabel also shows those bytes still open as a
        // ledger with the expected contents.
        const Bytes onDisk = testing::readFile(path);
        if (c.replaced) {
            EXPECT_EQ(onDisk, after.sealed) << c.name;
            EXPECT_EQ(probeLabel(onDisk), "after/400") << c.name;
        } else {
            EXPECT_EQ(onDisk, before.sealed) << c.name;
            EXPECT_EQ(probeLabel(onDisk), "before/50") << c.name;
        }
        // The folder listing must hold only the target name in every case, so a temporary left by
        // a failing step is caught here.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"quavel.sqlite"}) << c.name << ": temporary file left";
    }
}

TEST(AtomicWriteTest, ASuccessfulSaveReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("ledger.sqlite");
    testing::writeFile(path, {1, 2, 3});
    // Owner read and write only are set before the save; the check below requires the replaced
    // file to carry these same bits rather than the temporary's own.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    PosixFileSystem fs;
    // 100000 bytes of value 7, far larger than the 3-byte original, so a replacement that stopped
    // early would not compare equal.
    const Bytes next(100000, 7);
    replaceFileAtomically(fs, path, next);
    EXPECT_EQ(testing::readFile(path), next);
    // Masking with perms::all keeps only the permission bits before comparing.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"ledger.sqlite"});
}

// Saving through a symbolic link must leave the link in place and put the new bytes into the file
// it points at.
TEST(AtomicWriteTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    const std::string real = dir.file("real.sqlite");
    const std::string link = dir.file("link.sqlite");
    testing::writeFile(real, {1});
    std::filesystem::create_symlink(real, link);
    PosixFileSystem fs;
    replaceFileAtomically(fs, link, Bytes{9, 9});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::readFile(real), (Bytes{9, 9}));
}

// No file exists at the path beforehand, so the save has to create it.
TEST(AtomicWriteTest, ANewFileIsCreated) {
    TempDir dir;
    PosixFileSystem fs;
    replaceFileAtomically(fs, dir.file("fresh.sqlite"), Bytes{4, 5});
    EXPECT_EQ(testing::readFile(dir.file("fresh.sqlite")), (Bytes{4, 5}));
}

} // namespace
} // namespace quavel::storage
