// The settings screen's "Check Updates" through its command.
#include "account/updates/update_commands.hpp"
#include "account/updates/update_detector.hpp"
#include "bridge/bridge.hpp"
#include "updates_fixture.hpp"

namespace quavel::account::updates {
namespace {

using testing::kOrigin;

struct UpdateCheckTest : testing::UpdatesFixture {
    // Builds a fresh registry and an unstarted detector on every call, so no state carries between
    // cases and only the command itself sends a request. The loop runs until idle so the
    // asynchronous request finishes before the answer is read.
    Json check(const PlatformKinds& platform) {
        bridge::CommandRegistry registry;
        UpdateDetector detector(api, loop, logger, platform);
        registerUpdateCommands(registry, sink, detector, api, platform);
        Json answer;
        bool ok = false;
        // The reply records whether the command resolved. Every case, failed checks included, must
        // resolve with an answer object rather than reject.
        registry.dispatch("updates.check", Json::object(), bridge::Reply([&](bool resolved, const Json& value) {
                              ok = resolved;
                              answer = value;
                          }));
        loop.runUntilIdle();
        EXPECT_TRUE(ok);
        return answer;
    }
};

TEST_F(UpdateCheckTest, ResultLineForNewerSameAndFailedChecks) {
    const std::string failedText = "Could not check for updates. Please check your connection and try again.";
    const std::string latestText = "You are running the latest version of Quavel.";
    struct Case {
        std::string name;
        platform::HttpResult answer;
        Json expected;
    };
    // Every failure gives this same answer whatever its cause: failed set, with no version and no
    // download address.
    const Json failed = {
        {"newer", false}, {"failed", true}, {"version", nullptr}, {"message", failedText}, {"downloadUrl", nullptr}};
    // The running version defaults to 1.0.4, so 1.0.6 and v1.1.0 are newer and v1.0.4 is the same.
    // The message adds a v only when the version lacks one, while the version field keeps the
    // server's text.
    const Case cases[] = {
        {"newer",
         testing::releaseAnswer({{"version", "1.0.6"}}),
         {{"newer", true},
          {"failed", false},
          {"version", "1.0.6"},
          {"message", "New version v1.0.6 is available!"},
          {"downloadUrl", std::string(kOrigin) + "/#download"}}},
        {"newer with a leading v",
         testing::releaseAnswer({{"version", "v1.1.0"}}),
         {{"newer", true},
          {"failed", false},
          {"version", "v1.1.0"},
          {"message", "New version v1.1.0 is available!"},
          {"downloadUrl", std::string(kOrigin) + "/#download"}}},
        {"same",
         testing::releaseAnswer({{"version", "v1.0.4"}}),
         {{"newer", false},
          {"failed", false},
          {"version", "v1.0.4"},
          {"message", latestText},
          {"downloadUrl", std::string(kOrigin) + "/#download"}}},
        {"server error", testing::FakeHttpClient::response(500, R"({"error":"boom"})"), failed},
        {"nothing published", testing::FakeHttpClient::response(404, R"({"error":"none"})"), failed},
        {"unreachable", testing::unreachable(), failed},
        {"not JSON", testing::FakeHttpClient::response(200, "<html></html>"), failed},
        {"no version", testing::releaseAnswer({{"platforms", Json::object()}}), failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serverAnswer = c.answer;
        EXPECT_EQ(check(testing::platformNamed("other")), c.expected);
    }
}

// Even with a disk image published, the settings check links macOS to the download section; only
// Windows gets its own download path.
TEST_F(UpdateCheckTest, TheDownloadAddressIsTheSettingsOneForEachPlatform) {
    serverAnswer = testing::releaseAnswer(
        {{"version", "1.0.6"}, {"platforms", {{"mac", {{"dmg", {{"url", "/d/Quavel.dmg"}}}}}}}});
    const std::pair<std::string, std::string> cases[] = {
        {"other", "/#download"}, {"darwin", "/#download"}, {"win32", "/api/download/windows"}};
    for (const auto& [platform, path] : cases)
        EXPECT_EQ(check(testing::platformNamed(platform))["downloadUrl"], std::string(kOrigin) + path) << platform;
}

// The comparison uses the appVersion from the platform kinds passed in, not a fixed version.
TEST_F(UpdateCheckTest, ComparesWithTheRunningVersion) {
    publish("1.0.6");
    EXPECT_FALSE(check(testing::platformNamed("other", "1.0.6"))["newer"].get<bool>());
    EXPECT_TRUE(check(testing::platformNamed("other", "1.0.5"))["newer"].get<bool>());
}

TEST_F(UpdateCheckTest, TheCheckSendsNoToken) {
    secrets.store(kTokenKey, "tok-1", {});
    // Lets the store's queued work on the loop finish so the token is held before the check, and
    // the request must still go out without an Authorization header.
    loop.runUntilIdle();
    publish("1.0.6");
    check(testing::platformNamed("other"));
    const auto sent = http.requestsTo("/api/releases/latest");
    ASSERT_EQ(sent.size(), 1u);
    for (const auto& [name, value] : sent[0].headers) EXPECT_NE(name, "Authorization");
}

} // namespace
} // namespace quavel::account::updates
