// New ledgers and the cloud panel: creating a local or cloud ledger, the
// one-step cloud ledger's profile name, connect and unlock with its quiet
// first passphrase request, the cloud status, and the device guide's import.
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "setup_fixture.hpp"
#include "storage/cloud_provider.hpp"

namespace quavel::account::setup::testing {
namespace {

using storage::testing::readFile;
using storage::testing::writeFile;

// The profile stored in a sealed ledger file.
std::pair<std::string, std::string> profileOf(const Bytes& sealed, platform::Logger& logger) {
    ledger::LedgerDatabase db(logger);
    db.openDatabase(storage::openLedgerFile(sealed, kAccountKey));
    return {db.getMeta(ledger::kMetaProfileName).value_or("<none>"),
            db.getMeta(ledger::kMetaProfileEmail).value_or("<none>")};
}

struct NewLedgerTest : SetupFixture {};

TEST_F(NewLedgerTest, CreateLocalWritesASealedClaimedLedgerAndSignsIntoIt) {
    startSignedIn();
    dialogs.choose(dir.file("mine.sqlite"));

    // Both arguments carry surrounding spaces, and the profile check below expects them trimmed.
    const Answer answer = call("setup.createLocal", Json{{"name", "  Ann Local "}, {"email", " ann@local.test "}});

    EXPECT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, Json::object());
    // The new file's place comes from a save dialog, not an open dialog.
    EXPECT_EQ(dialogs.requests.at(0).kind, platform::FileDialogRequest::Kind::Save);
    const Bytes stored = readFile(dir.file("mine.sqlite"));
    ASSERT_TRUE(storage::isEncryptedLedgerFile(stored)) << "written at once, sealed with the account key";
    EXPECT_EQ(profileOf(stored, logger), (std::pair<std::string, std::string>{"Ann Local", "ann@local.test"}));
    // The new ledger is owned by the signed-in user, and it is not dirty because the file was
    // written at creation rather than left for autosave.
    EXPECT_EQ(db().getDatabaseOwner(), std::optional<std::string>(kUserId));
    EXPECT_FALSE(db().isDirty());
    ASSERT_TRUE(savedLocation());
    EXPECT_EQ(savedLocation()->value("path", ""), dir.file("mine.sqlite"));
    EXPECT_TRUE(authState().value("isDatabaseOpen", false));
}

TEST_F(NewLedgerTest, CreateLocalWithTheSaveDialogCancelledRejects) {
    startSignedIn();
    dialogs.cancel();

    const Answer answer = call("setup.createLocal", Json{{"name", "Ann"}, {"email", ""}});

    EXPECT_FALSE(answer.ok);
    // A cancelled dialog rejects with a named error object, and no ledger is opened.
    EXPECT_EQ(answer.value, (Json{{"name", "FilePickerCancelledError"}, {"message", "File selection cancelled"}}));
    EXPECT_FALSE(db().isDatabaseOpen());
}

TEST_F(NewLedgerTest, CreateLocalWithoutTheNameArgumentRejects) {
    startSignedIn();
    const Answer answer = call("setup.createLocal", Json{{"email", "x@y.z"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value.value("name", ""), "ArgumentError");
}

TEST_F(NewLedgerTest, QuickCreateCloudNamesTheProfileFromTheUser) {
    struct Case {
        Json user;
        std::string name;
        std::string email;
    };
    // A trimmed user name is used when present. A blank name falls back to the part of the email
    // before "@" ("carl"). With neither, the name is "User" and no email is stored.
    const std::vector<Case> cases{
        {{{"id", kUserId}, {"name", "  Bea  "}, {"email", "bea@example.com"}}, "Bea", "bea@example.com"},
        {{{"id", kUserId}, {"name", " "}, {"email", "carl@example.com"}}, "carl", "carl@example.com"},
        {{{"id", kUserId}}, "User", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case tears the fixture down and clears the cloud copy, so every case starts signed
        // out and uploads a fresh ledger for its own user.
        TearDown();
        server.cloudFile.reset();
        startSignedIn(c.user);

        const Answer answer = call("setup.quickCreateCloud");

        EXPECT_TRUE(answer.ok) << answer;
        ASSERT_TRUE(server.cloudFile);
        EXPECT_EQ(profileOf(Bytes(server.cloudFile->begin(), server.cloudFile->end()), logger),
                  (std::pair<std::string, std::string>{c.name, c.email}));
        // The cloud ledger becomes the active place under the "cloud_r2" provider, and that
        // provider is what gets saved.
        EXPECT_EQ(core->storage().layer().getActiveProvider()->id(), "cloud_r2");
        EXPECT_EQ(savedLocation()->value("providerId", ""), "cloud_r2");
    }
}

TEST_F(NewLedgerTest, QuickCreateCloudFailureIsLoggedAndRejected) {
    // With cloud storage not configured, the quick create is rejected with the storage layer's own
    // text, the failure is logged, and nothing is uploaded.
    server.cloudConfigured = false;
    startSignedIn();

    const Answer answer = call("setup.quickCreateCloud");

    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message(), storage::cloud_texts::kNotConfigured);
    EXPECT_TRUE(logger.contains(texts::kLogQuickCreate));
    EXPECT_EQ(server.uploads, 0);
}

TEST_F(NewLedgerTest, CreateCloudUsesTheTypedNameAndTheUsersEmail) {
    startSignedIn();

    // The typed name " Dana " is trimmed, the email is taken from the signed-in user, and exactly
    // one upload happens.
    EXPECT_TRUE(call("setup.createCloud", Json{{"name", " Dana "}}).ok);

    ASSERT_TRUE(server.cloudFile);
    EXPECT_EQ(server.uploads, 1);
    EXPECT_EQ(profileOf(Bytes(server.cloudFile->begin(), server.cloudFile->end()), logger),
              (std::pair<std::string, std::string>{"Dana", "ann@example.com"}));
}

TEST_F(NewLedgerTest, CloudConnectAsksForTheLegacyPassphraseQuietlyThenSaysWrongPassphrase) {
    // The cloud copy is sealed with a legacy passphrase instead of the account key, so it cannot
    // be opened without asking.
    server.cloudFile = asText(LedgerImage{kUserId, "", "", "Cloud wallet"}.sealed(logger, "legacy phrase"));
    startSignedIn();

    // A null passphrase on a sealed copy gives only the "passphrase" kind with no error message,
    // so the first request for a passphrase shows no failure.
    EXPECT_EQ(call("setup.cloudConnect", Json{{"passphrase", nullptr}}).value, (Json{{"kind", "passphrase"}}));
    EXPECT_EQ(call("setup.cloudConnect", Json{{"passphrase", "not it"}}).value,
              (Json{{"kind", "error"}, {"message", "Wrong passphrase"}}));
    // A wrong passphrase leaves no ledger open. The next call with the right phrase opens it.
    EXPECT_FALSE(db().isDatabaseOpen());

    EXPECT_EQ(call("setup.cloudConnect", Json{{"passphrase", "legacy phrase"}}).value, (Json{{"kind", "opened"}}));
    EXPECT_EQ(openWalletName(), "Cloud wallet");
    EXPECT_EQ(savedLocation()->value("providerId", ""), "cloud_r2");
}

TEST_F(NewLedgerTest, CloudConnectFailures) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no cloud copy", [&] { server.cloudFile.reset(); }, storage::cloud_texts::kNoCloudDatabase},
        {"empty cloud copy", [&] { server.cloudFile = ""; }, texts::kCloudEmpty},
        {"not configured", [&] { server.cloudConfigured = false; }, storage::cloud_texts::kNotConfigured},
        {"another account's ledger",
         [&] {
             server.cloudFile = asText(LedgerImage{"someone-else", "", "", ""}.plain(logger));
         },
         texts::kOwnedByAnotherAccount},
    };
    // Sign-in happens once, and the server is reset before each case. The error outcome replaces
    // only the ledger, not the session.
    startSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server = FakeAccountServer{};
        c.arrange();
        EXPECT_EQ(call("setup.cloudConnect", Json{{"passphrase", nullptr}}).value,
                  (Json{{"kind", "error"}, {"message", c.message}}));
        EXPECT_FALSE(db().isDatabaseOpen());
    }
}

TEST_F(NewLedgerTest, CloudStatusAnswersTheRecordOrRejects) {
    server.cloudFile = "sealed bytes";
    startSignedIn();

    EXPECT_EQ(call("setup.cloudStatus").value, (Json{{"configured", true},
                                                     {"dbInitialized", true},
                                                     {"hasCloudDatabase", true},
                                                     {"size", 12},
                                                     {"lastModified", 1'700'000'000'000},
                                                     {"etag", "\"v1\""}}));

    // Every request now answers 500, and the status call turns that into a rejection with a fixed
    // text.
    http.setRoute([](const platform::HttpRequest&) { return FakeHttpClient::response(500, "{}"); });
    const Answer failed = call("setup.cloudStatus");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message(), "Could not check cloud storage status");
}

TEST_F(NewLedgerTest, ImportFileAsksForSqliteOrDbFilesThenWhereToKeepTheLedger) {
    writeFile(dir.file("old.db"), LedgerImage{kUserId, "", "", "Imported wallet"}.plain(logger));
    startSignedIn();
    dialogs.choose(dir.file("old.db"));
    dialogs.choose(dir.file("kept.sqlite"));

    EXPECT_EQ(call("setup.importFile").value, (Json{{"kind", "opened"}}));

    // Two dialogs are asked: first the file to import, limited to .sqlite and .db, then where to
    // keep the ledger. The second file is written at once.
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].patterns, (std::vector<std::string>{"*.sqlite", "*.db"}));
    EXPECT_EQ(dialogs.requests[0].kind, platform::FileDialogRequest::Kind::Open);
    EXPECT_EQ(openWalletName(), "Imported wallet");
    EXPECT_EQ(savedLocation()->value("path", ""), dir.file("kept.sqlite"));
    EXPECT_FALSE(readFile(dir.file("kept.sqlite")).empty()) << "written at once";
}

// The imported ledger is written to its new place at once: that place is
// chosen with a save dialog, the one that asks before replacing a file, never
// with an open dialog, which would let the first save overwrite whatever file
// was picked without a word.
TEST_F(NewLedgerTest, ImportFileChoosesWhereToKeepTheLedgerWithASaveDialog) {
    writeFile(dir.file("old.db"), LedgerImage{kUserId, "", "", "Imported wallet"}.plain(logger));
    startSignedIn();
    dialogs.choose(dir.file("old.db"));
    dialogs.choose(dir.file("kept.sqlite"));

    call("setup.importFile");

    ASSERT_EQ(dialogs.requests.size(), 2u);
    const auto& destination = dialogs.requests[1];
    EXPECT_EQ(destination.kind, platform::FileDialogRequest::Kind::Save);
    // The destination dialog suggests "quavel.sqlite" in the Documents folder and offers only the
    // .sqlite pattern.
    EXPECT_EQ(destination.suggestedName, "quavel.sqlite");
    EXPECT_EQ(destination.patterns, std::vector<std::string>{"*.sqlite"});
    EXPECT_EQ(destination.startFolder, dir.file("Documents"));
}

TEST_F(NewLedgerTest, ImportFileOutcomes) {
    struct Case {
        const char* name;
        std::function<void()> script;
        Json expected;
    };
    // Each script queues its own dialog answers just before the call. In every case the import
    // ends without an open ledger.
    const std::vector<Case> cases{
        {"chooser cancelled", [&] { dialogs.cancel(); }, Json{{"kind", "cancelled"}}},
        {"second chooser cancelled",
         [&] {
             writeFile(dir.file("old.db"), LedgerImage{kUserId, "", "", ""}.plain(logger));
             dialogs.choose(dir.file("old.db"));
             dialogs.cancel();
         },
         Json{{"kind", "cancelled"}}},
        {"chosen file gone", [&] { dialogs.choose(dir.file("gone.db")); },
         Json{{"kind", "error"}, {"message", texts::kFileGone}}},
        {"another account's file",
         [&] {
             writeFile(dir.file("foreign.db"), LedgerImage{"someone-else", "", "", ""}.plain(logger));
             dialogs.choose(dir.file("foreign.db"));
             dialogs.choose(dir.file("kept.sqlite"));
         },
         Json{{"kind", "error"}, {"message", texts::kOwnedByAnotherAccount}}},
    };
    startSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        EXPECT_EQ(call("setup.importFile").value, c.expected);
        EXPECT_FALSE(db().isDatabaseOpen());
    }
}

} // namespace
} // namespace quavel::account::setup::testing
