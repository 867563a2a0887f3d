// The silent restores: the saved place first, the cloud copy as the
// fall-back, what ends a restore with none, one restore at a time, and the
// start-up restore of a signed-in period that ended meanwhile.
#include "account/setup/setup_texts.hpp"
#include "setup_fixture.hpp"

namespace quavel::account::setup::testing {
namespace {

using storage::testing::writeFile;

struct RestoreTest : SetupFixture {
    std::string savedPath() const { return dir.file("ledger.sqlite"); }
    // The image is stored unsealed; tests that need a sealed cloud copy set server.cloudFile
    // themselves.
    void putCloud(const LedgerImage& image) { server.cloudFile = asText(image.plain(logger)); }
};

// Both the saved file and the cloud hold a ledger; the restore opens the saved one and sends no
// request under /api/storage/cloud, not even the status.
TEST_F(RestoreTest, SavedPlaceComesBeforeTheCloudCopy) {
    // Sealed with kAccountKey, the key startSignedIn stores, so the core can open it.
    writeFile(savedPath(), LedgerImage{kUserId, "Saved Ann", "", "Saved wallet"}.sealed(logger, kAccountKey));
    rememberLocalFile(savedPath());
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    startSignedIn();

    const Answer answer = call("setup.bootRestore");

    EXPECT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, (Json{{"restored", true}}));
    ASSERT_TRUE(db().isDatabaseOpen());
    EXPECT_EQ(openWalletName(), "Saved wallet");
    EXPECT_EQ(requestsTo("/api/storage/cloud"), 0u);
    EXPECT_EQ(core->storage().layer().getActiveProvider()->id(), "local");
    EXPECT_TRUE(authState().value("isDatabaseOpen", false));
}

// The path is remembered but no file exists; the cloud copy opens, the saved location is rewritten
// to cloud_r2, and the fall-back log line stays absent.
TEST_F(RestoreTest, SavedPlaceThatHoldsNothingFallsBackToTheCloudQuietly) {
    rememberLocalFile(savedPath()); // never written
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    startSignedIn();

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", true}}));

    EXPECT_EQ(openWalletName(), "Cloud wallet");
    EXPECT_EQ(core->storage().layer().getActiveProvider()->id(), "cloud_r2");
    ASSERT_TRUE(savedLocation());
    EXPECT_EQ(savedLocation()->value("providerId", ""), "cloud_r2");
    EXPECT_FALSE(logger.contains(texts::kLogSavedFallback));
}

// Bytes that are not a ledger: unlike a missing file, this failure is logged before the cloud copy
// is tried.
TEST_F(RestoreTest, SavedFileThatDoesNotOpenIsLoggedAndTheCloudCopyTried) {
    writeFile(savedPath(), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'l', 'e', 'd', 'g', 'e', 'r'});
    rememberLocalFile(savedPath());
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    startSignedIn();

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", true}}));

    EXPECT_TRUE(logger.contains(texts::kLogSavedFallback));
    EXPECT_EQ(openWalletName(), "Cloud wallet");
}

// The saved place is the cloud, whose status cannot be reached, while another provider holding a
// ledger is already active; the restore ends with none rather than opening that provider's ledger.
TEST_F(RestoreTest, PlaceLeftInstalledDoesNotStandInForASavedPlaceThatCannotBeReached) {
    auto earlier = std::make_shared<storage::testing::ManualProvider>();
    earlier->stored = LedgerImage{kUserId, "", "", "Earlier wallet"}.plain(logger);
    rememberCloud();
    server.unreachable.insert("/api/storage/cloud/status");
    startSignedIn();
    // Installed after start, so it is the provider left in place when the restore runs.
    core->storage().layer().setActiveProvider(earlier);

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));

    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_TRUE(logger.contains("[storage] reconnect to cloud failed"));
}

// Unlike an unreadable file, a file sealed with another key ends the restore without asking the
// cloud.
TEST_F(RestoreTest, WrongKeyOnTheSavedFileEndsWithoutTryingTheCloud) {
    writeFile(savedPath(), LedgerImage{kUserId, "", "", "Saved wallet"}.sealed(logger, "another-key"));
    rememberLocalFile(savedPath());
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    startSignedIn();

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));

    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_EQ(requestsTo("/api/storage/cloud"), 0u);
}

TEST_F(RestoreTest, LedgerOfAnotherAccountIsClosedAndGivesNone) {
    struct Case {
        const char* name;
        bool saved; // in the saved place, else only in the cloud
    };
    for (const Case& c : {Case{"saved place", true}, Case{"cloud copy", false}}) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's core; settings, server state and the request log stay, so each
        // case clears what the other left.
        TearDown();
        const LedgerImage foreign{"someone-else", "", "", "Foreign wallet"};
        if (c.saved) {
            writeFile(savedPath(), foreign.plain(logger));
            rememberLocalFile(savedPath());
            // Leaves no cloud copy from an earlier case.
            server.cloudFile.reset();
        } else {
            // Removes the saved place left by the first case, so only the cloud copy is found.
            settings.remove(std::string("quavel_storage:") + kUserId);
            putCloud(foreign);
        }
        http.setRoute([this](const platform::HttpRequest& r) { return server.answer(r); });
        // Counted before start, so the comparison covers only this case's requests.
        const std::size_t before = requestsTo("/api/storage/cloud");
        startSignedIn();

        EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));

        EXPECT_FALSE(db().isDatabaseOpen());
        if (c.saved) {
            EXPECT_EQ(requestsTo("/api/storage/cloud"), before) << "no cloud fall-back after a mismatch";
        }
        // The default is true, so a missing field also fails.
        EXPECT_FALSE(authState().value("isDatabaseOpen", true));
    }
}

// With neither, each command asks the status once, giving two status requests, and neither
// downloads.
TEST_F(RestoreTest, NoSavedPlaceAndNoCloudCopyGivesNone) {
    startSignedIn();

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));
    EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));

    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_EQ(requestsTo("/api/storage/cloud/status"), 2u);
    EXPECT_EQ(requestsTo("/api/storage/cloud/file"), 0u);
}

// A sealed cloud copy opens with the account key, and the storage layer then holds a ledger key
// for later saves.
TEST_F(RestoreTest, SealedCloudCopyOpensWithTheAccountKeyAndSetsItInForce) {
    server.cloudFile =
        asText(LedgerImage{kUserId, "Cloud Ann", "ann@cloud.test", "Cloud wallet"}.sealed(logger, kAccountKey));
    startSignedIn();

    EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", true}}));

    EXPECT_EQ(openWalletName(), "Cloud wallet");
    EXPECT_TRUE(core->storage().layer().hasLedgerKey());
}

TEST_F(RestoreTest, StatusFailureIsLoggedAndGivesNone) {
    server.unreachable.insert("/api/storage/cloud/status");
    startSignedIn();

    EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));
    EXPECT_TRUE(logger.contains(texts::kLogSilentRestore));
}

// The held status keeps the first restore waiting; the second command adds no request, so one
// pending request shows it joined the running one.
TEST_F(RestoreTest, OverlappingRestoresShareOneRun) {
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    server.held.insert("/api/storage/cloud/status");
    startSignedIn();

    auto boot = std::make_shared<std::optional<Answer>>();
    auto cloud = std::make_shared<std::optional<Answer>>();
    dispatch("setup.bootRestore", Json::object(), boot);
    loop.runUntilIdle();
    dispatch("setup.autoRestoreCloud", Json::object(), cloud);
    loop.runUntilIdle();
    ASSERT_EQ(http.pending(), 1u);
    EXPECT_FALSE(boot->has_value());
    EXPECT_FALSE(cloud->has_value());

    server.held.clear();
    // With held cleared, the server now gives the real status for the waiting request, and its
    // body becomes the fake's reply.
    const auto status = server.answer(http.request(http.count() - 1));
    http.respond(200, status->response->body);
    loop.runUntilIdle();

    ASSERT_TRUE(boot->has_value() && cloud->has_value());
    EXPECT_EQ((*boot)->value, (Json{{"restored", true}}));
    EXPECT_EQ((*cloud)->value, (Json{{"restored", true}}));
    // One restore's requests: its status, the provider's connect, one download.
    EXPECT_EQ(requestsTo("/api/storage/cloud/status"), 2u);
    EXPECT_EQ(requestsTo("/api/storage/cloud/file"), 1u);
}

// An open ledger stops both commands before any cloud request, and its wallet stays.
TEST_F(RestoreTest, RestoreWhileALedgerIsOpenDoesNothing) {
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    startSignedIn();
    db().createDatabase();
    db().runStatement("INSERT INTO wallets (wallet_pk, name) VALUES ('w-9', 'Open wallet')");

    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));
    EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));

    EXPECT_EQ(openWalletName(), "Open wallet");
    EXPECT_EQ(requestsTo("/api/storage/cloud"), 0u);
}

// The download is held while the user signs out; when it arrives the restore answers none, opens
// nothing and records no saved location.
TEST_F(RestoreTest, BootRestoreOfASignedInPeriodThatEndedIsDropped) {
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    server.held.insert("/api/storage/cloud/file");
    startSignedIn();
    auto boot = std::make_shared<std::optional<Answer>>();
    dispatch("setup.bootRestore", Json::object(), boot);
    loop.runUntilIdle();
    ASSERT_EQ(http.pending(), 1u) << "the cloud download waits";

    core->account().session.logout();
    loop.runUntilIdle();
    server.held.clear();
    http.respond(200, *server.cloudFile);
    loop.runUntilIdle();

    ASSERT_TRUE(boot->has_value());
    EXPECT_EQ((*boot)->value, (Json{{"restored", false}}));
    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_FALSE(savedLocation());
    // The setting name without a user id is checked as well.
    EXPECT_FALSE(settings.get("quavel_storage")) << "nothing recorded without a user either";
}

// The first restore is still downloading when the user signs out and back in; the second command
// waits for it, then runs its own requests, which go through once held is cleared.
TEST_F(RestoreTest, RestoreOfTheNextSignedInPeriodWaitsForTheRunningOne) {
    putCloud(LedgerImage{kUserId, "", "", "Cloud wallet"});
    server.held.insert("/api/storage/cloud/file");
    startSignedIn();
    auto first = std::make_shared<std::optional<Answer>>();
    dispatch("setup.bootRestore", Json::object(), first);
    loop.runUntilIdle();

    // Signed out and in again while the first restore still downloads.
    core->account().session.logout();
    loop.runUntilIdle();
    core->account().session.login("ann@example.com", "secret", [](AuthResult) {});
    loop.runUntilIdle();
    ASSERT_TRUE(core->account().session.state().user);
    auto second = std::make_shared<std::optional<Answer>>();
    dispatch("setup.autoRestoreCloud", Json::object(), second);
    loop.runUntilIdle();
    EXPECT_FALSE(second->has_value());

    server.held.clear();
    http.respond(200, *server.cloudFile);
    loop.runUntilIdle();

    ASSERT_TRUE(first->has_value() && second->has_value());
    // The first restore belongs to the ended period, so it gives none, while the second opens the
    // cloud copy.
    EXPECT_EQ((*first)->value, (Json{{"restored", false}}));
    EXPECT_EQ((*second)->value, (Json{{"restored", true}}));
    EXPECT_EQ(openWalletName(), "Cloud wallet");
}

} // namespace
} // namespace quavel::account::setup::testing
