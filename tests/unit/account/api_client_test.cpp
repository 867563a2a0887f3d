/*
 * Unit tests of ApiClient, the account area's shared request function, run against a
 * FakeHttpClient on a virtual event loop with in-memory secret and settings stores. The fixture
 * signs in by writing a token and a stored user, and fetchAnswered drives one request through
 * get(), answers it and runs the loop. Each test then checks the outgoing request, what the caller
 * received, and the side effects: removed session data, raised account events and navigation
 * events on the sink. The last tests cover ApiConfig's address building and the naming of the
 * desktop platform.
 */
#include "account/api_client.hpp"
#include "account_fakes.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <gtest/gtest.h>

namespace quavel::account {
namespace {

using testing::FakeHttpClient;
using testing::RecordingEventSink;

// The navigator reports through the recording sink, so a navigation shows up as an "app.navigate"
// event; the two counters record each raise of the account events connected in SetUp().
struct ApiClientTest : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeHttpClient http{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    AccountEvents events;
    RecordingEventSink sink;
    PageNavigator navigator{&sink};
    ApiClient api{ApiConfig("https://api.example.test", "rt.example.test"), http, secrets, settings, logger, events,
                  navigator};
    int bannedRaised = 0;
    int expiredRaised = 0;

    void SetUp() override {
        events.accountBanned.connect([this] { ++bannedRaised; });
        events.sessionExpired.connect([this] { ++expiredRaised; });
    }
    // The loop runs after the writes so that anything the loop-backed secret store queued has
    // finished before a request reads the token.
    void signIn() {
        secrets.store(kTokenKey, "tok-123", {});
        settings.set(kUserKey, R"({"id":"u1"})");
        loop.runUntilIdle();
    }
    // Sends one request through the shared function and answers it.
    platform::HttpResult fetchAnswered(int status, const std::string& body) {
        platform::HttpResult seen;
        api.get("/api/data/x", [&](platform::HttpResult r) { seen = std::move(r); });
        loop.runUntilIdle();
        http.respond(status, body);
        loop.runUntilIdle();
        return seen;
    }
};

// Expected order: Content-Type first because there is a body, then the caller's headers in the
// order given, and the bearer token last.
TEST_F(ApiClientTest, HeadersComeInOrderContentTypeCallerThenBearer) {
    signIn();
    ApiRequest request;
    request.method = "POST";
    request.body = R"({"a":1})";
    request.headers = {{"X-Trace", "t1"}, {"Accept", "application/json"}};
    api.apiFetch("/api/ai/chat", request, [](platform::HttpResult) {});
    loop.runUntilIdle();
    ASSERT_EQ(http.count(), 1u);
    const platform::HttpHeaders expected = {{"Content-Type", "application/json"},
                                            {"X-Trace", "t1"},
                                            {"Accept", "application/json"},
                                            {"Authorization", "Bearer tok-123"}};
    EXPECT_EQ(http.last().headers, expected);
    EXPECT_EQ(http.last().url, "https://api.example.test/api/ai/chat");
    EXPECT_EQ(http.last().method, "POST");
}

// With no stored token the request still goes out, only without an Authorization header.
TEST_F(ApiClientTest, WithoutTokenNoAuthorizationHeader) {
    api.post("/api/ai/chat", Json{{"q", "hi"}}, [](platform::HttpResult) {});
    loop.runUntilIdle();
    for (const auto& [name, value] : http.last().headers) EXPECT_NE(name, "Authorization");
}

// The table expects post() and put() with no body to send "{}" with a Content-Type, get() and
// del() to send no body and no Content-Type, and every shortcut to end its headers with the bearer
// token.
TEST_F(ApiClientTest, ShortcutsShapeTheirRequests) {
    signIn();
    struct Case {
        std::function<void()> call;
        std::string method;
        std::optional<std::string> body;
        bool contentType;
    };
    const std::vector<Case> cases = {
        {[&] { api.get("/api/p", [](platform::HttpResult) {}); }, "GET", std::nullopt, false},
        {[&] { api.post("/api/p", std::nullopt, [](platform::HttpResult) {}); }, "POST", "{}", true},
        {[&] { api.post("/api/p", Json{{"k", 2}}, [](platform::HttpResult) {}); }, "POST", R"({"k":2})", true},
        {[&] { api.put("/api/p", std::nullopt, [](platform::HttpResult) {}); }, "PUT", "{}", true},
        {[&] { api.del("/api/p", [](platform::HttpResult) {}); }, "DELETE", std::nullopt, false},
    };
    for (const auto& c : cases) {
        c.call();
        loop.runUntilIdle();
        const auto& r = http.last();
        SCOPED_TRACE(c.method);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.body, c.body);
        const bool hasContentType =
            std::any_of(r.headers.begin(), r.headers.end(), [](auto& h) { return h.first == "Content-Type"; });
        EXPECT_EQ(hasContentType, c.contentType);
        EXPECT_EQ(r.headers.back(), (std::pair<std::string, std::string>{"Authorization", "Bearer tok-123"}));
    }
}

// A 401 while on another page removes the token and the stored user, raises sessionExpired once
// and asks the page to replace its route with "/login".
TEST_F(ApiClientTest, Unauthorized401ClearsSessionAndSendsPageToLogin) {
    signIn();
    navigator.setCurrentRoute("/transactions");
    auto result = fetchAnswered(401, R"({"error":"Unauthorized"})");
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->status, 401); // the caller still gets the response
    EXPECT_FALSE(secrets.peek(kTokenKey));
    EXPECT_FALSE(settings.get(kUserKey));
    EXPECT_EQ(expiredRaised, 1);
    auto nav = sink.named("app.navigate");
    ASSERT_EQ(nav.size(), 1u);
    EXPECT_EQ(nav[0].second, (Json{{"path", "/login"}, {"replace", true}}));
}

// A route starting with "/login", query included, counts as the sign-in page: the session data is
// still cleared, but no navigation is sent.
TEST_F(ApiClientTest, Unauthorized401OnLoginClearsButDoesNotNavigate) {
    signIn();
    navigator.setCurrentRoute("/login?switch=true");
    fetchAnswered(401, "");
    EXPECT_FALSE(secrets.peek(kTokenKey));
    EXPECT_FALSE(settings.get(kUserKey));
    EXPECT_TRUE(sink.named("app.navigate").empty());
}

// The table expects a ban only from a JSON object whose "error" text contains "banned" in any
// case, or whose "banned" is exactly true. A string "yes", false, HTML, an empty body and an array
// raise nothing, and in every case the caller gets the body unchanged.
TEST_F(ApiClientTest, Forbidden403RaisesBannedOnlyForBannedJson) {
    struct Case {
        std::string body;
        bool raises;
    };
    const std::vector<Case> cases = {
        {R"({"error":"Account BANNED by admin"})", true},
        {R"({"banned":true})", true},
        {R"({"banned":"yes"})", false},
        {R"({"banned":false,"error":"forbidden"})", false},
        {"<html>banned</html>", false},
        {"", false},
        {R"(["banned"])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Reset per case, since the same fixture and connection serve every row.
        bannedRaised = 0;
        auto result = fetchAnswered(403, c.body);
        EXPECT_EQ(bannedRaised, c.raises ? 1 : 0);
        ASSERT_TRUE(result.response);
        EXPECT_EQ(result.response->body, c.body);
    }
}

// Ban and session-expiry handling belong to 403 and 401 only: a 400 mentioning banned words and a
// 500 with "banned": true raise neither event.
TEST_F(ApiClientTest, BannedTextOnOtherStatusesIsLeftToTheCaller) {
    fetchAnswered(400, R"({"error":"banned words"})");
    fetchAnswered(500, R"({"banned":true})");
    EXPECT_EQ(bannedRaised, 0);
    EXPECT_EQ(expiredRaised, 0);
}

// failNext() leaves the result without a response, so the caller sees sent() as false along with
// the transport's error text.
TEST_F(ApiClientTest, NetworkFailureReachesTheCaller) {
    platform::HttpResult seen;
    api.get("/api/x", [&](platform::HttpResult r) { seen = std::move(r); });
    loop.runUntilIdle();
    http.failNext("Connection refused");
    loop.runUntilIdle();
    EXPECT_FALSE(seen.sent());
    EXPECT_EQ(seen.networkError, "Connection refused");
}

// sendWithBearer() still adds the token, but its 401 neither removes the token nor navigates.
TEST_F(ApiClientTest, BearerRequestsSkipTheSharedRules) {
    signIn();
    navigator.setCurrentRoute("/");
    api.sendWithBearer("/api/auth/session", ApiRequest{}, [](platform::HttpResult) {});
    loop.runUntilIdle();
    EXPECT_EQ(http.last().headers.back().second, "Bearer tok-123");
    http.respond(401, "");
    loop.runUntilIdle();
    EXPECT_TRUE(secrets.peek(kTokenKey));
    EXPECT_TRUE(sink.named("app.navigate").empty());
}

TEST(ApiConfig, EnvironmentOverridesTheBuildSetting) {
    // Builds a lookup over a fixed map in place of the process environment; a missing name gives
    // nullopt.
    auto env = [](std::map<std::string, std::string> values) {
        return [values](const char* name) -> std::optional<std::string> {
            auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    };
    // An empty environment yields the build's own origin, which must not be empty.
    const ApiConfig built = ApiConfig::fromBuild(env({}));
    EXPECT_FALSE(built.apiOrigin().empty());
    const ApiConfig local =
        ApiConfig::fromBuild(env({{"QUAVEL_API_ORIGIN", "http://127.0.0.1:9999/"}, {"QUAVEL_REALTIME_HOST", "127.0.0.1:9999"}}));
    // The trailing slash of the overriding origin is dropped, so apiUrl() joins paths without a
    // double slash.
    EXPECT_EQ(local.apiOrigin(), "http://127.0.0.1:9999");
    EXPECT_EQ(local.apiUrl("/api/auth/login"), "http://127.0.0.1:9999/api/auth/login");
    // An empty override counts as no override and keeps the build setting.
    const ApiConfig empty = ApiConfig::fromBuild(env({{"QUAVEL_API_ORIGIN", ""}}));
    EXPECT_EQ(empty.apiOrigin(), built.apiOrigin());
}

TEST(ApiConfig, RealtimeAddressesUseTlsExceptOnLoopback) {
    struct Case {
        std::string host;
        std::string ws;
        std::string rest;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:8787", "ws://127.0.0.1:8787/?q", "http://127.0.0.1:8787/keys"},
        {"localhost:1", "ws://localhost:1/?q", "http://localhost:1/keys"},
        {"main.realtime.example.net", "wss://main.realtime.example.net/?q", "https://main.realtime.example.net/keys"},
        {"localhost.evil.example", "wss://localhost.evil.example/?q", "https://localhost.evil.example/keys"},
        {"wss://rt.example:443", "wss://rt.example:443/?q", "https://rt.example:443/keys"},
        {"http://10.0.0.2:80", "ws://10.0.0.2:80/?q", "http://10.0.0.2:80/keys"},
    };
    for (const auto& c : cases) {
        ApiConfig config("https://x", c.host);
        EXPECT_EQ(config.realtimeUrl("q"), c.ws) << c.host;
        EXPECT_EQ(config.realtimeRestUrl("/keys"), c.rest) << c.host;
    }
}

TEST(PlatformKinds, DesktopPlatformNameFollowsReportThenUserAgent) {
    struct Case {
        std::string reported;
        std::string agent;
        std::string name;
    };
    // A reported "win32" or "darwin" wins over the user agent. For "linux" or an empty report the
    // agent decides: Macintosh gives darwin, Windows gives win32, and anything else, even with
    // AppleWebKit in it, gives "other".
    const std::vector<Case> cases = {
        {"win32", "X11; Linux", "win32"},
        {"darwin", "", "darwin"},
        {"linux", "Mozilla/5.0 (Macintosh; Intel Mac OS X)", "darwin"},
        {"", "Mozilla/5.0 (Windows NT 10.0; Win64)", "win32"},
        {"linux", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopPlatformName(c.reported, c.agent), c.name) << c.agent;
    // A Linux agent makes a desktop host and app whose platform name is "other".
    const PlatformKinds kinds = linuxPlatformKinds("Mozilla/5.0 (X11; Linux x86_64)");
    EXPECT_TRUE(kinds.isDesktopHost);
    EXPECT_TRUE(kinds.isDesktopApp);
    EXPECT_EQ(kinds.desktopPlatformName, "other");
    EXPECT_EQ(kinds.appVersion, "1.0.4");
}

} // namespace
} // namespace quavel::account
