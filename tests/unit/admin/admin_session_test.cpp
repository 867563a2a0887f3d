/*
 * Tests the admin session on the admin fixture: how start reads the stored admin token
 * asynchronously, how login sends credentials and turns answers into an error text or a stored
 * token, and how logout and 401 answers sign the console out. The login helper records the outcome
 * in a nested optional, so an unanswered login can be told apart from a successful one. Requests
 * made through get, post, put and del are checked for their path under /api/admin, their headers,
 * their JSON body and an unchanged result. The user account's token, kept in the same store, is
 * checked to be neither sent nor removed.
 */
#include "admin_fixture.hpp"

namespace quavel::admin::testing {
namespace {

struct AdminSessionTest : AdminFixture {
    // An empty outer value means no answer yet. An inner nullopt means success, and a string is
    // the error text.
    std::optional<std::optional<std::string>> outcome; // set once login answered
    void login(const std::string& email, const std::string& password) {
        session.login(email, password, [this](std::optional<std::string> error) { outcome = std::move(error); });
        loop.runUntilIdle();
    }
};

TEST_F(AdminSessionTest, LoadingLastsUntilTheStoreHasAnsweredAndFindsTheStoredToken) {
    secrets.store(kAdminTokenKey, "kept", [](bool) {});
    loop.runUntilIdle();
    int changes = 0;
    session.changed().connect([&] { ++changes; });
    session.start();
    // Until the store read finishes, the session is loading and not admin. A single change signal
    // covers the end of loading with the token found.
    EXPECT_TRUE(session.state().isLoading);
    EXPECT_FALSE(session.state().isAdmin);
    loop.runUntilIdle();
    EXPECT_FALSE(session.state().isLoading);
    EXPECT_TRUE(session.state().isAdmin);
    EXPECT_EQ(changes, 1);
}

TEST_F(AdminSessionTest, StartWithoutStoredTokenIsSignedOut) {
    session.start();
    loop.runUntilIdle();
    EXPECT_FALSE(session.state().isLoading);
    EXPECT_FALSE(session.state().isAdmin);
}

TEST_F(AdminSessionTest, SignInSendsTheEmailTrimmedAndLowerCasedAndThePasswordTrimmedWithoutBearer) {
    // A user signed in beside the console: its token must not travel with the console's sign-in.
    secrets.store(account::kTokenKey, "user-token", [](bool) {});
    session.start();
    loop.runUntilIdle();
    login("  Admin@Example.COM ", " s3cret pass ");
    ASSERT_EQ(http.count(), 1u);
    const auto& request = http.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(pathOf(request.url), "/api/admin/login");
    // The password keeps its inner space but loses the outer ones. No Authorization header is sent
    // even though a user token is stored.
    EXPECT_EQ(bodyOf(request), (Json{{"email", "admin@example.com"}, {"password", "s3cret pass"}}));
    EXPECT_FALSE(headerOf(request, "Authorization"));
    EXPECT_EQ(headerOf(request, "Content-Type"), "application/json");
}

TEST_F(AdminSessionTest, SuccessfulSignInKeepsAndStoresTheToken) {
    session.start();
    loop.runUntilIdle();
    std::vector<Json> states;
    session.changed().connect([&] { states.push_back(session.state().toJson()); });
    login("admin@example.com", "password1");
    respond(200, R"({"token":"tok-1"})");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_TRUE(session.state().isAdmin);
    EXPECT_EQ(secrets.peek(kAdminTokenKey), "tok-1");
    // Exactly one change signal, already showing admin and not loading.
    EXPECT_EQ(states, (std::vector<Json>{{{"isAdmin", true}, {"isLoading", false}}}));

    // The console's calls carry it.
    session.get("/stats", [](platform::HttpResult) {});
    EXPECT_EQ(headerOf(http.last(), "Authorization"), "Bearer tok-1");
}

TEST_F(AdminSessionTest, FailedSignInsAnswerTheirTexts) {
    struct Case {
        const char* what;
        std::optional<int> status; // none: no answer at all
        std::string body;
        std::string error;
    };
    // A refusal without an error field reads "Invalid credentials", and a 200 without a token
    // counts as a server error naming its status. Only the no-answer case is logged.
    const Case cases[] = {
        {"not JSON", 502, "<html>Bad gateway</html>", "Server error (502). Please try again."},
        {"refused with error", 401, R"({"error":"Too many attempts"})", "Too many attempts"},
        {"refused without error", 403, R"({})", "Invalid credentials"},
        {"refused with empty body", 401, "", "Invalid credentials"},
        {"no answer", std::nullopt, "", "Network error. Please try again."},
        {"success without token", 200, R"({"ok":true})", "Server error (200). Please try again."},
    };
    for (const auto& c : cases) {
        outcome.reset();
        logger.clear();
        login("admin@example.com", "password1");
        if (c.status)
            respond(*c.status, c.body);
        else {
            http.failNext("Connection refused");
            loop.runUntilIdle();
        }
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(*outcome, c.error) << c.what;
        EXPECT_FALSE(session.state().isAdmin) << c.what;
        EXPECT_FALSE(secrets.peek(kAdminTokenKey)) << c.what;
        EXPECT_EQ(logger.contains("[AdminAuth] Login error:"), !c.status.has_value()) << c.what;
    }
}

TEST_F(AdminSessionTest, SignOutForgetsAndRemovesTheToken) {
    startSignedIn();
    session.logout();
    loop.runUntilIdle();
    EXPECT_FALSE(session.state().isAdmin);
    EXPECT_FALSE(secrets.peek(kAdminTokenKey));
    session.get("/users", [](platform::HttpResult) {});
    // Calls still go out after sign-out, with an empty bearer value.
    EXPECT_EQ(headerOf(http.last(), "Authorization"), "Bearer ");
}

TEST_F(AdminSessionTest, ASignOutBeforeTheStoreAnsweredIsNotUndoneByTheStoredToken) {
    secrets.store(kAdminTokenKey, "old", [](bool) {});
    loop.runUntilIdle();
    session.start();
    // The logout lands before the queued store read, and the read that follows must not restore
    // admin.
    session.logout();
    loop.runUntilIdle();
    EXPECT_FALSE(session.state().isAdmin);
    EXPECT_FALSE(session.state().isLoading);
}

TEST_F(AdminSessionTest, RequestsCarryTheTokenAndJsonAndAnswerUnchanged) {
    startSignedIn("tok-9");
    struct Case {
        const char* method;
        std::function<void(platform::HttpClient::Done)> send;
        std::optional<Json> body;
    };
    const Case cases[] = {
        {"GET", [&](auto done) { session.get("/users", done); }, std::nullopt},
        {"POST", [&](auto done) { session.post("/users", {{"a", 1}}, done); }, Json{{"a", 1}}},
        {"PUT", [&](auto done) { session.put("/users", {{"status", "banned"}}, done); }, Json{{"status", "banned"}}},
        {"DELETE", [&](auto done) { session.del("/users", done); }, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<platform::HttpResult> got;
        c.send([&](platform::HttpResult r) { got = std::move(r); });
        const auto& request = http.last();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(pathOf(request.url), "/api/admin/users");
        // Every method sends the same two headers in this order, Content-Type included on GET and
        // DELETE. Only POST and PUT carry a body.
        EXPECT_EQ(request.headers, (platform::HttpHeaders{{"Authorization", "Bearer tok-9"},
                                                         {"Content-Type", "application/json"}}))
            << c.method;
        EXPECT_EQ(request.body ? std::optional(Json::parse(*request.body)) : std::nullopt, c.body) << c.method;
        // A 418 is handed back untouched and does not sign the console out.
        respond(418, "teapot");
        ASSERT_TRUE(got && got->response) << c.method;
        EXPECT_EQ(got->response->status, 418);
        EXPECT_EQ(got->response->body, "teapot");
    }
    EXPECT_TRUE(session.state().isAdmin);
}

TEST_F(AdminSessionTest, A401OnAnyCallSignsTheConsoleOutAndShowsItsSignIn) {
    const std::vector<std::function<void()>> calls = {
        [&] { session.get("/stats", [](platform::HttpResult) {}); },
        [&] { session.post("/users/1/reset-password", {{"newPassword", "12345678"}}, [](platform::HttpResult) {}); },
        [&] { session.put("/settings", Json::object(), [](platform::HttpResult) {}); },
        [&] { session.del("/users/1", [](platform::HttpResult) {}); },
    };
    for (const auto& call : calls) {
        // Each round signs in afresh and clears earlier events, so that only this 401's navigation
        // is counted.
        startSignedIn();
        navigator.setCurrentRoute("/admin/users");
        sink.events.clear();
        std::vector<Json> states;
        auto id = session.changed().connect([&] { states.push_back(session.state().toJson()); });
        call();
        http.respond(401, R"({"error":"Unauthorized"})");
        loop.runUntilIdle();
        EXPECT_FALSE(session.state().isAdmin);
        EXPECT_FALSE(secrets.peek(kAdminTokenKey));
        EXPECT_EQ(states, (std::vector<Json>{{{"isAdmin", false}, {"isLoading", false}}}));
        const auto navigations = sink.named("app.navigate");
        ASSERT_EQ(navigations.size(), 1u);
        // The sign-in page replaces the current history entry.
        EXPECT_EQ(navigations[0].second, (Json{{"path", "/admin/login"}, {"replace", true}}));
        // The lambda holds a reference to this round's states, so it must be disconnected before
        // states goes out of scope.
        session.changed().disconnect(id);
    }
}

TEST_F(AdminSessionTest, A401LeavesTheUsersSignInAlone) {
    secrets.store(account::kTokenKey, "user-token", [](bool) {});
    startSignedIn();
    session.get("/stats", [](platform::HttpResult) {});
    respond(401, "{}");
    // Only the admin token is removed after a 401.
    EXPECT_EQ(secrets.peek(account::kTokenKey), "user-token");
}

} // namespace
} // namespace quavel::admin::testing
