// The setup screen's open panel: its outcomes and texts, the file kept for
// the passphrase form, plain files opened without a passphrase and sealed
// from then on, and the open-error texts.
#include "account/setup/open_error.hpp"
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "setup_fixture.hpp"
#include "storage/storage_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace quavel::account::setup::testing {
namespace {

using storage::testing::readFile;
using storage::testing::writeFile;

// Builds the outcome object with the given kind and nothing else.
Json outcome(const char* kind) { return Json{{"kind", kind}}; }
// Builds an error outcome carrying the message the panel shows.
Json errorOutcome(const std::string& message) { return Json{{"kind", "error"}, {"message", message}}; }

struct OpenPanelTest : SetupFixture {
    std::string file(const char* name) const { return dir.file(name); }
};

TEST_F(OpenPanelTest, PlainFileOpensWithoutPassphraseAndIsStoredSealedFromThenOn) {
    // The plain image has no owner and a profile name, so opening it has nothing to check against
    // and claims it for the user.
    writeFile(file("plain.sqlite"), LedgerImage{std::nullopt, "Plain Ann", "", "Plain wallet"}.plain(logger));
    startSignedIn();
    dialogs.choose(file("plain.sqlite"));

    EXPECT_EQ(call("setup.openFile").value, outcome("opened"));

    EXPECT_EQ(openWalletName(), "Plain wallet");
    EXPECT_EQ(db().getDatabaseOwner(), std::optional<std::string>(kUserId)) << "claimed for the user";
    ASSERT_TRUE(savedLocation());
    EXPECT_EQ(savedLocation()->value("path", ""), file("plain.sqlite"));
    loop.advance(2000); // the claim is a change: autosave writes it

    // After the autosave, the same path holds a sealed file that opens with the account key and
    // keeps the claim.
    const Bytes stored = readFile(file("plain.sqlite"));
    ASSERT_TRUE(storage::isEncryptedLedgerFile(stored));
    ledger::LedgerDatabase reopened(logger);
    reopened.openDatabase(storage::openLedgerFile(stored, kAccountKey));
    EXPECT_EQ(reopened.getDatabaseOwner(), std::optional<std::string>(kUserId));
}

TEST_F(OpenPanelTest, PlainFileOpensThroughEveryPathWithoutAPassphrase) {
    // The same plain bytes are fed through five entry points. Each path must open without asking
    // for a passphrase and leave no file kept for the passphrase form.
    const Bytes plain = LedgerImage{kUserId, "", "", "Plain wallet"}.plain(logger);
    struct Path {
        const char* name;
        std::function<Answer()> run;
    };
    const std::vector<Path> paths{
        {"open saved",
         [&] {
             writeFile(file("saved.sqlite"), plain);
             rememberLocalFile(file("saved.sqlite"));
             return call("setup.openSaved");
         }},
        {"open file",
         [&] {
             writeFile(file("picked.sqlite"), plain);
             dialogs.choose(file("picked.sqlite"));
             return call("setup.openFile");
         }},
        {"reconnect saved",
         [&] {
             writeFile(file("saved.sqlite"), plain);
             rememberLocalFile(file("saved.sqlite"));
             return call("setup.reconnectSaved");
         }},
        {"import file",
         [&] {
             writeFile(file("import.db"), plain);
             dialogs.choose(file("import.db"));
             dialogs.choose(file("kept.sqlite"));
             return call("setup.importFile");
         }},
        {"cloud connect",
         [&] {
             server.cloudFile = asText(plain);
             return call("setup.cloudConnect", Json{{"passphrase", nullptr}});
         }},
    };
    startSignedIn();
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        // The ledger is closed before each path so every path opens it from nothing.
        db().closeDatabase();

        EXPECT_EQ(path.run().value, outcome("opened"));

        EXPECT_EQ(openWalletName(), "Plain wallet");
        EXPECT_FALSE(core->setup().hasPendingFile());
    }
}

TEST_F(OpenPanelTest, OpenFileOutcomes) {
    // An empty file and a missing file both give the no-database text. Five bytes of text pass the
    // parser's own message through.
    writeFile(file("empty.sqlite"), Bytes{});
    writeFile(file("garbage.sqlite"), Bytes{'h', 'e', 'l', 'l', 'o'});
    writeFile(file("foreign.sqlite"), LedgerImage{"someone-else", "", "", ""}.plain(logger));
    struct Case {
        const char* name;
        std::function<void()> script;
        Json expected;
    };
    const std::vector<Case> cases{
        {"cancelled pick", [&] { dialogs.cancel(); }, errorOutcome(texts::kNoFileSelected)},
        {"picked file not written yet", [&] { dialogs.choose(file("missing.sqlite")); },
         errorOutcome(texts::kNoDatabaseInFile)},
        {"empty file", [&] { dialogs.choose(file("empty.sqlite")); }, errorOutcome(texts::kNoDatabaseInFile)},
        {"not a database", [&] { dialogs.choose(file("garbage.sqlite")); },
         errorOutcome("Not a SQLite database file: file is too small")},
        {"another account's ledger", [&] { dialogs.choose(file("foreign.sqlite")); },
         errorOutcome(texts::kOwnedByAnotherAccount)},
        {"dialog failed", [&] { dialogs.fail("no portal"); },
         errorOutcome("Could not open the file picker: no portal")},
        {"dialogs refused and no private copy", [&] { dialogs.refuse(); }, errorOutcome(texts::kNoFileSelected)},
    };
    startSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        EXPECT_EQ(call("setup.openFile").value, c.expected);
        EXPECT_FALSE(db().isDatabaseOpen());
    }
}

TEST_F(OpenPanelTest, WithoutFileDialogsThePrivateCopyIsWhatOpens) {
    // With file dialogs unavailable, the private copy is read instead. Before it is written the
    // call finds no file, and afterwards it opens with no dialog ever requested.
    dialogs.available_ = false;
    startSignedIn();
    EXPECT_EQ(call("setup.openFile").value, errorOutcome(texts::kNoFileSelected));

    userHandles().writeBytes(LedgerImage{kUserId, "", "", "Private wallet"}.plain(logger));
    EXPECT_EQ(call("setup.openFile").value, outcome("opened"));

    EXPECT_EQ(openWalletName(), "Private wallet");
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(OpenPanelTest, SavedPlaceWithoutBytesAsksToReconnectNamingTheFile) {
    startSignedIn();
    // With no saved place, the reconnect outcome names the file with the unnamed text. Once a path
    // is saved, it gives the file's base name.
    EXPECT_EQ(call("setup.openSaved").value, (Json{{"kind", "reconnect"}, {"name", texts::kUnnamedDatabaseFile}}));

    rememberLocalFile(file("ledger.sqlite")); // never written
    EXPECT_EQ(call("setup.openSaved").value, (Json{{"kind", "reconnect"}, {"name", "ledger.sqlite"}}));
    EXPECT_EQ(call("setup.reconnectSaved").value,
              errorOutcome("Access to ledger.sqlite was not granted. Allow it when your browser asks, or pick the file "
                           "again."));
}

TEST_F(OpenPanelTest, AnotherAccountsLedgerInTheSavedPlaceIsForgotten) {
    writeFile(file("ledger.sqlite"), LedgerImage{"someone-else", "", "", ""}.plain(logger));
    rememberLocalFile(file("ledger.sqlite"));
    startSignedIn();

    // A foreign ledger found at the saved place also removes that saved place, so the next start
    // will not offer it again.
    EXPECT_EQ(call("setup.openSaved").value, errorOutcome(texts::kOwnedByAnotherAccount));

    EXPECT_FALSE(savedLocation());
    EXPECT_FALSE(db().isDatabaseOpen());
}

TEST_F(OpenPanelTest, LegacyPassphraseFormUsesTheKeptFile) {
    writeFile(file("legacy.sqlite"), LedgerImage{std::nullopt, "", "", "Legacy wallet"}.sealed(logger, "old phrase"));
    startSignedIn();
    dialogs.choose(file("legacy.sqlite"));

    // The file is kept after the passphrase outcome so the form can unlock it without a second
    // pick.
    EXPECT_EQ(call("setup.openFile").value, outcome("passphrase"));
    EXPECT_TRUE(core->setup().hasPendingFile());

    EXPECT_EQ(call("setup.unlockWithPassphrase", Json{{"passphrase", "wrong phrase"}}).value,
              errorOutcome(texts::kWrongLegacyPassphrase));
    EXPECT_TRUE(core->setup().hasPendingFile()) << "kept for another try";

    EXPECT_EQ(call("setup.unlockWithPassphrase", Json{{"passphrase", "old phrase"}}).value, outcome("opened"));
    EXPECT_EQ(openWalletName(), "Legacy wallet");
    EXPECT_FALSE(core->setup().hasPendingFile());
    // A successful unlock drops the kept file, so another unlock has nothing to open and gets the
    // generic text.
    EXPECT_EQ(call("setup.unlockWithPassphrase", Json{{"passphrase", "old phrase"}}).value,
              errorOutcome(texts::kCouldNotOpen));
}

TEST_F(OpenPanelTest, KeptFileIsDroppedWhenAnotherStepStartsOrTheUserSignsOut) {
    writeFile(file("legacy.sqlite"), LedgerImage{std::nullopt, "", "", ""}.sealed(logger, "old phrase"));
    startSignedIn();

    dialogs.choose(file("legacy.sqlite"));
    ASSERT_EQ(call("setup.openFile").value, outcome("passphrase"));
    // A new openFile, even one whose pick is cancelled, counts as another step and discards the
    // kept file.
    dialogs.cancel();
    call("setup.openFile");
    EXPECT_FALSE(core->setup().hasPendingFile()) << "another step started";

    dialogs.choose(file("legacy.sqlite"));
    ASSERT_EQ(call("setup.openFile").value, outcome("passphrase"));
    core->account().session.logout();
    // The sign-out is handled on the loop, so the kept file is dropped only once the loop runs.
    loop.runUntilIdle();
    EXPECT_FALSE(core->setup().hasPendingFile()) << "signed out";
    EXPECT_EQ(call("setup.unlockWithPassphrase", Json{{"passphrase", "old phrase"}}).value,
              errorOutcome(texts::kCouldNotOpen));
    EXPECT_FALSE(db().isDatabaseOpen());
}

TEST_F(OpenPanelTest, SealedLedgerOfAnotherAccountShowsThePassphraseFormThenTheOwnerText) {
    // The file is sealed with the account key, but its owner can only be read once it is unsealed.
    // That is why the passphrase form comes first and the owner text only after unlocking.
    writeFile(file("foreign.sqlite"), LedgerImage{"someone-else", "", "", ""}.sealed(logger, kAccountKey));
    startSignedIn();
    dialogs.choose(file("foreign.sqlite"));

    EXPECT_EQ(call("setup.openFile").value, outcome("passphrase"));
    EXPECT_EQ(call("setup.unlockWithPassphrase", Json{{"passphrase", kAccountKey}}).value,
              errorOutcome(texts::kOwnedByAnotherAccount));
    EXPECT_FALSE(db().isDatabaseOpen());
}

TEST(OpenErrorText, ChoosesTheSentenceByKind) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* expected;
    };
    // Owner mismatches and storage kinds map to fixed texts, as do EACCES and ENOENT from system
    // errors. Other messages pass through, and an empty message, a non-exception value or a null
    // pointer all give the generic text.
    const std::vector<Case> cases{
        {"owner mismatch", std::make_exception_ptr(ledger::DatabaseOwnerError("u-1")), texts::kOwnedByAnotherAccount},
        {"refused read", std::make_exception_ptr(storage::StorageError("denied", storage::kinds::kFilePermission)),
         texts::kReadRefused},
        {"file gone", std::make_exception_ptr(storage::StorageError("gone", kFileNotFoundKind)), texts::kFileGone},
        {"EACCES", std::make_exception_ptr(std::system_error(EACCES, std::generic_category())), texts::kReadRefused},
        {"ENOENT", std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())), texts::kFileGone},
        {"other message", std::make_exception_ptr(std::runtime_error("Disk on fire")), "Disk on fire"},
        {"no message", std::make_exception_ptr(std::runtime_error("")), texts::kCouldNotOpen},
        {"not an exception", std::make_exception_ptr(42), texts::kCouldNotOpen},
        {"nothing", nullptr, texts::kCouldNotOpen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openErrorText(c.error), c.expected) << c.name;
}

TEST(ReadPickedFile, KeepsWhyAReadFailed) {
    storage::testing::TempDir dir;
    // Returns the StorageError kind a read throws, or "read" when the read succeeds.
    auto kindOf = [](const std::string& path) {
        try {
            readPickedFile(path);
        } catch (const storage::StorageError& e) {
            return e.kind();
        }
        return std::string("read");
    };
    EXPECT_EQ(kindOf(dir.file("missing.sqlite")), kFileNotFoundKind);
    writeFile(dir.file("ledger.sqlite"), Bytes{1, 2, 3});
    EXPECT_EQ(readPickedFile(dir.file("ledger.sqlite")), (Bytes{1, 2, 3}));
    if (::geteuid() != 0) { // root reads anything
        ::chmod(dir.file("ledger.sqlite").c_str(), 0);
        EXPECT_EQ(kindOf(dir.file("ledger.sqlite")), storage::kinds::kFilePermission);
    }
}

} // namespace
} // namespace quavel::account::setup::testing
