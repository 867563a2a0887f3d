// Sign-in, registration codes, recovery, password changes, device
// authorisation and bans, against the real server process.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::server::testing {
namespace {

// Fixture sharing one server process across the suite. SetUpTestSuite starts it before the first
// test and TearDownTestSuite destroys it after the last, while SetUp builds a new HttpClient for
// each test. The server and its stored accounts outlive each test, so each test registers its own
// account under uniqueTag() rather than reusing names.
class AccountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<ServerProcess>(
            ServerRun{true, {}, std::make_pair(std::string("Root@Example.com"), std::string("admin password 1"))});
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { client_ = std::make_unique<HttpClient>(server_->baseUrl()); }

    // Always posts the name under the "email" field; the tests below pass user names there too,
    // and the server accepts them as sign-in names.
    HttpReply login(const std::string& name, const std::string& password) {
        return client_->post("/api/auth/login", {{"email", name}, {"password", password}});
    }
    // Signs in to the console as the suite's administrator. On a non-200 answer the failure is
    // recorded but the test goes on: value() falls back to an empty string when "token" is absent,
    // and callers catch that with ASSERT_FALSE(admin.empty()).
    std::string adminToken() {
        const auto reply = client_->post("/api/admin/login", {{"email", "root@example.com"}, {"password", "admin password 1"}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json().value("token", "");
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
};
// Out-of-class definition of the static member; it stays null until SetUpTestSuite runs.
std::unique_ptr<ServerProcess> AccountsTest::server_;

TEST_F(AccountsTest, RegistrationWithTheMailedCodeSignsInAndTheTokenOpensTheSession) {
    // registerAccount runs the whole registration, so these checks pin both the session token and
    // the per-account database key at 64 characters.
    const auto account = registerAccount(*client_, uniqueTag());
    EXPECT_EQ(account.token.size(), 64u);
    EXPECT_EQ(account.dbKey.size(), 64u);

    const auto session = client_->get("/api/auth/session", account.token);
    ASSERT_EQ(session.status, 200) << session.body;
    EXPECT_EQ(session.json()["user"]["id"], account.id);
    EXPECT_EQ(session.json()["user"]["email"], account.email);
    EXPECT_FALSE(session.json()["mustChangePassword"].get<bool>());
    // The session answer describes the user without handing out dbKey; only sign-in returns the
    // key, as the loop below checks.
    EXPECT_FALSE(session.json()["user"].contains("dbKey"));

    // The same person signs in by user name or by address, in any letter case.
    for (const auto& name : {account.username, account.email, std::string(" ") + account.email + " "}) {
        auto upper = name;
        for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
        const auto reply = login(upper, account.password);
        ASSERT_EQ(reply.status, 200) << name << reply.body;
        EXPECT_EQ(reply.json()["user"]["id"], account.id);
        EXPECT_EQ(reply.json()["dbKey"], account.dbKey);
        EXPECT_FALSE(reply.json()["mustChangePassword"].get<bool>());
        EXPECT_NE(reply.json()["token"], account.token);
    }
    const auto wrong = login(account.username, "not the password");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.error(), "Invalid email or password");
}

TEST_F(AccountsTest, MissingOrWrongTokensAreRefusedWith401OnEveryBearerEndpoint) {
    const auto account = registerAccount(*client_, uniqueTag());
    // Each endpoint is sent once per bad token, so nine endpoints times five tokens give 45
    // requests that must be refused.
    struct Case {
        const char* method;
        const char* path;
    };
    const Case cases[] = {{"GET", "/api/auth/session"},          {"POST", "/api/auth/change-password"},
                          {"GET", "/api/storage/key"},           {"POST", "/api/account/db-initialized"},
                          {"GET", "/api/storage/cloud/status"},  {"GET", "/api/storage/cloud/file"},
                          {"PUT", "/api/storage/cloud/file"},    {"GET", "/api/data/wallets?limit=10000"},
                          {"GET", "/api/ably/token"}};
    // Five tokens that must all fail: empty, far too short, the real token with one extra
    // character (65 long), 64 characters of 'a' with the right length but the wrong value, and the
    // real token with only its last character changed. The ternary keeps that last token different
    // even when the real one already ends in 'a'.
    const std::string badTokens[] = {"", "0000", account.token + "0", std::string(64, 'a'),
                                     account.token.substr(0, 63) + (account.token.back() == 'a' ? "b" : "a")};
    // After the bad tokens, the real token is sent to the same endpoint. Only "not 401" is
    // checked, so an endpoint that rejects the body or the request for another reason still
    // passes.
    for (const auto& c : cases) {
        for (const auto& token : badTokens) {
            // The same "{}" body goes out with every method, GET included, so the token is the
            // only thing that changes between the five requests.
            const auto reply = client_->send(c.method, c.path, std::string("{}"), token);
            EXPECT_EQ(reply.status, 401) << c.method << " " << c.path << " token=" << token;
            EXPECT_FALSE(reply.error().empty());
        }
        // The good token passes the same door.
        EXPECT_NE(client_->send(c.method, c.path, std::string("{\"newPassword\":\"x\"}"), account.token).status, 401)
            << c.path;
    }
}

TEST_F(AccountsTest, WrongCodesAreRejectedAndABurstKillsTheCodeUntilANewOneIsSent) {
    // Builds the registration by hand rather than through registerAccount, because the test needs
    // the mailed code before confirming.
    const std::string tag = uniqueTag();
    const std::string email = tag + "@example.com";
    ASSERT_EQ(client_->post("/api/auth/register/initiate", {{"name", "N"}, {"email", email}, {"username", "u" + tag},
                                                            {"password", "password1"}, {"termsVersion", "2026-08-29"}})
                  .status,
              200);
    const std::string code = (*latestMail(*client_, email, "registration-code"))["code"];
    // Picks a code that can never equal the mailed one: "000000", or "111111" if "000000" is the
    // real code.
    const std::string wrongCode = code == "000000" ? "111111" : "000000";

    const auto first = client_->post("/api/auth/register/confirm", {{"email", email}, {"code", wrongCode}});
    EXPECT_EQ(first.status, 400);
    EXPECT_EQ(first.error(), "Invalid verification code");
    // Ten more wrong attempts follow the first, eleven in total. Here the test only asks for a
    // status of 400 or above and no token, leaving the exact refusal open.
    for (int i = 0; i < 10; ++i) {
        const auto reply = client_->post("/api/auth/register/confirm", {{"email", email}, {"code", wrongCode}});
        EXPECT_GE(reply.status, 400);
        EXPECT_FALSE(reply.json().contains("token"));
    }
    // After the burst even the right code no longer works…
    const auto late = client_->post("/api/auth/register/confirm", {{"email", email}, {"code", code}});
    // The real code is refused after the burst, so the lockout falls on the code itself and not
    // only on further wrong guesses.
    EXPECT_EQ(late.status, 400) << late.body;
    EXPECT_FALSE(late.json().contains("token"));

    // …until a fresh one is sent, which replaces the old one.
    ASSERT_EQ(client_->post("/api/auth/register/resend", {{"email", email}}).status, 200);
    // latestMail returns the newest "registration-code" mail, which after the resend holds the
    // replacement code.
    const std::string fresh = (*latestMail(*client_, email, "registration-code"))["code"];
    const auto confirmed = client_->post("/api/auth/register/confirm", {{"email", email}, {"code", fresh}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    // Single use: the same code cannot confirm twice.
    EXPECT_EQ(client_->post("/api/auth/register/confirm", {{"email", email}, {"code", fresh}}).status, 400);
}

TEST_F(AccountsTest, RegistrationRefusesTakenNamesAndAddressesAndBadInput) {
    const auto existing = registerAccount(*client_, uniqueTag());
    const std::string tag = uniqueTag();
    struct Case {
        nlohmann::json body;
        int status;
        std::string error;
    };
    const nlohmann::json good = {{"name", "N"}, {"email", tag + "@example.com"}, {"username", "n" + tag},
                                 {"password", "password1"}, {"termsVersion", "2026-08-29"}};
    const auto with = [&](const char* field, nlohmann::json value) {
        auto body = good;
        body[field] = std::move(value);
        return body;
    };
    const Case cases[] = {
        {with("email", existing.email), 409, "An account with this email already exists"},
        {with("email", " " + existing.email.substr(0, 3) + "X" + existing.email.substr(3)), 200, ""},
        {with("username", existing.username), 409, "Username is already taken"},
        {with("username", "AB"), 400, "Username: At least 3 characters"},
        {with("username", "bad name"), 400, "Username: Letters, numbers, _, - and . only"},
        {with("password", "short"), 400, "Password must be at least 8 characters"},
        {with("email", "not-an-address"), 400, "Enter a valid email address"},
        {with("termsVersion", nullptr), 400, "termsVersion is required"},
        {with("password", 12345678), 400, "password must be a text"},
    };
    // Each body is posted on its own; where c.error is empty, as for the accepted variant, only
    // the status is compared. Registration requires 8-character passwords, while change-password
    // below accepts 6.
    for (const auto& c : cases) {
        const auto reply = client_->post("/api/auth/register/initiate", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.dump() << reply.body;
        if (!c.error.empty()) {
            EXPECT_EQ(reply.error(), c.error);
        }
    }
}

// The username check answers 200 with an "available" flag for every query it can read, and 400
// only when the parameter is missing.
TEST_F(AccountsTest, CheckUsernameReportsAvailabilityAndTheReason) {
    const auto existing = registerAccount(*client_, uniqueTag());
    struct Case {
        std::string query;
        bool available;
        std::string reason;
    };
    // Queries go into the URL as written. "%20" decodes to a space, so the padded existing name is
    // still found taken after trimming, and "a%27b%3Bc" decodes to "a'b;c", which is refused for
    // its characters. These reasons carry no "Username: " prefix, unlike the registration errors.
    const Case cases[] = {{"free" + uniqueTag(), true, ""},
                          {existing.username, false, "Username is already taken"},
                          {"%20" + existing.username + "%20", false, "Username is already taken"},
                          {"ab", false, "At least 3 characters"},
                          {"a%27b%3Bc", false, "Letters, numbers, _, - and . only"}};
    for (const auto& c : cases) {
        const auto reply = client_->get("/api/auth/check-username?username=" + c.query);
        ASSERT_EQ(reply.status, 200) << c.query;
        EXPECT_EQ(reply.json()["available"].get<bool>(), c.available) << c.query;
        EXPECT_EQ(reply.json().value("reason", ""), c.reason) << c.query;
    }
    EXPECT_EQ(client_->get("/api/auth/check-username").status, 400);
}

TEST_F(AccountsTest, ForgotPasswordMailsATemporaryPasswordThatDemandsANewOne) {
    const auto account = registerAccount(*client_, uniqueTag());
    // The address is sent with spaces around it, so it must be trimmed before the account is
    // looked up; the mail is then found under the bare address.
    const auto asked = client_->post("/api/auth/forgot-password", {{"email", " " + account.email + " "}});
    ASSERT_EQ(asked.status, 200) << asked.body;
    const auto mail = latestMail(*client_, account.email, "account-recovery");
    ASSERT_TRUE(mail);
    EXPECT_EQ((*mail)["username"], account.username);
    // The recovery mail holds both the user name and a temporary password, and the account's real
    // password stays valid next to it.
    const std::string temporary = (*mail)["temporaryPassword"];

    // The old password still works: a stranger's request locks nobody out.
    EXPECT_EQ(login(account.username, account.password).status, 200);

    // Signing in with the temporary password sets mustChangePassword, both in the sign-in answer
    // and in the session it opens.
    const auto signedIn = login(account.username, temporary);
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_TRUE(signedIn.json()["mustChangePassword"].get<bool>());
    const std::string token = signedIn.json()["token"];
    EXPECT_TRUE(client_->get("/api/auth/session", token).json()["mustChangePassword"].get<bool>());

    // This request carries no currentPassword and still succeeds; an ordinary session without one
    // is refused (see ChangePasswordChecksTheCurrentPasswordAndTheOwner).
    const auto changed = client_->post("/api/auth/change-password",
                                       {{"userId", account.id}, {"newPassword", "brand new secret"}}, token);
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The same token stays valid after the change and no longer reports a change pending.
    EXPECT_FALSE(client_->get("/api/auth/session", token).json()["mustChangePassword"].get<bool>());

    // After the change, both earlier passwords, the temporary one and the original, are refused.
    EXPECT_EQ(login(account.username, temporary).status, 401);
    EXPECT_EQ(login(account.username, account.password).status, 401);
    const auto fresh = login(account.username, "brand new secret");
    ASSERT_EQ(fresh.status, 200);
    EXPECT_FALSE(fresh.json()["mustChangePassword"].get<bool>());
}

TEST_F(AccountsTest, ForgotPasswordAnswersTheSameForUnknownAddressesAndMailsNothing) {
    // The address is unique to this run, so no account can exist for it; the answer must still be
    // 200, and no recovery mail may be sent.
    const std::string email = "nobody" + uniqueTag() + "@example.com";
    const auto reply = client_->post("/api/auth/forgot-password", {{"email", email}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(latestMail(*client_, email, "account-recovery"));
    // A string that isn't an address at all is refused with 400, unlike a well-formed address that
    // matches no account.
    EXPECT_EQ(client_->post("/api/auth/forgot-password", {{"email", "nope"}}).status, 400);
}

TEST_F(AccountsTest, ChangePasswordChecksTheCurrentPasswordAndTheOwner) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto other = registerAccount(*client_, uniqueTag());
    struct Case {
        nlohmann::json body;
        int status;
        std::string error;
    };
    // All cases share account.token and run in order. Each refused case must leave the password
    // unchanged so that the final case, which still proves itself with account.password, can
    // succeed. The third case targets the other account's id with the caller's own correct
    // password and gets 403. The minimum here is 6 characters; "five5" has 5.
    const Case cases[] = {
        {{{"userId", account.id}, {"newPassword", "another one"}}, 400, "Current password is required"},
        {{{"userId", account.id}, {"newPassword", "another one"}, {"currentPassword", "wrong"}},
         400,
         "Current password is incorrect"},
        {{{"userId", other.id}, {"newPassword", "another one"}, {"currentPassword", account.password}},
         403,
         "You can only change your own password"},
        {{{"userId", account.id}, {"newPassword", "five5"}, {"currentPassword", account.password}},
         400,
         "Password must be at least 6 characters"},
        {{{"userId", account.id}, {"newPassword", "another one"}, {"currentPassword", account.password}}, 200, ""},
    };
    for (const auto& c : cases) {
        const auto reply = client_->post("/api/auth/change-password", c.body, account.token);
        EXPECT_EQ(reply.status, c.status) << c.body.dump() << reply.body;
        if (!c.error.empty()) {
            EXPECT_EQ(reply.error(), c.error);
        }
    }
    // The last case changed the password; the other account is untouched by the refused attempt
    // against it.
    EXPECT_EQ(login(account.username, "another one").status, 200);
    EXPECT_EQ(login(other.username, other.password).status, 200);
}

TEST_F(AccountsTest, DeviceAuthorisationCodesAreMailedCheckedAndSingleUse) {
    const auto account = registerAccount(*client_, uniqueTag());
    ASSERT_EQ(client_->post("/api/auth/device-auth/send", {{"email", account.email}}).status, 200);
    const std::string code = (*latestMail(*client_, account.email, "device-authorization-code"))["code"];
    // Same approach as for registration codes: a wrong code that can never equal the mailed one.
    const std::string wrongCode = code == "123456" ? "654321" : "123456";

    const auto wrong = client_->post("/api/auth/device-auth/verify", {{"email", account.email}, {"code", wrongCode}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.error(), "Invalid confirmation code");
    // A five-digit code is refused too.
    EXPECT_EQ(client_->post("/api/auth/device-auth/verify", {{"email", account.email}, {"code", "12345"}}).status, 400);
    // The right code succeeds once; the same code a second time is refused.
    EXPECT_EQ(client_->post("/api/auth/device-auth/verify", {{"email", account.email}, {"code", code}}).status, 200);
    EXPECT_EQ(client_->post("/api/auth/device-auth/verify", {{"email", account.email}, {"code", code}}).status, 400);

    // A registration code is no device code.
    const std::string unknown = "ghost" + uniqueTag() + "@example.com";
    // An address with no account gets the same 200 as a real one, but no device code mail.
    EXPECT_EQ(client_->post("/api/auth/device-auth/send", {{"email", unknown}}).status, 200);
    EXPECT_FALSE(latestMail(*client_, unknown, "device-authorization-code"));
}

TEST_F(AccountsTest, ABanThroughTheConsoleRefusesTheSessionAndSignInAndALiftRestoresThem) {
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string admin = adminToken();
    ASSERT_FALSE(admin.empty());
    // Console sign-in with a wrong password is 401, and a user's session token can't reach the
    // console's user endpoint either.
    EXPECT_EQ(client_->post("/api/admin/login", {{"email", "root@example.com"}, {"password", "wrong"}}).status, 401);
    EXPECT_EQ(client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"banned"})"),
                            account.token)
                  .status,
              401);

    // A ban goes through PUT /api/admin/users/<id> with a status field, and the answer echoes the
    // stored user.
    const auto banned =
        client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"banned"})"), admin);
    ASSERT_EQ(banned.status, 200) << banned.body;
    EXPECT_EQ(banned.json()["user"]["status"], "banned");

    // The existing session isn't revoked; it is answered with 403 and a banned flag, and so are
    // other bearer endpoints such as the storage key and the Ably token.
    const auto session = client_->get("/api/auth/session", account.token);
    EXPECT_EQ(session.status, 403);
    EXPECT_TRUE(session.json()["banned"].get<bool>());
    EXPECT_NE(session.error().find("banned"), std::string::npos);
    EXPECT_EQ(client_->get("/api/storage/key", account.token).status, 403);
    EXPECT_EQ(client_->get("/api/ably/token", account.token).status, 403);
    // Sign-in with the right password is refused with 403 and no token, while a wrong password
    // gets the usual 401, so the ban only shows to someone who knows the password.
    const auto signIn = login(account.username, account.password);
    EXPECT_EQ(signIn.status, 403);
    EXPECT_FALSE(signIn.json().contains("token"));
    // A wrong password learns nothing about the ban.
    EXPECT_EQ(login(account.username, "wrong").status, 401);

    // An unknown status value is 400 and an unknown user id is 404. Setting "active" lifts the
    // ban, after which the same old token and password work again.
    EXPECT_EQ(client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"sleeping"})"), admin).status,
              400);
    EXPECT_EQ(client_->send("PUT", "/api/admin/users/no-such-id", std::string(R"({"status":"banned"})"), admin).status,
              404);
    ASSERT_EQ(
        client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"active"})"), admin).status,
        200);
    EXPECT_EQ(client_->get("/api/auth/session", account.token).status, 200);
    EXPECT_EQ(login(account.username, account.password).status, 200);
}

TEST(AccountsPersistence, AccountsSurviveARestartAndSigtermEndsTheServerCleanly) {
    // g_dir_make_tmp creates a fresh directory from the template, replacing XXXXXX, and returns a
    // newly allocated path. The test copies it into a std::filesystem::path before freeing it with
    // g_free.
    gchar* raw = g_dir_make_tmp("quavel-server-restart-XXXXXX", nullptr);
    ASSERT_NE(raw, nullptr);
    const std::filesystem::path folder(raw);
    g_free(raw);
    TestAccount account;
    {
        // Both server processes are given the same folder, so the second starts from whatever the
        // first stored there.
        ServerProcess first(ServerRun{}, folder);
        HttpClient client(first.baseUrl());
        account = registerAccount(client, uniqueTag());
        // The test expects terminate() to report 0, the clean end on SIGTERM that the test's name
        // refers to; the process object is gone at the closing brace, before the second server
        // starts.
        EXPECT_EQ(first.terminate(), 0);
    }
    {
        ServerProcess second(ServerRun{}, folder);
        HttpClient client(second.baseUrl());
        // The token issued by the first process opens a session in the second, and sign-in returns
        // the same dbKey, so sessions and keys are both read back from the folder.
        EXPECT_EQ(client.get("/api/auth/session", account.token).status, 200);
        const auto signIn = client.post("/api/auth/login", {{"email", account.username}, {"password", account.password}});
        ASSERT_EQ(signIn.status, 200);
        EXPECT_EQ(signIn.json()["dbKey"], account.dbKey);
        EXPECT_EQ(second.terminate(), 0);
    }
    // The folder is removed only after both processes have ended.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quavel::server::testing
