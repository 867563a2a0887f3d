// Maintenance mode: which routes it closes (the rule on route patterns), and
// the real server switched into it and out again from the console.
#include "api/maintenance.hpp"
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::server::testing {
namespace {

// servesUsers takes a route pattern, and true means maintenance closes it. The cases cover each
// closed user area, the areas left open, and prefixes that only look like open ones.
TEST(MaintenanceRule, ClosesTheUsersRoutesAndLeavesTheConsoleReleasesDownloadsAndTestsOpen) {
    struct Case {
        const char* pattern;
        bool closed;
    };
    const Case cases[] = {
        {"/api/auth/login", true},
        {"/api/auth/register/initiate", true},
        {"/api/storage/cloud/file", true},
        {"/api/data/{table}", true},
        {"/api/ably/token", true},
        {"/api/ai/chat", true},
        {"/api/account/db-initialized", true},
        {"/api/admin/login", false},
        {"/api/admin/users/{id}/reset-password", false},
        {"/api/releases/latest", false},
        {"/api/download/windows", false},
        {"/api/dev/outbox", false},
        {"/", false},
        // A user area merely starting with an open area's name is still closed.
        {"/api/administration", true},
        {"/api/devices", true},
    };
    // Streaming the pattern names the failing case in the output.
    for (const auto& c : cases) EXPECT_EQ(servesUsers(c.pattern), c.closed) << c.pattern;
}

// Surrounding spaces are trimmed, and an empty or blank name falls back to Quavel.
TEST(MaintenanceRule, TheMessageNamesTheAppOrQuavel) {
    EXPECT_EQ(maintenanceText(""), "Quavel is down for maintenance. Please try again later.");
    EXPECT_EQ(maintenanceText("   "), "Quavel is down for maintenance. Please try again later.");
    EXPECT_EQ(maintenanceText(" Family Books "), "Family Books is down for maintenance. Please try again later.");
}

// The address scripts/run gives the first administrator: a host without a dot.
const std::pair<std::string, std::string> kAdministrator{"admin@localhost", "operator password"};

// Each test gets its own server with a first administrator and signs in as them. The admin token
// is what setMaintenance sends.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh server per test, so settings changed in one test never reach another.
        server_ = std::make_unique<ServerProcess>(ServerRun{true, {}, kAdministrator});
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        const auto reply =
            client_->post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
        ASSERT_EQ(reply.status, 200) << reply.body;
        admin_ = reply.json()["token"];
    }
    // Sends a PUT of the given settings with the admin token, keeping settings not named in it as
    // the server stores them.
    void setMaintenance(const nlohmann::json& settings) {
        const auto reply = client_->send("PUT", "/api/admin/settings", settings.dump(), admin_);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string admin_;
};

TEST_F(MaintenanceTest, UsersGetTheMessageWhileTheConsoleReleasesAndOpenConnectionsKeepWorking) {
    // The account and the realtime connection are set up before maintenance starts, since both of
    // their sign-in routes close afterwards.
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string realtimeToken = client_->get("/api/ably/token", account.token).json()["token"];
    RealtimeSocket socket;
    ASSERT_TRUE(socket.connect(server_->port(), "format=json&v=6&access_token=" + realtimeToken));
    // The connection must be fully open before maintenance starts.
    ASSERT_TRUE(socket.next()); // CONNECTED

    setMaintenance({{"maintenance_mode", "1"}});
    struct Call {
        const char* method;
        std::string path;
        std::optional<std::string> body;
        std::string token;
        std::string contentType = "application/json";
    };
    const nlohmann::json registration = {{"name", "N"},
                                         {"email", "new" + uniqueTag() + "@example.com"},
                                         {"username", "n" + uniqueTag()},
                                         {"password", "password1"},
                                         {"termsVersion", "2026-08-29"}};
    // Every call must get 503 with the maintenance text and "maintenance": true.
    const Call closed[] = {
        {"POST", "/api/auth/login",
         nlohmann::json{{"email", account.username}, {"password", account.password}}.dump(), ""},
        {"POST", "/api/auth/register/initiate", registration.dump(), ""},
        {"GET", "/api/auth/check-username?username=someone", std::nullopt, ""},
        {"GET", "/api/auth/session", std::nullopt, account.token},
        {"GET", "/api/storage/key", std::nullopt, account.token},
        {"GET", "/api/storage/cloud/status", std::nullopt, account.token},
        {"PUT", "/api/storage/cloud/file", std::string("bytes"), account.token, "application/octet-stream"},
        {"GET", "/api/data/wallets?limit=10", std::nullopt, account.token},
        {"GET", "/api/ably/token", std::nullopt, account.token},
        // Even without a token or with a body of the wrong type: the pause comes first.
        {"GET", "/api/auth/session", std::nullopt, ""},
        {"POST", "/api/auth/forgot-password", std::string("email=x"), "", "text/plain"},
    };
    // Each call uses its own method, body, token and content type.
    for (const auto& call : closed) {
        const auto reply = client_->send(call.method, call.path, call.body, call.token, call.contentType);
        EXPECT_EQ(reply.status, 503) << call.method << " " << call.path << reply.body;
        EXPECT_EQ(reply.error(), "Quavel is down for maintenance. Please try again later.") << call.path;
        EXPECT_EQ(reply.json().value("maintenance", false), true) << call.path;
    }

    // The console, the release check, the download page and the test hooks answer as usual.
    EXPECT_EQ(client_->get("/api/admin/stats", admin_).status, 200);
    EXPECT_EQ(client_->get("/api/admin/users", admin_).status, 200);
    EXPECT_EQ(client_->get("/api/admin/settings", admin_).json()["maintenance_mode"], "1");
    const auto release = client_->get("/api/releases/latest");
    // A 404 with the normal message shows the route ran as usual instead of answering 503.
    EXPECT_EQ(release.status, 404) << release.body;
    EXPECT_EQ(release.error(), "No release has been published.");
    EXPECT_EQ(client_->get("/").status, 200);
    EXPECT_EQ(client_->get("/api/dev/outbox?to=" + account.email).status, 200);
    EXPECT_EQ(client_->post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}})
                  .status,
              200);
    // Unknown addresses stay unknown.
    EXPECT_EQ(client_->get("/api/no-such-thing").status, 404);

    // An open realtime connection is left alone.
    socket.send({{"action", 10}, {"channel", "quavel"}});
    const auto attached = socket.next();
    ASSERT_TRUE(attached);
    // The socket opened before maintenance still gets a reply to the frame just sent.
    EXPECT_EQ((*attached)["action"], 11) << attached->dump();

    // The operator's app name is the one users read.
    setMaintenance({{"app_name", "Family Books"}});
    // The app name is changed while maintenance is still on, and the new name shows up in the next
    // 503 message.
    EXPECT_EQ(client_->get("/api/auth/session", account.token).error(),
              "Family Books is down for maintenance. Please try again later.");

    // Switching maintenance off reopens the routes at once.
    setMaintenance({{"maintenance_mode", "0"}});
    EXPECT_EQ(client_->get("/api/auth/session", account.token).status, 200);
    const auto signIn = client_->post("/api/auth/login", {{"email", account.username}, {"password", account.password}});
    EXPECT_EQ(signIn.status, 200) << signIn.body;
    // The same registration, with the same email and username, that got 503 earlier now succeeds.
    EXPECT_EQ(client_->post("/api/auth/register/initiate", registration).status, 200);
}

} // namespace
} // namespace quavel::server::testing
