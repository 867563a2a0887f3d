/*
 * Tests the pure sign-in form rules first: password strength levels, username normalisation and
 * status, and the order in which registration and new-password checks report errors. On the
 * session fixture it then drives the sign-in flows against routed or hand-answered fake HTTP
 * responses, checking saved credentials, request bodies and error texts. A last fixture registers
 * the account commands in a bridge registry and checks that dispatched commands answer through
 * their reply, with results rather than rejections when sign-in fails.
 */
#include "account/sign_in_rules.hpp"
#include "session_fixture.hpp"

namespace quavel::account {
namespace {

using testing::SessionFixture;

TEST(SignInRules, NewPasswordStrengthLevels) {
    // Strength counts characters, not bytes. "éééééé" is twelve UTF-8 bytes yet scores 2, like
    // "abcdef". By these cases level 1 covers 1 to 5 characters, level 2 covers 6 to 8, level 3
    // covers 9 to 11, and level 4 starts at 12.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0}, {"a", 1}, {"abcde", 1}, {"abcdef", 2}, {"abcdefgh", 2}, {"abcdefghi", 3},
        {"abcdefghijk", 3}, {"abcdefghijkl", 4}, {"ééééé", 1}, {"éééééé", 2},
    };
    for (const auto& [password, level] : cases) EXPECT_EQ(newPasswordStrength(password), level) << password;
}

TEST(SignInRules, RegistrationPasswordStrength) {
    // By these cases "Strong" needs ten characters together with a capital and a digit.
    // "Abcdefgh1" has both but only nine characters, and ten characters missing either one stay
    // "Good". "Abc1234", at seven characters, is "Weak".
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"", 0, ""},
        {"Abc1234", 1, "Weak"},
        {"abcdefgh", 2, "Good"},
        {"Abcdefgh12", 3, "Strong"},
        {"Abcdefgh1", 2, "Good"},   // nine characters
        {"abcdefgh12", 2, "Good"},  // no capital
        {"ABCDEFGHIJ", 2, "Good"},  // no digit
    };
    for (const auto& [password, level, label] : cases) {
        const auto strength = registrationPasswordStrength(password);
        EXPECT_EQ(strength.level, level) << password;
        EXPECT_EQ(strength.label, label) << password;
    }
}

TEST(SignInRules, UsernameStatusBeforeAskingTheServer) {
    using Kind = UsernameStatus::Kind;
    // The returned name is the typed text with every space removed and lower-cased, even when the
    // status is Invalid. Blank input is Idle with an empty name, and a non-ASCII letter such as ö
    // makes the name Invalid.
    const std::vector<std::tuple<std::string, Kind, std::string, std::string>> cases = {
        {"", Kind::Idle, "", ""},
        {"   ", Kind::Idle, "", ""},
        {"ab", Kind::TooShort, "ab", "At least 3 characters"},
        {" AB ", Kind::TooShort, "ab", "At least 3 characters"},
        {"John.Doe-1_x", Kind::NeedsCheck, "john.doe-1_x", ""},
        {"jo hn", Kind::NeedsCheck, "john", ""},
        {"jo$hn", Kind::Invalid, "jo$hn", "Letters, numbers, _, - and . only"},
        {"jöhn", Kind::Invalid, "jöhn", "Letters, numbers, _, - and . only"},
        {"x'; DROP TABLE users;--", Kind::Invalid, "x';droptableusers;--", "Letters, numbers, _, - and . only"},
    };
    for (const auto& [typed, kind, name, message] : cases) {
        const auto status = usernameStatus(typed);
        EXPECT_EQ(status.kind, kind) << typed;
        EXPECT_EQ(status.name, name) << typed;
        EXPECT_EQ(status.message, message) << typed;
    }
}

TEST(SignInRules, RegistrationChecksInTheirOrder) {
    // Passes every check. Each case changes a copy of it, so only the changed fields decide the
    // outcome.
    const RegistrationForm good{"Jo", "jo@x.test", "johnny", "longenough", "longenough", true};
    struct Case {
        std::function<void(RegistrationForm&)> change;
        std::optional<std::string> error;
        bool highlight = false;
    };
    // The cases fix the order as mismatch, password length, terms, then username length and
    // characters. Only the terms error sets highlightTerms, and it is reported even ahead of a
    // one-letter username.
    const std::vector<Case> cases = {
        {[](RegistrationForm&) {}, std::nullopt},
        // A mismatch is reported before everything else.
        {[](RegistrationForm& f) { f.password = "abc"; f.termsAccepted = false; }, "Passwords do not match"},
        // A short password before the terms box is looked at.
        {[](RegistrationForm& f) { f.password = f.confirmPassword = "abc"; f.termsAccepted = false; },
         "Password must be at least 8 characters"},
        {[](RegistrationForm& f) { f.termsAccepted = false; f.username = "x"; },
         "Please accept the Terms of Service and Privacy Policy to continue", true},
        {[](RegistrationForm& f) { f.username = "x"; }, "Username must be at least 3 characters"},
        {[](RegistrationForm& f) { f.username = ""; }, "Username must be at least 3 characters"},
        {[](RegistrationForm& f) { f.username = "a/b/c"; }, "Username may only contain letters, numbers, _, - and ."},
    };
    for (const auto& c : cases) {
        RegistrationForm form = good;
        c.change(form);
        const FormCheck check = checkRegistrationForm(form);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.highlightTerms, c.highlight);
    }
}

TEST(SignInRules, NewPasswordChecks) {
    // New passwords need six characters, not the eight that registration needs, and these texts
    // end with a full stop.
    EXPECT_EQ(checkNewPassword("12345", "12345").error, "Password must be at least 6 characters.");
    EXPECT_EQ(checkNewPassword("123456", "123457").error, "Passwords do not match.");
    EXPECT_FALSE(checkNewPassword("123456", "123456").error);
}

using SignInFlowsTest = SessionFixture;

TEST_F(SignInFlowsTest, SignInSavesCredentialsOnlyWithoutAPasswordChange) {
    session().start();
    loop.runUntilIdle();
    // A required password change gives a result carrying only that flag, and nothing is saved to
    // the secret store.
    setRouteFor("/api/auth/login", 200, R"({"user":{"id":"u1"},"token":"t","mustChangePassword":true})");
    auto result = run([&](auto done) { account->flows.signIn("ann", "temp-pw", done); });
    EXPECT_EQ(result.toJson(), (Json{{"mustChangePassword", true}}));
    EXPECT_FALSE(secrets.peek("saved_u"));
    EXPECT_FALSE(secrets.peek("saved_p"));

    setRouteFor("/api/auth/login", 200, R"({"user":{"id":"u1"},"token":"t"})");
    result = run([&](auto done) { account->flows.signIn("ann", "real-pw", done); });
    EXPECT_FALSE(result.error);
    EXPECT_EQ(secrets.peek("saved_u"), "ann");
    EXPECT_EQ(secrets.peek("saved_p"), "real-pw");

    // A refused sign-in passes the server's error text through and keeps the password saved by the
    // earlier success.
    setRouteFor("/api/auth/login", 401, R"({"error":"Invalid credentials"})");
    result = run([&](auto done) { account->flows.signIn("ann", "wrong", done); });
    EXPECT_EQ(result.error, "Invalid credentials");
    EXPECT_EQ(secrets.peek("saved_p"), "real-pw");
}

TEST_F(SignInFlowsTest, SubmitRegistrationChecksAvailabilityThenRegisters) {
    // The fields carry stray spaces and a capitalised username. The initiate body checked below
    // shows the name and email trimmed and the username lower-cased.
    const RegistrationForm form{"  Jo Doe ", " jo@x.test ", "Johnny", "longenough", "longenough", true};
    setRouteFor("/api/auth/check-username", 200, R"({"available":false})");
    // With no availability passed in, the flow asks the server. A "taken" answer stops the flow
    // before registration is initiated.
    auto result = run([&](auto done) { account->flows.submitRegistration(form, std::nullopt, done); });
    EXPECT_EQ(result.error, "Username is already taken");
    EXPECT_TRUE(http.requestsTo("/register/initiate").empty());

    result = run([&](auto done) {
        // A known unavailable result that is passed in gets its own text, different from the
        // server check's text.
        account->flows.submitRegistration(form, UsernameAvailability{false, std::nullopt}, done);
    });
    EXPECT_EQ(result.error, "Please choose an available username");

    // A failed availability check does not block the flow: registration still goes on to initiate.
    setRouteFor("/api/auth/check-username", 500, "");
    setRouteFor("/api/auth/register/initiate", 200, "{}");
    result = run([&](auto done) { account->flows.submitRegistration(form, std::nullopt, done); });
    EXPECT_FALSE(result.error);
    auto initiate = http.requestsTo("/register/initiate");
    ASSERT_EQ(initiate.size(), 1u);
    // Besides the normalised fields, the body carries a fixed terms version.
    EXPECT_EQ(Json::parse(*initiate[0].body), (Json{{"name", "Jo Doe"},
                                                    {"email", "jo@x.test"},
                                                    {"username", "johnny"},
                                                    {"password", "longenough"},
                                                    {"termsVersion", "2026-08-29"}}));

    RegistrationForm noTerms = form;
    noTerms.termsAccepted = false;
    result = run([&](auto done) { account->flows.submitRegistration(noTerms, std::nullopt, done); });
    // An unticked terms box shows up in the result JSON as highlightTerms.
    EXPECT_EQ(result.toJson()["highlightTerms"], true);
}

TEST_F(SignInFlowsTest, SetNewPasswordPostsThroughTheSharedClient) {
    startSignedIn();
    ASSERT_TRUE(state().isAuthenticated());
    // Any failure status maps to one generic text, and the server's own error body is not shown.
    setRouteFor("/api/auth/change-password", 500, R"({"error":"boom"})");
    auto result = run([&](auto done) { account->flows.setNewPassword("ann", "newpass", "newpass", done); });
    EXPECT_EQ(result.error, "Failed to update password. Please try again.");
    auto request = http.requestsTo("/api/auth/change-password").back();
    // The user id comes from the restored user u-7 and the bearer from the stored tok-A, so the
    // request goes through the signed-in shared client.
    EXPECT_EQ(Json::parse(*request.body), (Json{{"userId", "u-7"}, {"newPassword", "newpass"}}));
    EXPECT_EQ(request.headers.back().second, "Bearer tok-A");

    // The same six-character rule applies here, reported with its own text.
    result = run([&](auto done) { account->flows.setNewPassword("ann", "short", "short", done); });
    EXPECT_EQ(result.error, "Password must be at least 6 characters.");

    setRouteFor("/api/auth/change-password", 200, "{}");
    result = run([&](auto done) { account->flows.setNewPassword("ann", "newpass", "newpass", done); });
    // Success leads to /setup while the ledger database is closed, and to / once it is open. The
    // given user name is saved.
    EXPECT_EQ(result.toJson(), (Json{{"next", "/setup"}}));
    EXPECT_EQ(secrets.peek("saved_u"), "ann");
    ledger.databaseOpen = true;
    result = run([&](auto done) { account->flows.setNewPassword("ann", "newpass", "newpass", done); });
    EXPECT_EQ(result.toJson(), (Json{{"next", "/"}}));

    // A reloaded page has no user name in the field: the saved one stays.
    result = run([&](auto done) { account->flows.setNewPassword("", "newpass", "newpass", done); });
    EXPECT_FALSE(result.error);
    EXPECT_EQ(secrets.peek("saved_u"), "ann");
}

TEST_F(SignInFlowsTest, AccountRecoveryTexts) {
    // Mapping shown by the cases: 200 gives no error, a JSON error field is passed through, a 404
    // without one gives a generic text, a 500 with a non-JSON body names its status, and no answer
    // at all is a network error.
    const std::vector<std::tuple<std::optional<int>, std::string, std::optional<std::string>>> cases = {
        {200, R"({"ok":true})", std::nullopt},
        {404, "{}", "Something went wrong."},
        {429, R"({"error":"Too many requests"})", "Too many requests"},
        {500, "<html>", "Server error (500). Please try again."},
        {std::nullopt, "", "Network error. Please try again."},
    };
    for (const auto& [status, body, error] : cases) {
        // Each request is answered by hand inside the call, after draining the loop so that it is
        // pending, instead of through a route.
        auto result = run([&](auto done) {
            account->flows.requestAccountRecovery("a@b.test", done);
            loop.runUntilIdle();
            if (status) http.respond(*status, body);
            else http.failNext("down");
        });
        EXPECT_EQ(result.error, error) << body;
        EXPECT_EQ(Json::parse(*http.last().body), (Json{{"email", "a@b.test"}}));
    }
    // Failures were logged under the ForgotPassword tag.
    EXPECT_TRUE(logger.contains("[ForgotPassword] error:"));
}

} // namespace
} // namespace quavel::account

namespace quavel::account {
namespace {

// Adds a bridge command registry over the fixture's services, registered for a Linux user agent,
// and starts the session with nothing stored.
struct AccountCommandsTest : testing::SessionFixture {
    bridge::CommandRegistry registry;
    void SetUp() override {
        SessionFixture::SetUp();
        registerAccountCommands(registry, sink, *account, linuxPlatformKinds("Mozilla/5.0 (X11; Linux x86_64)"));
        session().start();
        loop.runUntilIdle();
    }
    std::pair<bool, Json> call(const std::string& name, const Json& args) {
        std::optional<std::pair<bool, Json>> answer;
        // The reply records ok and the value, and ok false means the command was rejected.
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& v) { answer = {ok, v}; }));
        loop.runUntilIdle();
        EXPECT_TRUE(answer) << name << " did not answer";
        return answer.value_or(std::make_pair(false, Json()));
    }
};

TEST_F(AccountCommandsTest, SignInCommandsAnswerWithResultsNeverRejections) {
    setRouteFor("/api/auth/login", 401, R"({"error":"Invalid email or password"})");
    // A refused sign-in resolves with ok true and an error field, not as a rejection, while a
    // success resolves with an empty object.
    EXPECT_EQ(call("auth.login", {{"email", "ann"}, {"password", "x"}}),
              std::make_pair(true, Json{{"error", "Invalid email or password"}}));
    setRouteFor("/api/auth/login", 200, R"({"user":{"id":"u1"},"token":"t"})");
    EXPECT_EQ(call("auth.login", {{"email", "ann"}, {"password", "x"}}), std::make_pair(true, Json::object()));
    // auth.state reflects the user from the login answer.
    EXPECT_EQ(call("auth.state", Json::object()).second["user"]["id"], "u1");
    // A malformed call is the page's fault and is rejected as such.
    EXPECT_EQ(call("auth.login", {{"email", 5}}).first, false);
}

TEST_F(AccountCommandsTest, UsernameCommandsNormaliseTheName) {
    setRouteFor("/api/auth/check-username", 200, R"({"available":true})");
    EXPECT_EQ(call("auth.checkUsername", {{"name", " John Doe "}}).second, (Json{{"available", true}}));
    // The name is normalised to "johndoe" before it goes into the query string.
    EXPECT_EQ(testing::pathOf(http.last().url), "/api/auth/check-username?username=johndoe");
    EXPECT_EQ(call("auth.usernameStatus", {{"name", "ab"}}).second,
              (Json{{"kind", "tooShort"}, {"name", "ab"}, {"message", "At least 3 characters"}}));
    // One command returns both scores: the registration level and label, and the new-password
    // level.
    EXPECT_EQ(call("auth.passwordStrength", {{"password", "Abcdefgh12"}}).second,
              (Json{{"registration", {{"level", 3}, {"label", "Strong"}}}, {"newPasswordLevel", 3}}));
}

TEST_F(AccountCommandsTest, PlatformAndRouteCommands) {
    // With the Linux user agent, the platform is reported as a desktop app on Linux whose desktop
    // platform name is "other".
    const Json platform = call("account.platform", Json::object()).second;
    EXPECT_EQ(platform["desktopPlatformName"], "other");
    EXPECT_EQ(platform["isDesktopApp"], true);
    EXPECT_EQ(platform["operatingSystem"], "Linux");
    call("host.routeChanged", {{"path", "/login?switch=true"}});
    EXPECT_EQ(account->navigator.currentRoute(), "/login?switch=true");
}

} // namespace
} // namespace quavel::account
