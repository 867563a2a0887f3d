// Hostile and broken input: the server answers each with a JSON error, never
// crashes and never signs anyone in.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::server::testing {
namespace {

// One server runs for the whole suite, and one account, made in the first SetUp, is shared by all
// its tests. After each test, TearDown signs that account in to show that nothing the test sent
// stopped the server or spoiled the stored accounts.
class RobustnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<ServerProcess>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        // account_ is static, so only the first test registers it; later tests reuse its user
        // name, password, id and token.
        if (!account_) account_ = std::make_unique<TestAccount>(registerAccount(*client_, uniqueTag()));
    }
    void TearDown() override {
        // A failing ASSERT ends TearDown here, so the sign-in check below is skipped once the
        // process has gone.
        ASSERT_TRUE(server_->running()) << "the server died";
        const auto stillFine =
            client_->post("/api/auth/login", {{"email", account_->username}, {"password", account_->password}});
        EXPECT_EQ(stillFine.status, 200) << "accounts were damaged";
    }

    static std::unique_ptr<ServerProcess> server_;
    static std::unique_ptr<TestAccount> account_;
    std::unique_ptr<HttpClient> client_;
};
std::unique_ptr<ServerProcess> RobustnessTest::server_;
std::unique_ptr<TestAccount> RobustnessTest::account_;

// These are eight endpoints that read a JSON body; the malformed, oversized and content-type tests
// send their inputs to every one of them.
const char* const kJsonEndpoints[] = {"/api/auth/login",           "/api/auth/register/initiate",
                                      "/api/auth/register/confirm", "/api/auth/register/resend",
                                      "/api/auth/forgot-password",  "/api/auth/device-auth/send",
                                      "/api/auth/device-auth/verify", "/api/admin/login"};

TEST_F(RobustnessTest, MalformedBodiesGetA400WithAJsonError) {
    // The bodies cover bad syntax, top levels that are not objects, a trailing comma, bytes that
    // are not UTF-8, 20000 levels of nested arrays, objects or arrays where texts belong, and
    // texts holding a NUL.
    const std::string bodies[] = {"{bad",
                                  "[1,2,3]",
                                  "\"text\"",
                                  "42",
                                  "null",
                                  "{\"email\": \"a@b.co\",}",
                                  "{\"email\": \"\xff\xfe@b.co\", \"password\": \"x\"}",
                                  std::string(20000, '[') + std::string(20000, ']'),
                                  "{\"email\": {\"$ne\": null}, \"password\": {\"$ne\": null}}",
                                  "{\"email\": [\"a@b.co\"], \"password\": true}",
                                  "{\"email\": \"a\\u0000@b.co\", \"password\": \"x\", \"code\": \"1\\u00002345\"}"};
    // Eight endpoints times eleven bodies makes 88 requests, and each must get a 400, a non-empty
    // error and no token.
    for (const char* path : kJsonEndpoints) {
        for (const auto& body : bodies) {
            const auto reply = client_->send("POST", path, body);
            EXPECT_EQ(reply.status, 400) << path << " " << body.substr(0, 60) << " → " << reply.body;
            EXPECT_FALSE(reply.error().empty()) << path << " " << body.substr(0, 60);
            EXPECT_FALSE(reply.json().contains("token"));
        }
    }
}

TEST_F(RobustnessTest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    // The email field alone is 70 × 1024 = 71680 characters, and every endpoint must answer it
    // with 413.
    const std::string huge = "{\"email\": \"" + std::string(70 * 1024, 'a') + "\", \"password\": \"x\"}";
    for (const char* path : kJsonEndpoints) {
        const auto reply = client_->send("POST", path, huge);
        EXPECT_EQ(reply.status, 413) << path;
        EXPECT_FALSE(reply.error().empty());
    }
    // Without a stated length the body is counted as it streams in.
    std::string chunked = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    const std::string piece(8192, 'x');
    // Each chunk begins with its size in hex, and 2000 is 8192, the length of piece. Twenty chunks
    // therefore carry 163840 bytes, and the final 0 chunk ends the body.
    for (int i = 0; i < 20; ++i) chunked += "2000\r\n" + piece + "\r\n";
    chunked += "0\r\n\r\n";
    const std::string reply = rawExchange(server_->port(), chunked);
    // rfind with position 0 can only match at the very start, so this checks that the status line
    // itself says 413.
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 80);
}

TEST_F(RobustnessTest, JsonEndpointsTakeOnlyJsonBodiesWhatAWebPageCanSendWithoutAskingIsRefused) {
    // A page in the user's browser may POST text/plain, a form or no type at
    // all to this server without a preflight; never application/json.
    const std::string refused[] = {"text/plain",
                                   "",
                                   "application/x-www-form-urlencoded",
                                   "multipart/form-data; boundary=x",
                                   "text/plain; charset=utf-8",
                                   "text/json",
                                   "application/jsonp"};
    // The credentials are valid, so any refusal below comes from the content type alone.
    const std::string signIn = nlohmann::json{{"email", account_->username}, {"password", account_->password}}.dump();
    std::vector<std::string> paths(std::begin(kJsonEndpoints), std::end(kJsonEndpoints));
    paths.push_back("/api/auth/change-password");
    for (const auto& path : paths) {
        for (const auto& type : refused) {
            // Nine paths times seven types makes 63 requests, each carrying the account's token
            // and each expected to get 415 with no token in the reply.
            const auto reply = client_->send("POST", path, signIn, account_->token, type);
            EXPECT_EQ(reply.status, 415) << path << " as \"" << type << "\"";
            EXPECT_FALSE(reply.error().empty());
            EXPECT_FALSE(reply.json().contains("token"));
        }
    }
    const auto put = client_->send("PUT", "/api/admin/users/" + account_->id, std::string(R"({"status":"banned"})"),
                                   account_->token, "text/plain");
    EXPECT_EQ(put.status, 415);
    // Parameters and letter case of the JSON type are fine.
    for (const std::string type : {"application/json; charset=utf-8", "Application/JSON", " application/json ;q=1"}) {
        // No token is passed here, so the 200 comes from the credentials in the body.
        const auto reply = client_->send("POST", "/api/auth/login", signIn, {}, type);
        EXPECT_EQ(reply.status, 200) << type << reply.body;
    }
    // Raw and bodiless requests are not JSON endpoints.
    EXPECT_EQ(client_->send("POST", "/api/account/db-initialized", std::nullopt, account_->token).status, 200);
    EXPECT_EQ(
        client_
            ->send("PUT", "/api/storage/cloud/file", std::string("bytes"), account_->token, "application/octet-stream")
            .status,
        200);
}

TEST_F(RobustnessTest, SqlLikeTextIsJustTextAndLetsNobodyIn) {
    // One of these texts is built from the shared account's real user name followed by a quote and
    // a comment marker.
    const std::string attacks[] = {"' OR '1'='1",
                                   "admin'--",
                                   "\" OR 1=1 --",
                                   "x'; DROP TABLE accounts; --",
                                   account_->username + "' --",
                                   "%' OR username LIKE '%"};
    for (const auto& attack : attacks) {
        // Each text is tried as the user name, once with itself as the password and once with a
        // fixed quote-based password: six texts times two makes twelve sign-ins, all of which must
        // be 401.
        for (const auto& password : {attack, std::string("' OR '1'='1")}) {
            const auto reply = client_->post("/api/auth/login", {{"email", attack}, {"password", password}});
            EXPECT_EQ(reply.status, 401) << attack;
            EXPECT_FALSE(reply.json().contains("token"));
        }
        const auto registered = client_->post("/api/auth/register/initiate", {{"name", attack},
                                                                              {"email", uniqueTag() + "@example.com"},
                                                                              {"username", attack},
                                                                              {"password", "password1"},
                                                                              {"termsVersion", attack}});
        EXPECT_EQ(registered.status, 400) << attack;
        // With no reserved characters allowed, g_uri_escape_string percent-encodes the quotes,
        // spaces, percent signs and semicolons, so each text arrives as one query value. The
        // caller owns the result and frees it with g_free.
        gchar* escaped = g_uri_escape_string(attack.c_str(), nullptr, FALSE);
        const auto check = client_->get("/api/auth/check-username?username=" + std::string(escaped));
        g_free(escaped);
        EXPECT_EQ(check.status, 200);
        // Each of these texts must be reported as not available.
        EXPECT_FALSE(check.json()["available"].get<bool>()) << attack;
        EXPECT_EQ(client_->post("/api/auth/register/confirm", {{"email", attack}, {"code", "123456"}}).status, 400);
    }
    // A name made of SQL is stored and given back as written.
    const std::string tag = uniqueTag();
    const std::string sqlName = "Robert'); DROP TABLE accounts;--";
    // Only the name field holds SQL here; the user name is plain, and the request must be
    // accepted.
    ASSERT_EQ(client_->post("/api/auth/register/initiate", {{"name", sqlName},
                                                           {"email", tag + "@example.com"},
                                                           {"username", "bobby" + tag},
                                                           {"password", "password1"},
                                                           {"termsVersion", "2026-08-29"}})
                  .status,
              200);
}

TEST_F(RobustnessTest, UnknownFieldsChangeNothing) {
    const auto other = registerAccount(*client_, uniqueTag());
    // The extra fields name the shared account's id and token and several flags, but the email
    // belongs to a second account and the password is wrong.
    const nlohmann::json sneaky = {{"email", other.username},        {"password", "wrong password"},
                                   {"userId", account_->id},         {"token", account_->token},
                                   {"mustChangePassword", false},    {"admin", true},
                                   {"status", "active"},             {"dbKey", "x"}};
    const auto reply = client_->post("/api/auth/login", sneaky);
    EXPECT_EQ(reply.status, 401);
    EXPECT_FALSE(reply.json().contains("token"));

    // Extra fields on a good request are ignored, not obeyed.
    auto good = sneaky;
    good["password"] = other.password;
    const auto signedIn = client_->post("/api/auth/login", good);
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(signedIn.json()["user"]["id"], other.id);
    // The id and dbKey returned must be the second account's own, so neither the userId nor the
    // dbKey that were sent changed whom the sign-in served.
    EXPECT_EQ(signedIn.json()["dbKey"], other.dbKey);
}

TEST_F(RobustnessTest, ABurstOfWrongCodesNeverSucceeds) {
    const auto target = registerAccount(*client_, uniqueTag());
    ASSERT_EQ(client_->post("/api/auth/device-auth/send", {{"email", target.email}}).status, 200);
    // The real code is read from the outbox so that the loop can leave it out.
    const std::string code = (*latestMail(*client_, target.email, "device-authorization-code"))["code"];
    int accepted = 0;
    for (int guess = 0; guess < 200; ++guess) {
        char text[8];
        // The guesses step by 4999: 0 gives "000000", 1 gives "004999" and 199 gives "994801". The
        // 200 values never exceed 999999, are all distinct, and fit in text as six digits plus the
        // NUL.
        std::snprintf(text, sizeof text, "%06d", guess * 4999 % 1000000);
        if (code == text) continue;
        const auto reply = client_->post("/api/auth/device-auth/verify", {{"email", target.email}, {"code", text}});
        if (reply.status == 200) ++accepted;
        EXPECT_FALSE(reply.error().empty());
    }
    EXPECT_EQ(accepted, 0);
    // After the burst, even the correct code must not be accepted.
    EXPECT_NE(client_->post("/api/auth/device-auth/verify", {{"email", target.email}, {"code", code}}).status, 200);
}

TEST_F(RobustnessTest, OddRequestsGetJsonErrors) {
    struct Case {
        const char* method;
        std::string path;
        std::optional<std::string> body;
        std::string token;
        int status;
    };
    // A 10000-character bearer token and a normal user's token on an admin route must both be
    // answered with 401.
    const Case cases[] = {
        {"DELETE", "/api/auth/login", std::nullopt, "", 405},
        {"GET", "/api/auth/login", std::nullopt, "", 405},
        {"GET", "/api/nothing/here", std::nullopt, "", 404},
        {"GET", "/api/auth/session", std::nullopt, std::string(10000, 'b'), 401},
        {"PUT", "/api/admin/users/" + account_->id, std::string(R"({"status":"banned"})"), account_->token, 401},
    };
    for (const auto& c : cases) {
        const auto reply = client_->send(c.method, c.path, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        EXPECT_FALSE(reply.error().empty()) << c.path;
    }
    // Requests that are not proper HTTP are refused by the HTTP layer itself.
    const std::string garbage = rawExchange(server_->port(), "THIS IS NOT HTTP\r\n\r\n");
    // "HTTP/1.1" is 8 characters long, so finding " 400 " at index 8 means the status line itself
    // says 400.
    EXPECT_EQ(garbage.find(" 400 "), 8u) << garbage.substr(0, 60);
    // The slashes around the dot segments are percent-encoded, and the test requires a 400 rather
    // than any file being served.
    const std::string climbing = rawExchange(
        server_->port(), "GET /api/data/..%2F..%2Fetc%2Fpasswd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(climbing.find(" 400 "), 8u) << climbing.substr(0, 60);
}

TEST(DevEndpoints, AreAbsentWithoutTheDevOption) {
    // This server is built from an explicit ServerRun. On it, every dev route, including the
    // outbox the registration tests read their mail from, must give 404.
    ServerProcess server(ServerRun{false, {}, std::nullopt});
    HttpClient client(server.baseUrl());
    EXPECT_EQ(client.get("/api/dev/outbox").status, 404);
    EXPECT_EQ(client.post("/api/dev/account-status", {{"account", "x"}, {"status", "banned"}}).status, 404);
    EXPECT_EQ(client.post("/api/dev/legacy-data", {{"account", "x"}, {"table", "wallets"}, {"rows", nlohmann::json::array()}})
                  .status,
              404);
    // The ordinary endpoints are there.
    EXPECT_EQ(client.get("/api/auth/check-username?username=someone").status, 200);
}

} // namespace
} // namespace quavel::server::testing
