// The restore of a backup: which keys open it and in what order, that a
// failure before the opening leaves the current ledger as it was, and that
// the storage place holds the restored ledger at once, sealed with the key
// in force.
#include "ledger/db/database.hpp"
#include "settings_fixture.hpp"

namespace quavel::settings::testing {
namespace {

// The same line covers a wrong passphrase and a sealed file that no key on hand opens.
constexpr const char* kDecryptFailed =
    "Could not decrypt backup file. If it was created with a custom passphrase, please enter it.";
// This line is given when the bytes are neither recognised as sealed nor start with the SQLite
// header.
constexpr const char* kNotSqlite = R"(Not a SQLite database file: missing "SQLite format 3" header)";

enum class Form { Plain, AccountKey, Legacy, Garbage, DamagedSqlite };

// A null expectedFailure means the restore must succeed. The owner defaults to the signed-in user,
// so only the cross-account case sets it.
struct RestoreCase {
    const char* name;
    Form form;
    const char* typed;           // the passphrase typed, "" for none
    bool accountKeyStored;       // the account key is on this device
    const char* expectedFailure; // none: the backup is restored
    const char* owner = kUserId; // the backup's owner
};

// Every form starts from the same ledger image, whose wallet is "Backup wallet". The sealed forms
// differ only in the key used.
Bytes backupBytes(const RestoreCase& c, platform::Logger& logger) {
    const LedgerImage backup{c.owner, "Backup Ann", "", "Backup wallet"};
    switch (c.form) {
    case Form::Plain:
        return backup.plain(logger);
    case Form::AccountKey:
        return backup.sealed(logger, kAccountKey);
    case Form::Legacy:
        return backup.sealed(logger, "old manual passphrase");
    case Form::Garbage: {
        // Four kilobytes of one repeated letter are neither recognised as sealed nor start with
        // the SQLite header.
        const std::string text(4096, 'x');
        return Bytes(text.begin(), text.end());
    }
    case Form::DamagedSqlite: {
        // The SQLite header, then pages of nonsense: only the opening itself
        // can tell.
        Bytes bytes = backup.plain(logger);
        // The first 100 bytes, the SQLite database header, are kept. From there on, each byte is i
        // * 7 truncated to eight bits. For example, byte 100 becomes 700 mod 256 = 188.
        for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        return bytes;
    }
    }
    // Reached only for a value outside the enumeration, and then gives an empty file.
    return {};
}

struct RestoreTest : SettingsFixture, ::testing::WithParamInterface<RestoreCase> {
    // Writes the bytes into Documents and picks them in the dialog. The chooser command then holds
    // the file for the next restore call.
    Answer chooseBackup(const Bytes& bytes, const std::string& name = "backup.sqlite") {
        const std::string path = documents(name);
        writeFile(path, bytes);
        dialogs.choose(path);
        return call("settings.chooseRestoreFile");
    }
    // With nothing typed, the passphrase field is left out entirely rather than sent as an empty
    // string.
    Json restoreArgs(const std::string& typed) { return typed.empty() ? Json::object() : Json{{"passphrase", typed}}; }
};

TEST_P(RestoreTest, RestoresOrLeavesTheCurrentLedgerUntouched) {
    const RestoreCase& c = GetParam();
    if (!c.accountKeyStored) server.unreachable.insert("/api/storage/key");
    openCurrentLedger(c.accountKeyStored);
    const Bytes storedBefore = readFile(savedPath());
    const Bytes bytes = backupBytes(c, logger);

    const Answer chosen = chooseBackup(bytes);
    ASSERT_TRUE(chosen.ok) << chosen;
    // The expected form is read from the bytes themselves. So the AccountKey and Legacy cases
    // report "AES-256 Encrypted", while Plain and Garbage report "None".
    const bool encrypted = storage::isEncryptedLedgerFile(bytes);
    EXPECT_EQ(chosen.value, (Json{{"file",
                                   {{"name", "backup.sqlite"},
                                    {"encrypted", encrypted},
                                    {"protection", encrypted ? "AES-256 Encrypted" : "None"}}}}));

    const Answer restored = call("settings.restore", restoreArgs(c.typed));

    // After a failure the current ledger must still be open and unchanged, and the stored file
    // byte for byte as before.
    if (c.expectedFailure) {
        EXPECT_FALSE(restored.ok) << restored;
        EXPECT_EQ(restored.message(), c.expectedFailure);
        ASSERT_TRUE(db().isDatabaseOpen());
        EXPECT_EQ(openWalletName(), "Current wallet");
        EXPECT_EQ(readFile(savedPath()), storedBefore);
        return;
    }
    ASSERT_TRUE(restored.ok) << restored;
    EXPECT_EQ(restored.value, (Json{{"restored", true}}));
    EXPECT_EQ(openWalletName(), "Backup wallet");
    EXPECT_FALSE(db().isDirty());
    // The storage place holds the restored ledger, sealed with the key in
    // force whatever form the backup had.
    const Bytes stored = readFile(savedPath());
    // The stored form follows the key in force, not the backup's form. A plain backup is stored
    // sealed when the account key is present, and stays plain when it is not.
    EXPECT_EQ(storage::isEncryptedLedgerFile(stored), c.accountKeyStored);
    // walletInStoredFile uses the key only for a sealed file, so the same call checks both
    // outcomes.
    EXPECT_EQ(walletInStoredFile(stored, kAccountKey), "Backup wallet");
    // The restored ledger keeps its own owner in this run, including the "u-other" case.
    EXPECT_EQ(db().getDatabaseOwner(), std::optional<std::string>(c.owner));
}

// The WrongPassphrase cases show that a typed passphrase that fails does not end the attempt. The
// account key is tried as well, and only when neither opens the file is kDecryptFailed returned.
INSTANTIATE_TEST_SUITE_P(
    Backups, RestoreTest,
    ::testing::Values(RestoreCase{"PlainSqlite", Form::Plain, "", true, nullptr},
                      RestoreCase{"PlainSqliteWithoutAnyKey", Form::Plain, "", false, nullptr},
                      RestoreCase{"SealedWithTheAccountKey", Form::AccountKey, "", true, nullptr},
                      RestoreCase{"LegacyPassphraseTyped", Form::Legacy, "old manual passphrase", true, nullptr},
                      RestoreCase{"WrongPassphraseButTheAccountKeyOpensIt", Form::AccountKey, "not it", true, nullptr},
                      RestoreCase{"WrongPassphraseAndNoKeyThatOpensIt", Form::Legacy, "not it", true, kDecryptFailed},
                      RestoreCase{"LegacyFileWithoutPassphraseOrAccountKey", Form::Legacy, "", false, kDecryptFailed},
                      RestoreCase{"NeitherSealedNorSqlite", Form::Garbage, "", true, kNotSqlite},
                      RestoreCase{"AnotherAccountsBackupOpensForThisRun", Form::Plain, "", true, nullptr, "u-other"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reuses the helpers without parameters. These tests never call GetParam.
struct RestoreFlowTest : RestoreTest {};

TEST_F(RestoreFlowTest, DamagedLedgerBehindAGoodHeaderLeavesTheCurrentLedgerOpen) {
    openCurrentLedger();
    const Bytes storedBefore = readFile(savedPath());
    // The header check at choose time passes; the failure can only come at restore.
    ASSERT_TRUE(chooseBackup(backupBytes({"", Form::DamagedSqlite, "", true, nullptr}, logger)).ok);

    const Answer restored = call("settings.restore");

    EXPECT_FALSE(restored.ok);
    EXPECT_FALSE(restored.message().empty());
    ASSERT_TRUE(db().isDatabaseOpen());
    EXPECT_EQ(openWalletName(), "Current wallet");
    EXPECT_EQ(readFile(savedPath()), storedBefore);
}

// A failed restore keeps the file held, so a second try with another passphrase needs no new
// choice. Success, cancelling and a page reload each drop it.
TEST_F(RestoreFlowTest, HeldFileStaysForAnotherTryUntilRestoredCancelledOrThePageReloads) {
    openCurrentLedger();
    const Bytes legacy = backupBytes({"", Form::Legacy, "", true, nullptr}, logger);
    ASSERT_TRUE(chooseBackup(legacy).ok);

    EXPECT_EQ(call("settings.restore", restoreArgs("typo")).message(), kDecryptFailed);
    // The same file, with the right passphrase this time.
    ASSERT_TRUE(call("settings.restore", restoreArgs("old manual passphrase")).ok);
    EXPECT_EQ(openWalletName(), "Backup wallet");
    // Restored: nothing is held any more.
    EXPECT_FALSE(call("settings.restore").ok);

    ASSERT_TRUE(chooseBackup(legacy).ok);
    EXPECT_TRUE(call("settings.cancelRestore").ok);
    EXPECT_FALSE(call("settings.restore", restoreArgs("old manual passphrase")).ok);

    ASSERT_TRUE(chooseBackup(legacy).ok);
    core->registry().pageReloaded();
    const Answer afterReload = call("settings.restore", restoreArgs("old manual passphrase"));
    EXPECT_FALSE(afterReload.ok);
    EXPECT_EQ(afterReload.message(), "Choose a backup file to restore first.");
}

// Cancelling the chooser answers with a null file but keeps the earlier choice, which the restore
// below still uses.
TEST_F(RestoreFlowTest, CancelledChooserKeepsWhatWasHeldAndATooLargeFileIsRefused) {
    openCurrentLedger();
    ASSERT_TRUE(chooseBackup(backupBytes({"", Form::Plain, "", true, nullptr}, logger)).ok);
    dialogs.cancel();
    EXPECT_EQ(call("settings.chooseRestoreFile").value, (Json{{"file", nullptr}}));
    EXPECT_TRUE(call("settings.restore").ok);

    // A sparse file just over the bound: refused before it is read.
    const std::string huge = documents("huge.sqlite");
    writeFile(huge, {});
    // 256 << 20 is 268 435 456 bytes. The file is one byte longer.
    std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
    dialogs.choose(huge);
    const Answer refused = call("settings.chooseRestoreFile");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message(), "This backup file is too large to restore (over 256 MB).");
}

// The restore itself is allowed. The owner check bites at the following start.
TEST_F(RestoreFlowTest, AnotherAccountsLedgerIsRefusedAtTheNextStart) {
    openCurrentLedger();
    ASSERT_TRUE(chooseBackup(backupBytes({"", Form::Plain, "", true, nullptr, "u-other"}, logger)).ok);
    ASSERT_TRUE(call("settings.restore").ok);
    EXPECT_EQ(openWalletName(), "Backup wallet");

    // The next run of the program, for the same user and place.
    core.reset();
    loop.runUntilIdle();
    start();
    const Answer booted = call("setup.bootRestore");

    // Nothing is opened at start. The block below shows why: the stored ledger is owned by
    // "u-other", so binding it to the signed-in user throws.
    EXPECT_FALSE(db().isDatabaseOpen()) << booted;
    EXPECT_THROW(
        {
            ledger::LedgerDatabase restoredLedger(logger);
            restoredLedger.openDatabase(storage::openLedgerFile(readFile(savedPath()), kAccountKey));
            restoredLedger.bindDatabaseOwner(std::optional<std::string>(kUserId));
        },
        ledger::DatabaseOwnerError);
}

} // namespace
} // namespace quavel::settings::testing
