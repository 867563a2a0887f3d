// Signing out of a ledger through the whole core, as the page does: the last
// edits reach their place before the session goes, a save that fails keeps
// the user signed in, nobody else gets in meanwhile, and a session the server
// refused keeps what it could not save for its own user.
#include "setup_fixture.hpp"

#include "account/auth_session.hpp"
#include "storage/cloud_provider.hpp"

namespace quavel::account::setup::testing {
namespace {

struct SignOutTest : SetupFixture {
    // What the session looked like when the cloud copy was uploaded.
    struct Upload {
        std::string authorization;
        std::optional<std::string> storedToken;
        bool signedIn = false;
    };
    std::vector<Upload> uploads;
    bool refuseSession = false; // the shared request function's next answers are 401

    void SetUp() override {
        SetupFixture::SetUp();
        http.setRoute([this](const platform::HttpRequest& request) -> std::optional<platform::HttpResult> {
            const std::string path = pathOf(request.url);
            if (path == "/api/storage/cloud/file" && request.method == "PUT" && !server.held.count(path) &&
                !server.unreachable.count(path)) {
                Upload seen;
                for (const auto& [name, value] : request.headers)
                    if (name == "Authorization") seen.authorization = value;
                seen.storedToken = secrets.peek("quavel_token");
                seen.signedIn = core && core->account().session.state().isAuthenticated();
                uploads.push_back(seen);
            }
            if (path == "/api/coach" && refuseSession) return FakeAccountServer::json(401, Json{{"error", "expired"}});
            return server.answer(request);
        });
    }

    // Ann with a new cloud ledger, saved and clean.
    void cloudLedger() {
        startSignedIn();
        ASSERT_TRUE(call("setup.createCloud", Json{{"name", "Ann"}}).ok);
        ASSERT_FALSE(db().isDirty());
        uploads.clear();
    }
    // Ann with a new local ledger in `path`, saved and clean.
    void localLedger(const std::string& path) {
        startSignedIn();
        dialogs.choose(path);
        ASSERT_TRUE(call("setup.createLocal", Json{{"name", "Ann"}}).ok);
        ASSERT_FALSE(db().isDirty());
    }
    void addWallet(const std::string& name) {
        db().runStatement("INSERT INTO wallets (wallet_pk, name) VALUES (?, ?)", {"w-" + name, name});
    }
    // The wallets of a stored copy, opened with the account key.
    std::vector<std::string> walletsIn(const std::string& sealed) {
        ledger::LedgerDatabase copy(logger);
        copy.openDatabase(storage::openLedgerFile(Bytes(sealed.begin(), sealed.end()), kAccountKey));
        std::vector<std::string> names;
        for (const auto& row : copy.queryAll("SELECT name FROM wallets ORDER BY name"))
            names.push_back(row["name"].toText());
        return names;
    }
    std::vector<std::string> cloudWallets() {
        return server.cloudFile ? walletsIn(*server.cloudFile) : std::vector<std::string>{};
    }
};

TEST_F(SignOutTest, TheLastEditReachesTheCloudWithTheSessionStillInPlace) {
    cloudLedger();
    // An edit and "Log out" in the same moment: the autosave has not started.
    addWallet("Coffee jar");
    const Answer answer = call("auth.logout");
    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, (Json{{"signedOut", true}}));

    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].authorization, "Bearer token-7");
    EXPECT_EQ(uploads[0].storedToken, "token-7");
    EXPECT_TRUE(uploads[0].signedIn) << "the user stays until the upload ended";
    EXPECT_EQ(cloudWallets(), std::vector<std::string>{"Coffee jar"});
    EXPECT_FALSE(logger.contains("[storage] save failed"));

    // Then the session, the key and the ledger are gone.
    const Json state = authState();
    EXPECT_FALSE(state["isAuthenticated"].get<bool>());
    EXPECT_FALSE(state["isDatabaseOpen"].get<bool>());
    EXPECT_FALSE(state["signingOut"].get<bool>());
    EXPECT_FALSE(secrets.peek("quavel_token"));
    EXPECT_FALSE(secrets.peek("quavel_db_key"));
}

TEST_F(SignOutTest, EditsThatCouldNotBeUploadedStopTheSignOutUntilSavedOrGivenUp) {
    struct Case {
        const char* name;
        bool signOutAnyway; // else: the server comes back and the user tries again
        std::vector<std::string> cloudAfter;
    };
    const Case cases[] = {
        {"back online, signed out after the upload", false, {"Lunch money"}},
        {"signed out anyway", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        server = FakeAccountServer{};
        cloudLedger();
        // Offline: the autosave fails and the ledger stays dirty.
        server.unreachable.insert("/api/storage/cloud/file");
        addWallet("Lunch money");
        loop.advance(storage::kAutosaveDelay);
        ASSERT_TRUE(db().isDirty());

        Answer answer = call("auth.logout");
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value, (Json{{"signedOut", false}, {"error", storage::cloud_texts::kNetworkError}}));
        Json state = authState();
        EXPECT_TRUE(state["isAuthenticated"].get<bool>());
        EXPECT_TRUE(state["isDatabaseOpen"].get<bool>());
        EXPECT_FALSE(state["signingOut"].get<bool>());
        EXPECT_EQ(secrets.peek("quavel_token"), "token-7");
        EXPECT_TRUE(db().isDirty());

        if (c.signOutAnyway) {
            answer = call("auth.logout", Json{{"discardUnsavedChanges", true}});
        } else {
            server.unreachable.clear();
            answer = call("auth.logout");
        }
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value, (Json{{"signedOut", true}}));
        state = authState();
        EXPECT_FALSE(state["isAuthenticated"].get<bool>());
        EXPECT_FALSE(state["isDatabaseOpen"].get<bool>());
        EXPECT_EQ(cloudWallets(), c.cloudAfter);
    }
}

TEST_F(SignOutTest, NobodySignsInOrOpensALedgerWhileTheLastSaveRuns) {
    cloudLedger();
    addWallet("Rent");
    server.held.insert("/api/storage/cloud/file"); // the upload waits
    auto signedOut = std::make_shared<std::optional<Answer>>();
    dispatch("auth.logout", Json::object(), signedOut);
    loop.runUntilIdle();
    ASSERT_FALSE(*signedOut);
    EXPECT_TRUE(authState()["signingOut"].get<bool>());

    const Answer login = call("auth.login", Json{{"email", "bo"}, {"password", "pw"}});
    EXPECT_EQ(login.value, (Json{{"error", kStillSigningOutText}}));
    EXPECT_EQ(requestsTo("/api/auth/login"), 0u);
    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));
    EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));
    EXPECT_EQ(openWalletName(), "Rent") << "the ledger being saved is still Ann's";

    server.held.clear();
    http.respond(200, Json{{"etag", "v3"}}.dump());
    loop.runUntilIdle();
    ASSERT_TRUE(*signedOut);
    EXPECT_EQ((*signedOut)->value, (Json{{"signedOut", true}}));
    EXPECT_FALSE(authState()["isDatabaseOpen"].get<bool>());
    EXPECT_FALSE(call("auth.login", Json{{"email", "ann"}, {"password", "pw"}}).value.contains("error"));
}

TEST_F(SignOutTest, ASessionTheServerRefusedSavesWhereItCanAndKeepsTheRestForItsUser) {
    const std::string file = (dir.path() / "Documents" / "ann.sqlite").string();
    struct Case {
        const char* name;
        bool cloud;
    };
    for (const Case c : {Case{"local file: saved at once", false}, Case{"cloud: kept until Ann is back", true}}) {
        SCOPED_TRACE(c.name);
        core.reset();
        server = FakeAccountServer{};
        refuseSession = false;
        if (c.cloud)
            cloudLedger();
        else
            localLedger(file);
        addWallet("Savings");
        refuseSession = true;
        core->account().api.get("/api/coach", [](platform::HttpResult) {});
        loop.runUntilIdle();

        Json state = authState();
        EXPECT_FALSE(state["isAuthenticated"].get<bool>());
        EXPECT_EQ(state["signInAgain"]["name"], "Ann");
        if (!c.cloud) {
            EXPECT_FALSE(state["isDatabaseOpen"].get<bool>()) << "saved, then closed";
            EXPECT_EQ(walletsIn(asText(storage::testing::readFile(file))), std::vector<std::string>{"Savings"});
            continue;
        }
        // Without a token the upload cannot happen; the ledger waits, open.
        EXPECT_TRUE(state["isDatabaseOpen"].get<bool>());
        EXPECT_TRUE(cloudWallets().empty());
        EXPECT_EQ(call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));

        refuseSession = false;
        const Answer login = call("auth.login", Json{{"email", "ann"}, {"password", "pw"}});
        EXPECT_FALSE(login.value.contains("error")) << login;
        EXPECT_EQ(openWalletName(), "Savings");
        EXPECT_EQ(cloudWallets(), std::vector<std::string>{"Savings"});
        ASSERT_FALSE(uploads.empty());
        EXPECT_EQ(uploads.back().authorization, "Bearer token-8");
        EXPECT_FALSE(db().isDirty());
    }
}

} // namespace
} // namespace quavel::account::setup::testing
