/*
 * Unit tests of AuthSession and the account area around it, built by SessionFixture with fake HTTP
 * and WebSocket clients, recording ledger hooks, in-memory stores and a virtual event loop. The
 * groups cover restoring a session at start from the stored user and secrets, the sign-in and
 * registration calls and how their answers become texts, offline profiles, and a sign-out that
 * saves the ledger before removing any session data. They also cover what an expired session keeps
 * and for whom, and the ban watch made of the realtime channel and timed session checks. Tests
 * mostly start a call, run the loop, answer by hand or through a route, then check stores, ledger
 * hooks and state().
 */
#include "session_fixture.hpp"

namespace quavel::account {
namespace {

using testing::FakeHttpClient;
using testing::SessionFixture;

using AuthSessionTest = SessionFixture;

// A complete sign-in answer: the tests expect the token under kTokenKey and dbKey under kDbKeyKey
// in the secret store, the key in force on the ledger, and the user in settings.
const char* kLoginAnswer =
    R"({"user":{"id":"u-1","name":"Bo","email":"bo@example.com"},"token":"tok-new","dbKey":"key-new"})";

// ---- start ------------------------------------------------------------------

TEST_F(AuthSessionTest, StartWithoutStoredUserIsSignedOutAndLoaded) {
    // The fresh session reports loading before start(); with no stored user it finishes signed out
    // without sending any request.
    EXPECT_TRUE(state().isLoading);
    session().start();
    loop.runUntilIdle();
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_EQ(http.count(), 0u);
}

TEST_F(AuthSessionTest, StoredUserThatIsNotJsonIsDeleted) {
    // A stored user that is not a JSON object (broken text, a number, a string, an array) is
    // deleted at start and the session ends loaded and signed out. make() rebuilds the account
    // area each round so start() runs afresh.
    for (const std::string stored : {"{not json", "42", "\"text\"", "[1,2]"}) {
        SCOPED_TRACE(stored);
        settings.set(kUserKey, stored);
        make();
        session().start();
        loop.runUntilIdle();
        EXPECT_FALSE(settings.get(kUserKey));
        EXPECT_FALSE(state().isAuthenticated());
        EXPECT_FALSE(state().isLoading);
    }
}

// Loading stays true until the loop has run the secret reads. The stored user object is kept
// whole, unknown fields included, the stored key is put in force, and no key request is sent.
TEST_F(AuthSessionTest, StartRestoresUserWithoutAskingServerAndLoadsAfterSecretRead) {
    settings.set(kUserKey, R"({"id":"u-7","name":"Ann","email":"ann@example.com","extra":5})");
    secrets.store(kTokenKey, "tok-A", {});
    secrets.store(kDbKeyKey, "key-A", {});
    loop.runUntilIdle();
    session().start();
    EXPECT_TRUE(state().isLoading); // the secret read is still on its way
    loop.runUntilIdle();
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(state().isAuthenticated());
    EXPECT_EQ((*state().user)["extra"], 5);
    EXPECT_EQ(ledger.keyInForce, "key-A");
    EXPECT_TRUE(http.requestsTo("/api/storage/key").empty());
    EXPECT_FALSE(state().isBiometricLocked); // no biometric service on this desktop
}

TEST_F(AuthSessionTest, ARestoredUserWithoutASessionTokenIsAskedToSignInAgain) {
    struct Case {
        std::string user;
        bool withAccountKey;
        Json signInAgain; // null: restored as signed in
    };
    // A server account without a token is not restored: signInAgain offers the username, or else
    // the email, with the name, or else an empty one. The offline profile's id is restored as
    // signed in and signInAgain stays null.
    const std::vector<Case> cases = {
        // No keyring kept the session: the setup screen could only show a
        // passphrase form that no key opens.
        {R"({"id":"u-7","name":"Ann","username":"ann","email":"ann@example.com"})",
         false,
         {{"username", "ann"}, {"name", "Ann"}}},
        {R"({"id":"u-7","name":"Ann","username":"ann"})", true, {{"username", "ann"}, {"name", "Ann"}}},
        {R"({"id":9,"email":"cy@example.com"})", false, {{"username", "cy@example.com"}, {"name", ""}}},
        // An offline profile never had a token.
        {R"({"id":"local-mary","name":"Mary","email":""})", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // Each row starts from its own secrets and an empty key history, so the checks below see
        // only this start's key changes.
        secrets.remove(kTokenKey, {});
        secrets.remove(kDbKeyKey, {});
        if (c.withAccountKey) secrets.store(kDbKeyKey, "key-A", {});
        settings.set(kUserKey, c.user);
        loop.runUntilIdle();
        ledger.keyHistory.clear();
        make();
        session().start();
        loop.runUntilIdle();
        EXPECT_FALSE(state().isLoading);
        EXPECT_EQ(state().toJson()["signInAgain"], c.signInAgain);
        EXPECT_EQ(state().isAuthenticated(), c.signInAgain.is_null());
        // When sign-in is asked for again, no key is put in force, the stored user is removed, and
        // no request is sent.
        if (!c.signInAgain.is_null()) {
            EXPECT_TRUE(ledger.keyHistory.empty()) << "no key in force for nobody";
            EXPECT_FALSE(settings.get(kUserKey)) << "nothing acts for a user who is not signed in";
            EXPECT_EQ(http.count(), 0u);
        }
    }
}

TEST_F(AuthSessionTest, SigningInClearsTheRequestToSignInAgain) {
    // A stored user without a token sets signInAgain at start; a successful login must clear it.
    settings.set(kUserKey, R"({"id":"u-1","name":"Bo","username":"bo"})");
    session().start();
    loop.runUntilIdle();
    ASSERT_TRUE(state().signInAgain);
    auto result = run([&](auto done) {
        session().login("bo", "pw", done);
        loop.runUntilIdle();
        http.respond(200, kLoginAnswer);
    });
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(state().isAuthenticated());
    EXPECT_FALSE(state().signInAgain);
}

// With only the token stored, start asks the server for the account key with the bearer token,
// stores the answer in the secret store and puts it in force.
TEST_F(AuthSessionTest, StartFetchesTheAccountKeyWhenOnlyTheTokenIsStored) {
    settings.set(kUserKey, R"({"id":"u-7"})");
    secrets.store(kTokenKey, "tok-A", {});
    loop.runUntilIdle();
    setRouteFor("/api/storage/key", 200, R"({"dbKey":"key-from-server"})");
    session().start();
    loop.runUntilIdle();
    auto requests = http.requestsTo("/api/storage/key");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.back().second, "Bearer tok-A");
    EXPECT_EQ(secrets.peek(kDbKeyKey), "key-from-server");
    EXPECT_EQ(ledger.keyInForce, "key-from-server");
}

TEST_F(AuthSessionTest, FailedKeyRequestAtStartLeavesNoKey) {
    settings.set(kUserKey, R"({"id":"u-7"})");
    secrets.store(kTokenKey, "tok-A", {});
    loop.runUntilIdle();
    // Each answer without a usable key — a 500, a 200 without dbKey, a 200 that is not JSON —
    // leaves no key stored or in force, while the user stays signed in.
    for (auto [status, body] : std::vector<std::pair<int, std::string>>{{500, "{}"}, {200, "{}"}, {200, "oops"}}) {
        setRouteFor("/api/storage/key", status, body);
        make();
        session().start();
        loop.runUntilIdle();
        EXPECT_FALSE(secrets.peek(kDbKeyKey));
        EXPECT_FALSE(ledger.keyInForce);
        EXPECT_TRUE(state().isAuthenticated());
    }
}

// ---- sign-in calls -----------------------------------------------------------

TEST_F(AuthSessionTest, LoginStoresTheSessionInTheRightStores) {
    // The login request sends the login name under "email" with only a Content-Type header. The
    // token and key go to the secret store, and the user goes to settings without the token. No
    // log entry may contain the token or the password.
    session().start();
    loop.runUntilIdle();
    auto result = run([&](auto done) {
        session().login("bo", "pw", done);
        loop.runUntilIdle();
        http.respond(200, kLoginAnswer);
    });
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.toJson(), Json::object());
    const auto& request = http.request(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://api.test/api/auth/login");
    EXPECT_EQ(Json::parse(*request.body), (Json{{"email", "bo"}, {"password", "pw"}}));
    EXPECT_EQ(request.headers, (platform::HttpHeaders{{"Content-Type", "application/json"}}));
    EXPECT_EQ(secrets.peek(kTokenKey), "tok-new");
    EXPECT_EQ(secrets.peek(kDbKeyKey), "key-new");
    EXPECT_EQ(ledger.keyInForce, "key-new");
    ASSERT_TRUE(settings.get(kUserKey));
    EXPECT_EQ(Json::parse(*settings.get(kUserKey))["id"], "u-1");
    EXPECT_EQ(settings.get(kUserKey)->find("tok-new"), std::string::npos);
    EXPECT_TRUE(state().isAuthenticated());
    EXPECT_FALSE(state().mustChangePassword);
    for (const auto& entry : logger.entries()) {
        EXPECT_EQ(entry.detail.find("tok-new"), std::string::npos);
        EXPECT_EQ(entry.detail.find("pw"), std::string::npos);
    }
}

// An answer with mustChangePassword true passes the flag to the caller and into the state until
// clearMustChangePassword() resets it.
TEST_F(AuthSessionTest, LoginWithTemporaryPasswordDemandsANewOne) {
    auto result = run([&](auto done) {
        session().login("bo", "temp", done);
        loop.runUntilIdle();
        http.respond(200, R"({"user":{"id":"u-1"},"token":"t","mustChangePassword":true})");
    });
    EXPECT_EQ(result.toJson(), (Json{{"mustChangePassword", true}}));
    EXPECT_TRUE(state().mustChangePassword);
    session().clearMustChangePassword();
    EXPECT_FALSE(state().mustChangePassword);
}

// Each of the six operations meets each of the eight answers. A network failure gives the network
// text, and a body that is not JSON gives "Server error (status)" even on 200. A string "error" is
// passed on as it is. A non-string error, an empty 401 body or a 500 with "{}" falls back to the
// operation's own text, for example "Invalid email or password" for login.
TEST_F(AuthSessionTest, AnswersBecomeTheOperationsTexts) {
    struct Case {
        std::string name;
        std::function<void(AuthSession&, AuthSession::ResultDone)> call;
        std::string path;
        std::string fallback;
    };
    const std::vector<Case> operations = {
        {"login", [](AuthSession& s, auto d) { s.login("a", "b", d); }, "/api/auth/login", "Invalid email or password"},
        {"initiateRegister", [](AuthSession& s, auto d) { s.initiateRegister("N", "e@x", "nn", "pw", "2026-08-29", d); },
         "/api/auth/register/initiate", "Could not send verification code"},
        {"confirmRegister", [](AuthSession& s, auto d) { s.confirmRegister("e@x", "123456", d); },
         "/api/auth/register/confirm", "Registration confirmation failed"},
        {"resend", [](AuthSession& s, auto d) { s.resendVerificationCode("e@x", d); }, "/api/auth/register/resend",
         "Failed to resend verification code"},
        {"deviceSend", [](AuthSession& s, auto d) { s.sendDeviceAuthCode("e@x", d); }, "/api/auth/device-auth/send",
         "Failed to send device authorization code"},
        {"deviceVerify", [](AuthSession& s, auto d) { s.verifyDeviceAuthCode("e@x", "1", d); },
         "/api/auth/device-auth/verify", "Invalid confirmation code"},
    };
    struct Answer {
        std::optional<int> status; // none: the request could not be sent
        std::string body;
        std::optional<std::string> error; // none: the operation's fallback
    };
    const std::vector<Answer> answers = {
        {std::nullopt, "", "Network error. Please try again."},
        {502, "<html>Bad gateway</html>", "Server error (502). Please try again."},
        {200, "not json", "Server error (200). Please try again."},
        {400, R"({"error":"Email already registered"})", "Email already registered"},
        {400, R"({"error":42})", std::nullopt},
        {503, R"({"error":"Quavel is down for maintenance. Please try again later.","maintenance":true})",
         "Quavel is down for maintenance. Please try again later."},
        {401, "", std::nullopt},
        {500, "{}", std::nullopt},
    };
    for (const auto& op : operations) {
        for (const auto& a : answers) {
            SCOPED_TRACE(op.name + " " + (a.status ? std::to_string(*a.status) : "network") + " " + a.body);
            // The count before each call proves every operation sends exactly one request.
            const std::size_t before = http.count();
            auto result = run([&](auto done) {
                op.call(session(), done);
                loop.runUntilIdle();
                if (a.status) http.respond(*a.status, a.body);
                else http.failNext("Connection refused");
            });
            ASSERT_EQ(http.count(), before + 1);
            EXPECT_EQ(testing::pathOf(http.last().url), op.path);
            // None of these requests carries a bearer token, signed in or not.
            for (const auto& [name, value] : http.last().headers) EXPECT_NE(name, "Authorization");
            EXPECT_EQ(result.error, a.error.value_or(op.fallback));
        }
    }
    // No answer in the table may sign anybody in, and unparsable bodies are logged with their
    // status.
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_TRUE(logger.contains("[Auth] Failed to parse JSON response (502):"));
}

// An empty 200 body is read as an empty object: enough for a resend, but not for a login, which
// needs a user.
TEST_F(AuthSessionTest, EmptySuccessBodyCountsAsEmptyObject) {
    auto result = run([&](auto done) {
        session().resendVerificationCode("e@x", done);
        loop.runUntilIdle();
        http.respond(200, "");
    });
    EXPECT_FALSE(result.error);
    // A sign-in answer without a user cannot sign anybody in.
    result = run([&](auto done) {
        session().login("a", "b", done);
        loop.runUntilIdle();
        http.respond(200, "");
    });
    EXPECT_EQ(result.error, "Invalid email or password");
    EXPECT_FALSE(state().isAuthenticated());
}

// confirmRegister() sends the email and code, signs in from a complete answer like login() does,
// and hands the caller the answer with its user.
TEST_F(AuthSessionTest, ConfirmRegisterSignsInAndReturnsTheUser) {
    auto result = run([&](auto done) {
        session().confirmRegister("bo@example.com", "123456", done);
        loop.runUntilIdle();
        http.respond(200, kLoginAnswer);
    });
    EXPECT_EQ(result.toJson()["user"]["id"], "u-1");
    EXPECT_EQ(Json::parse(*http.last().body), (Json{{"email", "bo@example.com"}, {"code", "123456"}}));
    EXPECT_EQ(secrets.peek(kTokenKey), "tok-new");
    EXPECT_TRUE(state().isAuthenticated());
}

TEST_F(AuthSessionTest, CheckUsernameTreatsEveryFailureAsAvailable) {
    struct Case {
        std::optional<int> status;
        std::string body;
        Json expected;
    };
    // Only an explicit "available": false counts as taken, with "reason" copied when present; 0,
    // bodies that are not JSON, error statuses and network failures all count as available.
    const std::vector<Case> cases = {
        {200, R"({"available":false,"reason":"Reserved name"})", {{"available", false}, {"reason", "Reserved name"}}},
        {200, R"({"available":false})", {{"available", false}}},
        {200, R"({"available":true})", {{"available", true}}},
        {200, R"({"available":0})", {{"available", true}}},
        {200, "garbage", {{"available", true}}},
        {500, R"({"available":false})", {{"available", true}}},
        {std::nullopt, "", {{"available", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::optional<UsernameAvailability> seen;
        // The name is percent-encoded in the query: the space becomes %20 and & becomes %26, so it
        // cannot split the query. The request is a GET with no headers at all.
        session().checkUsername("jo hn&x", [&](UsernameAvailability a) { seen = a; });
        loop.runUntilIdle();
        EXPECT_EQ(http.last().method, "GET");
        EXPECT_EQ(testing::pathOf(http.last().url), "/api/auth/check-username?username=jo%20hn%26x");
        EXPECT_TRUE(http.last().headers.empty());
        if (c.status) http.respond(*c.status, c.body);
        else http.failNext("down");
        loop.runUntilIdle();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->toJson(), c.expected);
    }
}

// ---- other operations --------------------------------------------------------

TEST_F(AuthSessionTest, UnlockWithProfileCreatesTheOfflineUserOnlyWhenSignedOut) {
    // With nobody signed in, unlockWithProfile() puts the given key in force and creates an
    // offline user. Its id comes from offlineProfileId(): for "  Mary  Ann\tSmith" the leading
    // spaces, the double space and the tab each become one hyphen and the letters are lowercased,
    // giving "local-" plus "-mary-ann-smith". The name is kept untrimmed.
    session().start();
    loop.runUntilIdle();
    session().unlockWithProfile("  Mary  Ann\tSmith", "", std::string("k1"));
    EXPECT_EQ(ledger.keyInForce, "k1");
    ASSERT_TRUE(state().user);
    EXPECT_EQ((*state().user)["id"], "local--mary-ann-smith");
    EXPECT_EQ((*state().user)["name"], "  Mary  Ann\tSmith");
    EXPECT_EQ((*state().user)["email"], "");
    // A second call while a user is set changes neither the user nor the key in force.
    session().unlockWithProfile("Other", "o@x", std::nullopt);
    EXPECT_EQ((*state().user)["name"], "  Mary  Ann\tSmith");
    EXPECT_EQ(ledger.keyInForce, "k1");
    EXPECT_EQ(offlineProfileId("Mary Smith"), "local-mary-smith");
}

// The avatar is written into the stored user with its other fields kept, and no request goes to
// the server.
TEST_F(AuthSessionTest, SetAvatarStoresTheUserWithTheNewAvatar) {
    startSignedIn();
    session().setAvatar("data:image/png;base64,AAAA");
    EXPECT_EQ(Json::parse(*settings.get(kUserKey))["avatar"], "data:image/png;base64,AAAA");
    EXPECT_EQ(Json::parse(*settings.get(kUserKey))["id"], "u-7");
    EXPECT_EQ(http.requestsTo("/api/user").size(), 0u);
}

// ---- sign-out -----------------------------------------------------------------

struct SignOutTest : SessionFixture {
    // The routes answer the ban watch's own requests at once, and the ledger is replaced so that
    // each test ends saves itself.
    void SetUp() override {
        SessionFixture::SetUp();
        // The ban watch's requests are answered at once, so the ones a test
        // answers by hand are its own.
        setRouteFor("/api/ably/token", 500, "{}");
        setRouteFor("/api/auth/session", 200, "{}");
        signInAgain(R"({"id":"u-7","name":"Ann","email":"Ann@Example.com"})");
    }
    // A fresh account area with Ann signed in and her ledger open.
    void signInAgain(const std::string& user) {
        make();
        // A fresh FakeLedgerHooks starts every count and the key history at zero for each
        // signed-in round.
        ledger = testing::FakeLedgerHooks{};
        ledger.databaseOpen = true;
        ledger.flushAtOnce = false; // the test ends each save
        startSignedIn(user);
    }
    // Starts a sign-out; the returned slot receives its answer.
    std::shared_ptr<std::optional<SignOutResult>> signOut(IfUnsaved ifUnsaved = IfUnsaved::StaySignedIn) {
        // The result slot is shared with the callback, because the answer can arrive long after
        // this helper returns; it stays empty while the save runs.
        auto slot = std::make_shared<std::optional<SignOutResult>>();
        session().logout(ifUnsaved, [slot](SignOutResult r) { *slot = std::move(r); });
        loop.runUntilIdle();
        return slot;
    }
    void expectStillSignedIn() {
        EXPECT_TRUE(state().isAuthenticated());
        EXPECT_EQ(secrets.peek(kTokenKey), "tok-A");
        EXPECT_EQ(secrets.peek(kDbKeyKey), "key-A");
        EXPECT_TRUE(settings.get(kUserKey));
        EXPECT_EQ(ledger.closes, 0);
        EXPECT_EQ(ledger.keyInForce, "key-A");
    }
    void expectSignedOut() {
        EXPECT_FALSE(state().isAuthenticated());
        EXPECT_FALSE(state().signingOut);
        EXPECT_FALSE(secrets.peek(kTokenKey));
        EXPECT_FALSE(secrets.peek(kDbKeyKey));
        EXPECT_FALSE(settings.get(kUserKey));
        EXPECT_EQ(ledger.closes, 1);
        EXPECT_EQ(ledger.keyInForce, std::nullopt);
        EXPECT_FALSE(account->realtime.hasClient());
    }
};

TEST_F(SignOutTest, TheLastSaveRunsWithTheSessionStillInPlace) {
    // Secrets other than the session's own must survive sign-out.
    secrets.store("saved_u", "ann", {});
    secrets.store("saved_p", "pw", {});
    auto result = signOut();
    // The save is under way: a cloud save reads the token now, so nothing of
    // the session may be gone yet.
    EXPECT_EQ(ledger.flushes, 1);
    // The signingOut flag is also visible to the page through toJson().
    EXPECT_TRUE(state().signingOut);
    EXPECT_TRUE(state().toJson()["signingOut"].get<bool>());
    expectStillSignedIn();
    EXPECT_FALSE(*result);

    // Only after the save ends are the token, key, stored user and ledger key removed, the ledger
    // closed and the realtime client dropped.
    ledger.finishFlush();
    loop.runUntilIdle();
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->toJson(), (Json{{"signedOut", true}}));
    expectSignedOut();
    // Kept for the next sign-in.
    EXPECT_EQ(secrets.peek("saved_u"), "ann");
    EXPECT_EQ(secrets.peek("saved_p"), "pw");
}

TEST_F(SignOutTest, AFailedLastSaveKeepsTheUserSignedInAndSaysWhy) {
    // A failed save answers signedOut false with the save's reason, clears signingOut and leaves
    // every part of the session in place, so a later try can still sign out.
    auto result = signOut();
    ledger.finishFlush("Network error. Please try again.");
    loop.runUntilIdle();
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->toJson(), (Json{{"signedOut", false}, {"error", "Network error. Please try again."}}));
    EXPECT_FALSE(state().signingOut);
    expectStillSignedIn();
    EXPECT_TRUE(logger.contains("[Auth] Sign-out stopped: the last changes were not saved"));

    // Trying again once the save goes through signs out.
    result = signOut();
    ledger.finishFlush();
    loop.runUntilIdle();
    ASSERT_TRUE(*result);
    EXPECT_TRUE((*result)->signedOut);
    expectSignedOut();
}

TEST_F(SignOutTest, SigningOutAnywayDropsTheUnsavedChanges) {
    auto first = signOut();
    // The page's "Sign out anyway" arrives while the first save still runs:
    // it joins that sign-out instead of starting a second save.
    auto forced = signOut(IfUnsaved::SignOutAnyway);
    // Only one save runs: the forced request joins the sign-out already under way.
    EXPECT_EQ(ledger.flushes, 1);
    ledger.finishFlush("Failed to sync database with Quavel Cloud.");
    loop.runUntilIdle();
    // Although the save failed, both callers are told the user signed out, because one of them
    // chose to sign out anyway.
    ASSERT_TRUE(*first && *forced);
    EXPECT_TRUE((*first)->signedOut);
    EXPECT_TRUE((*forced)->signedOut);
    expectSignedOut();
    EXPECT_TRUE(logger.contains("[Auth] Signed out without the last changes"));

    // The choice holds for that sign-out only.
    signInAgain(R"({"id":"u-7","name":"Ann"})");
    // After a fresh sign-in, the default choice applies again, so a failed save keeps the user
    // signed in.
    auto next = signOut();
    ledger.finishFlush("Failed to sync database with Quavel Cloud.");
    loop.runUntilIdle();
    ASSERT_TRUE(*next);
    EXPECT_FALSE((*next)->signedOut);
    EXPECT_TRUE(state().isAuthenticated());
}

TEST_F(SignOutTest, NobodyCanSignInWhileTheLastSaveRuns) {
    // A sign-in answered while the save runs, and one started then.
    std::optional<AuthResult> early;
    // This login's answer arrives only after the sign-out has started.
    session().login("bo", "pw", [&](AuthResult r) { early = std::move(r); });
    loop.runUntilIdle();
    signOut();
    http.respond(200, kLoginAnswer);
    loop.runUntilIdle();
    ASSERT_TRUE(early);
    // An answer arriving during the last save is refused with the still-signing-out text instead
    // of signing Bo in.
    EXPECT_EQ(early->error, kStillSigningOutText);
    // The request count taken here shows that logins and registrations started during the save are
    // refused without a request.
    const auto requests = http.count();
    auto late = run([&](auto done) { session().login("bo", "pw", done); });
    EXPECT_EQ(late.error, kStillSigningOutText);
    auto registered = run([&](auto done) { session().confirmRegister("bo@example.com", "123456", done); });
    EXPECT_EQ(registered.error, kStillSigningOutText);
    EXPECT_EQ(http.count(), requests);
    // Bo's session never reached the stores, and Ann's ledger is still hers.
    EXPECT_EQ((*state().user)["id"], "u-7");
    EXPECT_EQ(secrets.peek(kTokenKey), "tok-A");
    EXPECT_EQ(ledger.closes, 0);

    ledger.finishFlush();
    loop.runUntilIdle();
    expectSignedOut();
    // Once the sign-out has finished, a login goes through as usual.
    setRouteFor("/api/auth/login", 200, kLoginAnswer);
    auto after = run([&](auto done) { session().login("bo", "pw", done); });
    EXPECT_FALSE(after.error);
    EXPECT_EQ((*state().user)["id"], "u-1");
}

// A 401: the shared request function has removed the token already.
struct ExpiredSessionTest : SignOutTest {
    void expire() {
        // The route is set to "/" so the 401 also navigates; the shared request then clears the
        // token as ApiClient does on any 401.
        account->navigator.setCurrentRoute("/");
        setRouteFor("/api/ai/chat", 401, R"({"error":"Unauthorized"})");
        account->api.post("/api/ai/chat", std::nullopt, [](platform::HttpResult) {});
        loop.runUntilIdle();
    }
};

// An expired session signs out at once and offers sign-in again with the username and name, yet it
// saves the ledger before closing it. Only after a successful save is the ledger closed and its
// key removed.
TEST_F(ExpiredSessionTest, NobodyStaysSignedInAndWhatCanBeSavedIsSaved) {
    signInAgain(R"({"id":"u-7","name":"Ann","username":"ann"})");
    expire();
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_TRUE(state().signingOut);
    EXPECT_EQ(state().toJson()["signInAgain"], (Json{{"username", "ann"}, {"name", "Ann"}}));
    EXPECT_EQ(ledger.flushes, 1);
    EXPECT_EQ(ledger.closes, 0);
    ledger.finishFlush(); // a local place took the changes
    loop.runUntilIdle();
    EXPECT_FALSE(state().signingOut);
    EXPECT_EQ(ledger.closes, 1);
    EXPECT_EQ(ledger.keyInForce, std::nullopt);
}

TEST_F(ExpiredSessionTest, UnsavedChangesWaitForTheSameUserOnly) {
    struct Case {
        const char* who;
        const char* answer;
        bool sameUser;
    };
    const Case cases[] = {
        {"the same user", R"({"user":{"id":"u-7","name":"Ann"},"token":"tok-A2","dbKey":"key-A"})", true},
        {"another user", kLoginAnswer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        signInAgain(R"({"id":"u-7","name":"Ann"})");
        expire();
        // The cloud cannot take the changes without a token.
        ledger.finishFlush("Not authenticated");
        loop.runUntilIdle();
        EXPECT_FALSE(state().isAuthenticated());
        EXPECT_FALSE(state().signingOut);
        EXPECT_EQ(ledger.closes, 0) << "the changes stay in the open ledger";
        EXPECT_EQ(ledger.keyInForce, "key-A");

        // The re-login's save should end at once, so its effect can be checked right after the
        // login.
        ledger.flushAtOnce = true;
        setRouteFor("/api/auth/login", 200, c.answer);
        auto result = run([&](auto done) { session().login("x", "pw", done); });
        EXPECT_FALSE(result.error);
        // The same user id keeps the open ledger, and a second save runs with the new token.
        // Another user first gets the ledger closed and its key cleared to nullopt, the entry
        // before last in the history, before the new key goes in force.
        if (c.sameUser) {
            EXPECT_EQ(ledger.closes, 0);
            EXPECT_EQ(ledger.flushes, 2) << "the held changes are saved with the new token";
            EXPECT_EQ(ledger.keyInForce, "key-A");
        } else {
            // Closed before the new token could carry it to Bo's place.
            EXPECT_EQ(ledger.closes, 1);
            EXPECT_EQ(ledger.flushes, 1);
            EXPECT_EQ(ledger.keyInForce, "key-new");
            EXPECT_EQ(ledger.keyHistory.end()[-2], std::nullopt);
        }
    }
}

// ---- ban watch ---------------------------------------------------------------

struct BanWatchTest : SessionFixture {
    // Both the realtime token and the session check are answered at once, so signing in starts the
    // watch right away.
    void SetUp() override {
        SessionFixture::SetUp();
        setRouteFor("/api/ably/token", 200, R"({"token":"rt-1"})");
        setRouteFor("/api/auth/session", 200, R"({"ok":true})");
        startSignedIn();
    }
    // Accepts the realtime socket and attaches the channel.
    void connectRealtime(std::size_t socket = 0) {
        // The socket is accepted, then sent one message with connection details and one naming the
        // quavel channel, with the loop run after each so the client handles them in order.
        ASSERT_GT(sockets.count(), socket);
        sockets.accept(socket);
        loop.runUntilIdle();
        sockets.serverSend(socket, {{"action", 4}, {"connectionId", "c1"},
                                    {"connectionDetails", {{"connectionKey", "k1"}, {"maxIdleInterval", 15000}}}});
        loop.runUntilIdle();
        sockets.serverSend(socket, {{"action", 11}, {"channel", "quavel"}});
        loop.runUntilIdle();
    }
    void banMessage(const Json& userId, std::size_t socket = 0) {
        // The ban's data is JSON text marked with a json encoding, so the client must decode it
        // before reading userId.
        sockets.serverSend(socket, {{"action", 15},
                                    {"channel", "quavel"},
                                    {"messages", {{{"name", "account-banned"},
                                                   {"data", Json{{"userId", userId}}.dump()},
                                                   {"encoding", "json"}}}}});
        loop.runUntilIdle();
    }
};

// The realtime token is requested with only the bearer header, the socket address carries that
// token, and the client's first frame names the quavel channel.
TEST_F(BanWatchTest, SubscribesOnTheQuavelChannelWithTheSessionToken) {
    auto tokens = http.requestsTo("/api/ably/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].headers, (platform::HttpHeaders{{"Authorization", "Bearer tok-A"}}));
    ASSERT_EQ(sockets.count(), 1u);
    EXPECT_NE(sockets.socket(0).url.find("access_token=rt-1"), std::string::npos);
    connectRealtime();
    ASSERT_FALSE(sockets.socket(0).sent.empty());
    EXPECT_EQ(Json::parse(sockets.socket(0).sent[0]), (Json{{"action", 10}, {"channel", "quavel"}}));
}

TEST_F(BanWatchTest, BanMessagesMatchIdOrEmailIgnoringCaseAndSpaces) {
    connectRealtime();
    struct Case {
        Json userId;
        bool bans;
    };
    // The table expects a ban only when userId matches the user's id or email after trimming and
    // ignoring case; another id or email, an empty string and null never ban. hideBannedNotice()
    // resets the flag before each row.
    const std::vector<Case> cases = {
        {"u-8", false},
        {"someone@example.com", false},
        {"", false},
        {Json(), false},
        {"  ANN@example.COM ", true},
        {"U-7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId.dump());
        session().hideBannedNotice();
        banMessage(c.userId);
        EXPECT_EQ(state().banned, c.bans);
    }
    EXPECT_TRUE(logger.contains("[Realtime] Account banned broadcast received for current user"));
}

// A message on the same channel under any other name leaves the ban flag alone.
TEST_F(BanWatchTest, OtherEventsOnTheChannelAreIgnored) {
    connectRealtime();
    sockets.serverSend(0, {{"action", 15},
                           {"channel", "quavel"},
                           {"messages", {{{"name", "something-else"}, {"data", {{"userId", "u-7"}}}}}}});
    loop.runUntilIdle();
    EXPECT_FALSE(state().banned);
}

// Trace: one check at start; none at 9999 ms; a second at 10000 ms; two more within the next 20000
// ms, making 4; and one more when the window becomes visible, making 5.
TEST_F(BanWatchTest, SessionCheckRunsAtOnceThenEveryTenSecondsAndWhenVisible) {
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), 1u);
    EXPECT_EQ(http.requestsTo("/api/auth/session")[0].headers.back().second, "Bearer tok-A");
    loop.advance(9999);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), 1u);
    loop.advance(1);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), 2u);
    loop.advance(20000);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), 4u);
    session().windowBecameVisible();
    loop.runUntilIdle();
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), 5u);
}

// A banned answer to the session check shows the notice but keeps the user signed in until they
// press the notice's button.
TEST_F(BanWatchTest, SessionCheckBannedAnswerShowsTheNotice) {
    setRouteFor("/api/auth/session", 403, R"({"error":"Account is Banned"})");
    loop.advance(10000);
    EXPECT_TRUE(state().banned);
    EXPECT_TRUE(logger.contains("[Auth] Session check rejected: account is banned"));
    EXPECT_TRUE(state().isAuthenticated()); // the notice's button signs out
}

// Unlike a 401 from the shared request function, a 401 from the session check neither signs out
// nor navigates.
TEST_F(BanWatchTest, SessionCheckUnauthorizedDoesNotSignOut) {
    setRouteFor("/api/auth/session", 401, R"({"error":"Unauthorized"})");
    loop.advance(10000);
    EXPECT_TRUE(state().isAuthenticated());
    EXPECT_TRUE(secrets.peek(kTokenKey));
    EXPECT_TRUE(sink.named("app.navigate").empty());
    EXPECT_FALSE(state().banned);
}

// Every request the watch or a caller makes answers 503 with the maintenance flag; none of these
// may count as a ban or an expired session.
TEST_F(BanWatchTest, AServerPausedForMaintenanceSignsNobodyOut) {
    const std::string pause =
        R"({"error":"Quavel is down for maintenance. Please try again later.","maintenance":true})";
    for (const char* path : {"/api/auth/session", "/api/ably/token", "/api/storage/key", "/api/ai/chat"})
        setRouteFor(path, 503, pause);
    loop.advance(30000); // session checks
    account->api.post("/api/ai/chat", std::nullopt, [](platform::HttpResult) {});
    loop.runUntilIdle();
    auto stillSignedIn = [&] {
        EXPECT_TRUE(state().isAuthenticated());
        EXPECT_FALSE(state().banned);
        EXPECT_EQ(secrets.peek(kTokenKey), "tok-A");
        EXPECT_TRUE(settings.get(kUserKey));
        EXPECT_TRUE(sink.named("app.navigate").empty());
    };
    stillSignedIn();

    // A program started during the pause keeps its user, and the account key
    // it has; one without the key asks again at its next start.
    make();
    session().start();
    loop.runUntilIdle();
    stillSignedIn();
    EXPECT_EQ(ledger.keyInForce, "key-A");
    secrets.remove(kDbKeyKey, {});
    loop.runUntilIdle();
    make();
    session().start();
    loop.runUntilIdle();
    stillSignedIn();
    EXPECT_FALSE(secrets.peek(kDbKeyKey));
}

TEST_F(BanWatchTest, ASlowSessionCheckIsNotStackedUp) {
    // With the route gone, checks stay pending; no new check starts while one is unanswered.
    routes.erase("/api/auth/session"); // leave checks unanswered
    loop.advance(10000);
    const auto before = http.requestsTo("/api/auth/session").size();
    loop.advance(30000);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), before);
}

// A 403 with "banned": true from any shared request also shows the notice.
TEST_F(BanWatchTest, BannedEventFromTheSharedRequestShowsTheNotice) {
    setRouteFor("/api/ai/chat", 403, R"({"banned":true})");
    account->api.post("/api/ai/chat", std::nullopt, [](platform::HttpResult) {});
    loop.runUntilIdle();
    EXPECT_TRUE(state().banned);
}

// A 401 from the shared request signs out, drops the realtime client and navigates once; the check
// count before and after 30 s proves the timer has stopped.
TEST_F(BanWatchTest, UnauthorizedSharedRequestSignsOutLocally) {
    account->navigator.setCurrentRoute("/");
    setRouteFor("/api/ai/chat", 401, R"({"error":"Unauthorized"})");
    account->api.post("/api/ai/chat", std::nullopt, [](platform::HttpResult) {});
    loop.runUntilIdle();
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_FALSE(account->realtime.hasClient());
    EXPECT_EQ(sink.named("app.navigate").size(), 1u);
    const auto checks = http.requestsTo("/api/auth/session").size();
    loop.advance(30000);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), checks); // the watch stopped
}

// Sign-out destroys the socket and stops the checks. The next user gets a new realtime token with
// their own bearer and a new socket; a ban for the old id is ignored, and the new email in another
// case bans.
TEST_F(BanWatchTest, SignOutStopsTheWatchAndTheNextSignInConnectsAfresh) {
    connectRealtime();
    session().logout();
    loop.runUntilIdle();
    EXPECT_TRUE(sockets.socket(0).destroyed);
    const auto checks = http.requestsTo("/api/auth/session").size();
    loop.advance(60000);
    EXPECT_EQ(http.requestsTo("/api/auth/session").size(), checks);
    EXPECT_EQ(sockets.count(), 1u);

    setRouteFor("/api/auth/login", 200, R"({"user":{"id":"u-9","email":"cy@example.com"},"token":"tok-B"})");
    setRouteFor("/api/ably/token", 200, R"({"token":"rt-2"})");
    run([&](auto done) { session().login("cy", "pw", done); });
    auto tokens = http.requestsTo("/api/ably/token");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].headers, (platform::HttpHeaders{{"Authorization", "Bearer tok-B"}}));
    ASSERT_EQ(sockets.count(), 2u);
    EXPECT_NE(sockets.socket(1).url.find("access_token=rt-2"), std::string::npos);
    connectRealtime(1);
    banMessage("u-7", 1);
    EXPECT_FALSE(state().banned);
    banMessage("CY@example.com", 1);
    EXPECT_TRUE(state().banned);
}

// Signing in as another user without signing out destroys the old socket and connects a new one
// with the new token.
TEST_F(BanWatchTest, SignInAsAnotherUserWithoutSignOutReconnects) {
    connectRealtime();
    setRouteFor("/api/auth/login", 200, R"({"user":{"id":"u-9"},"token":"tok-B"})");
    run([&](auto done) { session().login("cy", "pw", done); });
    EXPECT_TRUE(sockets.socket(0).destroyed);
    ASSERT_EQ(sockets.count(), 2u);
    EXPECT_EQ(http.requestsTo("/api/ably/token").back().headers.back().second, "Bearer tok-B");
}

// Once the commands are registered, state changes reach the page as "auth.changed" with the full
// state, a raised accountBanned event becomes "account.banned", and "auth.state" answers the
// current state. "auth.signOutBanned" signs out, clears the ban and replaces the route with
// "/login?banned=true".
TEST_F(BanWatchTest, StateChangesReachThePageThroughTheBridge) {
    bridge::CommandRegistry registry;
    registerAccountCommands(registry, sink, *account, linuxPlatformKinds(""));
    sink.events.clear();
    session().showBannedNotice();
    auto changed = sink.named("auth.changed");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].second["banned"], true);
    EXPECT_EQ(changed[0].second["user"]["id"], "u-7");
    EXPECT_EQ(changed[0].second["biometricAvailable"], false);

    account->events.accountBanned.raise();
    EXPECT_EQ(sink.named("account.banned").size(), 1u);

    Json answer;
    registry.dispatch("auth.state", Json::object(), bridge::Reply([&](bool ok, const Json& v) {
                          EXPECT_TRUE(ok);
                          answer = v;
                      }));
    EXPECT_EQ(answer["isAuthenticated"], true);
    EXPECT_EQ(answer["isLoading"], false);

    registry.dispatch("auth.signOutBanned", Json::object(), bridge::Reply([](bool, const Json&) {}));
    loop.runUntilIdle();
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_FALSE(state().banned);
    auto nav = sink.named("app.navigate");
    ASSERT_FALSE(nav.empty());
    EXPECT_EQ(nav.back().second, (Json{{"path", "/login?banned=true"}, {"replace", true}}));
}

} // namespace
} // namespace quavel::account

namespace quavel::account {
namespace {

using SessionLifetimeTest = testing::SessionFixture;

// Work queued on the loop when the account area is destroyed must come to nothing: no request is
// sent, the caller's callback never runs, and a minute of timers passes without a session check.
TEST_F(SessionLifetimeTest, WorkStillPendingWhenTheAccountAreaGoesAwayIsDropped) {
    startSignedIn();
    const auto before = http.count();
    bool answered = false;
    account->api.get("/api/x", [&](platform::HttpResult) { answered = true; });
    account->session.windowBecameVisible();
    account.reset(); // the token reads are still queued on the loop
    loop.runUntilIdle();
    loop.advance(60000);
    EXPECT_EQ(http.count(), before);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace quavel::account
