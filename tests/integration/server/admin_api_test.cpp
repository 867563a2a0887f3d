// The console's account endpoints (figures, list, password reset, deletion)
// against the real server process. Bans are in server_accounts_test.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

namespace quavel::server::testing {
namespace {

// The numeric "action" codes the tests send or compare in realtime frames.
constexpr int kConnected = 4, kError = 9, kAttach = 10, kAttached = 11, kMessage = 15;
// The administrator the server is started with, and whose credentials each test uses to sign in.
const std::pair<std::string, std::string> kAdministrator{"console@example.com", "console password 1"};

class AdminApiTest : public ::testing::Test {
protected:
    // A single server process is shared by the whole suite, so accounts persist between tests.
    // Tests use unique tags and compare stats as differences. The log is kept so a test can search
    // it.
    static void SetUpTestSuite() {
        ServerRun run;
        run.administrator = kAdministrator;
        run.keepLog = true;
        server_ = std::make_unique<ServerProcess>(run);
    }
    // Releases the shared process after the last test of the suite.
    static void TearDownTestSuite() { server_.reset(); }
    // Each test gets a fresh client and administrator token. The ASSERT ends the test early if the
    // administrator cannot sign in.
    void SetUp() override {
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        const auto reply =
            client_->post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
        ASSERT_EQ(reply.status, 200) << reply.body;
        admin_ = reply.json()["token"];
    }

    HttpReply login(const std::string& name, const std::string& password) {
        return client_->post("/api/auth/login", {{"email", name}, {"password", password}});
    }
    // The body is sent as given, so tests can send malformed ones.
    HttpReply resetPassword(const std::string& id, const nlohmann::json& body) {
        return client_->post("/api/admin/users/" + id + "/reset-password", body, admin_);
    }
    HttpReply deleteUser(const std::string& id) { return client_->send("DELETE", "/api/admin/users/" + id, {}, admin_); }
    // Uses EXPECT rather than ASSERT, so a failed call is reported and the caller still gets
    // whatever JSON came back.
    nlohmann::json stats() {
        const auto reply = client_->get("/api/admin/stats", admin_);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }
    // Rows get ids 1 to rows and amounts 0, 10, 20 and so on. They are written through the
    // development endpoint, so the counts come from a known table.
    void seedLegacy(const TestAccount& account, const std::string& table, int rows) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < rows; ++i) list.push_back({{"id", i + 1}, {"amount", 10 * i}});
        const auto reply =
            client_->post("/api/dev/legacy-data", {{"account", account.id}, {"table", table}, {"rows", list}});
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
    // A realtime connection of the account, attached to the account channel.
    std::unique_ptr<RealtimeSocket> attachedSocket(const TestAccount& account) {
        const std::string token = client_->get("/api/ably/token", account.token).json().value("token", "");
        auto socket = std::make_unique<RealtimeSocket>();
        EXPECT_TRUE(socket->connect(server_->port(), "format=json&v=6&heartbeats=true&access_token=" + token));
        const auto hello = socket->next();
        EXPECT_TRUE(hello && (*hello)["action"] == kConnected);
        socket->send({{"action", kAttach}, {"channel", "quavel"}});
        const auto attached = socket->next();
        EXPECT_TRUE(attached && (*attached)["action"] == kAttached);
        return socket;
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string admin_;
};
// Definition of the static member shared across the suite.
std::unique_ptr<ServerProcess> AdminApiTest::server_;

TEST_F(AdminApiTest, EveryAccountEndpointNeedsTheAdministratorToken) {
    const auto user = registerAccount(*client_, uniqueTag());
    struct Case {
        const char* method;
        std::string path;
        std::optional<std::string> body;
    };
    // Every administrator endpoint, with a body where the method carries one. The reset case would
    // change the password if it were accepted.
    const Case cases[] = {{"GET", "/api/admin/stats", std::nullopt},
                          {"GET", "/api/admin/users", std::nullopt},
                          {"PUT", "/api/admin/users/" + user.id, R"({"status":"banned"})"},
                          {"POST", "/api/admin/users/" + user.id + "/reset-password", R"({"newPassword":"taken over 1"})"},
                          {"DELETE", "/api/admin/users/" + user.id, std::nullopt}};
    // None, junk, and a user's own session: none of them is an administrator's.
    const std::string refusedTokens[] = {"", std::string(64, 'a'), user.token};
    for (const auto& c : cases) {
        for (const auto& token : refusedTokens) {
            // Five endpoints times three tokens gives fifteen calls, and each must give 401 with
            // error text.
            const auto reply = client_->send(c.method, c.path, c.body, token);
            EXPECT_EQ(reply.status, 401) << c.method << " " << c.path << " token=" << token;
            EXPECT_FALSE(reply.error().empty());
        }
    }
    // Nothing of the refused calls happened.
    EXPECT_EQ(client_->get("/api/auth/session", user.token).status, 200);
    // The original password still works, so the refused reset left the password unchanged.
    EXPECT_EQ(login(user.username, user.password).status, 200);
}

TEST_F(AdminApiTest, StatsCountAccountsAndTheLegacyTransactionRowsTheServerHolds) {
    // The shared server already holds other tests' accounts, so only the differences from these
    // figures are checked.
    const auto before = stats();
    ASSERT_TRUE(before["totalUsers"].is_number_integer()) << before.dump();
    ASSERT_TRUE(before["totalTransactions"].is_number_integer()) << before.dump();

    const auto first = registerAccount(*client_, uniqueTag());
    const auto second = registerAccount(*client_, uniqueTag());
    seedLegacy(first, "transactions", 3);
    seedLegacy(second, "transactions", 2);
    // Wallet rows are not counted, so the transaction difference is 3 + 2 = 5.
    seedLegacy(second, "wallets", 4); // not transactions
    auto now = stats();
    EXPECT_EQ(now["totalUsers"].get<std::int64_t>() - before["totalUsers"].get<std::int64_t>(), 2);
    EXPECT_EQ(now["totalTransactions"].get<std::int64_t>() - before["totalTransactions"].get<std::int64_t>(), 5);

    // A deleted account takes its rows out of the figures.
    ASSERT_EQ(deleteUser(first.id).status, 200);
    now = stats();
    EXPECT_EQ(now["totalUsers"].get<std::int64_t>() - before["totalUsers"].get<std::int64_t>(), 1);
    EXPECT_EQ(now["totalTransactions"].get<std::int64_t>() - before["totalTransactions"].get<std::int64_t>(), 2);
}

TEST_F(AdminApiTest, TheUserListIsNewestFirstAndHoldsNoSecrets) {
    const auto older = registerAccount(*client_, uniqueTag());
    // Moves the server's clock forward between the two sign-ups, so their creation times differ
    // and the order is decidable.
    advanceServerClock(*client_, 1000);
    const auto newer = registerAccount(*client_, uniqueTag());
    // Bans the older account so the list's status field can be checked against "active".
    ASSERT_EQ(client_->send("PUT", "/api/admin/users/" + older.id, std::string(R"({"status":"banned"})"), admin_).status,
              200);

    const auto reply = client_->get("/api/admin/users", admin_);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto users = reply.json();
    ASSERT_TRUE(users.is_array());
    // The key set must match exactly, so any added field in a listed user fails.
    const std::set<std::string> fields = {"id", "name", "username", "email", "status", "date_created"};
    std::optional<std::size_t> olderAt, newerAt;
    // Starts at the largest value, so the first entry always passes the non-increasing check.
    std::int64_t previousCreated = INT64_MAX;
    for (std::size_t i = 0; i < users.size(); ++i) {
        const auto& user = users[i];
        std::set<std::string> keys;
        for (const auto& [key, value] : user.items()) keys.insert(key);
        EXPECT_EQ(keys, fields) << user.dump();
        const std::int64_t created = user["date_created"].get<std::int64_t>();
        EXPECT_LE(created, previousCreated) << "not newest first at " << i;
        previousCreated = created;
        if (user["id"] == older.id) olderAt = i;
        if (user["id"] == newer.id) newerAt = i;
    }
    ASSERT_TRUE(olderAt && newerAt);
    EXPECT_LT(*newerAt, *olderAt);
    const auto& listed = users[*olderAt];
    EXPECT_EQ(listed["email"], older.email);
    EXPECT_EQ(listed["username"], older.username);
    // The listed name is "User " followed by the username from its fifth character on.
    EXPECT_EQ(listed["name"], "User " + older.username.substr(4));
    EXPECT_EQ(listed["status"], "banned");
    EXPECT_EQ(users[*newerAt]["status"], "active");
    // The creation time is on a milliseconds scale; a seconds value would be about a thousand
    // times smaller.
    EXPECT_GT(listed["date_created"].get<std::int64_t>(), 1'600'000'000'000);
    // Neither the account key, nor a session, nor a password's hash.
    for (const auto& secret : {older.dbKey, older.token, newer.dbKey, newer.token, std::string("$argon2id$")})
        EXPECT_EQ(reply.body.find(secret), std::string::npos) << secret;
}

TEST_F(AdminApiTest, AResetEndsEverySessionAndTheNextSignInMustChooseANewPassword) {
    const auto account = registerAccount(*client_, uniqueTag());
    // A second session and a realtime token, both taken before the reset, to show that the reset
    // ends each of them.
    const auto otherSignIn = login(account.username, account.password);
    ASSERT_EQ(otherSignIn.status, 200);
    const std::string otherSession = otherSignIn.json()["token"];
    const std::string realtimeToken = client_->get("/api/ably/token", account.token).json()["token"];

    struct Refused {
        nlohmann::json body;
        int status;
        std::string error;
    };
    // Each body is refused for one reason. "seven77" is 7 characters, and the padded copy still
    // fails, so spaces are trimmed before the length check. A number is not text, and a missing
    // field is reported as missing.
    const Refused refused[] = {
        {{{"newPassword", "seven77"}}, 400, "Password must be at least 8 characters"},
        {{{"newPassword", "   seven77   "}}, 400, "Password must be at least 8 characters"},
        {{{"newPassword", 12345678}}, 400, "newPassword must be a text"},
        {nlohmann::json::object(), 400, "newPassword is required"},
    };
    for (const auto& c : refused) {
        const auto reply = resetPassword(account.id, c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.dump() << reply.body;
        EXPECT_EQ(reply.error(), c.error) << c.body.dump();
    }
    // An unknown account gives 404 even with an acceptable password.
    EXPECT_EQ(resetPassword("no-such-account", {{"newPassword", "long enough 1"}}).status, 404);
    // Nothing changed so far.
    EXPECT_EQ(client_->get("/api/auth/session", account.token).status, 200);

    // The padding is trimmed, which is why the sign-in below uses the text without spaces.
    const auto reset = resetPassword(account.id, {{"newPassword", "  set by the operator  "}});
    ASSERT_EQ(reset.status, 200) << reset.body;
    for (const auto& token : {account.token, otherSession})
        EXPECT_EQ(client_->get("/api/auth/session", token).status, 401);
    // A realtime token issued before the reset now gets an error frame on connect.
    RealtimeSocket socket;
    ASSERT_TRUE(socket.connect(server_->port(), "format=json&v=6&access_token=" + realtimeToken));
    const auto refusedSocket = socket.next();
    ASSERT_TRUE(refusedSocket);
    EXPECT_EQ((*refusedSocket)["action"], kError) << refusedSocket->dump();

    // The old password no longer signs in.
    EXPECT_EQ(login(account.username, account.password).status, 401);
    const auto signedIn = login(account.username, "set by the operator");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_TRUE(signedIn.json()["mustChangePassword"].get<bool>());
    const std::string token = signedIn.json()["token"];
    EXPECT_TRUE(client_->get("/api/auth/session", token).json()["mustChangePassword"].get<bool>());
    // Until the user chooses their own, every sign-in asks for it.
    EXPECT_TRUE(login(account.email, "set by the operator").json()["mustChangePassword"].get<bool>());

    // The session opened with it may set the new one without the current password.
    const auto changed = client_->post("/api/auth/change-password", {{"newPassword", "mine again 1"}}, token);
    ASSERT_EQ(changed.status, 200) << changed.body;
    const auto own = login(account.username, "mine again 1");
    ASSERT_EQ(own.status, 200);
    EXPECT_FALSE(own.json()["mustChangePassword"].get<bool>());
    // Once the user has chosen a password, the operator's one is refused.
    EXPECT_EQ(login(account.username, "set by the operator").status, 401);

    // The reset is logged, but the password given for it never appears in the log.
    const std::string log = server_->serverLog();
    EXPECT_NE(log.find("[admin] password reset by an administrator"), std::string::npos);
    EXPECT_EQ(log.find("set by the operator"), std::string::npos);
}

TEST_F(AdminApiTest, ADeletedAccountLosesSessionsCloudCopyAndDataAndItsAddressCanRegisterAgain) {
    const std::string tag = uniqueTag();
    const auto account = registerAccount(*client_, tag);
    const auto bystander = registerAccount(*client_, uniqueTag());
    // Content unique to this tag, stored as the account's cloud copy.
    const std::string sealed = "sealed ledger bytes of " + tag;
    ASSERT_EQ(client_->send("PUT", "/api/storage/cloud/file", sealed, account.token, "application/octet-stream").status,
              200);
    ASSERT_TRUE(client_->get("/api/storage/cloud/status", account.token).json()["hasCloudDatabase"].get<bool>());
    // The copy is checked on disk under the server's data folder, named after the account id.
    const auto cloudFile = server_->serverDataDir() / "cloud" / (account.id + ".bin");
    ASSERT_TRUE(std::filesystem::exists(cloudFile));
    seedLegacy(account, "wallets", 2);
    const auto secondSession = login(account.username, account.password).json()["token"].get<std::string>();
    // A wrong password leaves a counted attempt keyed to the account.
    EXPECT_EQ(login(account.username, "not it").status, 401);
    // Attached before the deletion, so the notice can be read from it.
    auto socket = attachedSocket(account);

    const auto deleted = deleteUser(account.id);
    ASSERT_EQ(deleted.status, 200) << deleted.body;

    // The next frame is the deletion notice. Its data is a JSON string naming the deleted user's
    // id.
    const auto notice = socket->next();
    ASSERT_TRUE(notice);
    EXPECT_EQ((*notice)["action"], kMessage) << notice->dump();
    EXPECT_EQ((*notice)["messages"][0]["name"], "account-deleted");
    EXPECT_EQ(nlohmann::json::parse((*notice)["messages"][0]["data"].get<std::string>())["userId"], account.id);

    // Both sessions are refused, at the session endpoint and at both storage endpoints.
    for (const auto& token : {account.token, secondSession}) {
        EXPECT_EQ(client_->get("/api/auth/session", token).status, 401);
        EXPECT_EQ(client_->get("/api/storage/cloud/status", token).status, 401);
        EXPECT_EQ(client_->get("/api/storage/cloud/file", token).status, 401);
    }
    EXPECT_EQ(login(account.username, account.password).status, 401);
    EXPECT_FALSE(std::filesystem::exists(cloudFile));
    // A second deletion, and a ban, of the removed account both find nothing.
    EXPECT_EQ(deleteUser(account.id).status, 404);
    EXPECT_EQ(client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"banned"})"), admin_).status,
              404);
    for (const auto& user : client_->get("/api/admin/users", admin_).json()) EXPECT_NE(user["id"], account.id);

    // The same address and user name make a new, empty account.
    const auto again = registerAccount(*client_, tag);
    // The new account gets a different id and key, and none of the old account's cloud copy or
    // wallet rows.
    EXPECT_NE(again.id, account.id);
    EXPECT_NE(again.dbKey, account.dbKey);
    const auto status = client_->get("/api/storage/cloud/status", again.token).json();
    EXPECT_FALSE(status["hasCloudDatabase"].get<bool>()) << status.dump();
    EXPECT_EQ(client_->get("/api/storage/cloud/file", again.token).status, 404);
    EXPECT_EQ(client_->get("/api/data/wallets?limit=10000", again.token).json()["data"], nlohmann::json::array());

    // Nobody else lost anything.
    EXPECT_EQ(client_->get("/api/auth/session", bystander.token).status, 200);
}

} // namespace
} // namespace quavel::server::testing
