// The background detector in virtual time, with its commands and event.
#include "account/updates/update_commands.hpp"
#include "account/updates/update_detector.hpp"
#include "bridge/bridge.hpp"
#include "updates_fixture.hpp"

#include <memory>

namespace quavel::account::updates {
namespace {

using namespace std::chrono_literals;
using testing::kOrigin;

// Outcome of one dispatched command: whether it resolved, and the value it gave.
struct Answer {
    bool ok = false;
    Json value;
};

// Each test gets one detector for a Linux-like platform with its commands registered. The detector
// is not started, so each test chooses when checks begin.
struct UpdateDetectorTest : testing::UpdatesFixture {
    bridge::CommandRegistry registry;
    std::unique_ptr<UpdateDetector> detector;

    void SetUp() override {
        UpdatesFixture::SetUp();
        detector = std::make_unique<UpdateDetector>(api, loop, logger, testing::platformNamed("other"));
        registerUpdateCommands(registry, sink, *detector, api, testing::platformNamed("other"));
    }
    std::size_t releaseRequests() const { return http.requestsTo("/api/releases/latest").size(); }
    // Dispatches a command with no arguments and runs the loop until idle, so the reply and any
    // events it causes are in place on return. If the command never replies, ok stays false.
    Answer call(const std::string& name) {
        Answer answer;
        registry.dispatch(name, Json::object(),
                          bridge::Reply([&](bool ok, const Json& value) { answer = Answer{ok, value}; }));
        loop.runUntilIdle();
        return answer;
    }
    // Version of the notice the state command reports, or null when no notice is shown.
    Json shownVersion() {
        const Json notice = call("updates.state").value.at("notice");
        return notice.is_null() ? Json() : notice.at("version");
    }
    // Lets the next periodic check run.
    void nextCheck() { loop.advance(kCheckPeriod); }
    // Payloads of every updates-changed event sent so far, in the order the sink holds them.
    std::vector<Json> changes() const {
        std::vector<Json> out;
        for (const auto& [name, payload] : sink.named(kUpdatesChangedEvent)) out.push_back(payload);
        return out;
    }
};

TEST_F(UpdateDetectorTest, ChecksTwoSecondsAfterStartThenEveryFourHours) {
    detector->start();
    // The first check fires at exactly two seconds: no request at 1999 ms, then one request a
    // millisecond later.
    loop.advance(1999);
    EXPECT_EQ(releaseRequests(), 0u);
    loop.advance(1);
    ASSERT_EQ(releaseRequests(), 1u);
    const auto request = http.requestsTo("/api/releases/latest").front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, std::string(kOrigin) + "/api/releases/latest");
    for (const auto& [name, value] : request.headers) EXPECT_NE(name, "Authorization");

    // The period is counted from the first check, so the second request comes one full period
    // after it.
    loop.advance(kCheckPeriod - 1ms);
    EXPECT_EQ(releaseRequests(), 1u);
    loop.advance(1ms);
    EXPECT_EQ(releaseRequests(), 2u);
    nextCheck();
    EXPECT_EQ(releaseRequests(), 3u);
}

TEST_F(UpdateDetectorTest, TimersStopWhenTheDetectorGoesAway) {
    // One lifetime ends before the first check and the other between the first and second, so at
    // most one request is sent. Destroying the detector must leave no pending timer and cause no
    // further requests.
    for (const auto lifetime : {1000ms, 2000ms + kCheckPeriod / 2}) {
        SCOPED_TRACE(lifetime.count());
        auto local = std::make_unique<UpdateDetector>(api, loop, logger, testing::platformNamed("other"));
        local->start();
        const std::size_t before = releaseRequests();
        loop.advance(lifetime);
        local.reset();
        EXPECT_EQ(loop.pendingTimers(), 0u);
        const std::size_t after = releaseRequests();
        loop.advance(3 * kCheckPeriod);
        EXPECT_EQ(releaseRequests(), after);
        EXPECT_LE(after - before, 1u);
    }
}

TEST_F(UpdateDetectorTest, AnAnswerArrivingAfterTheDetectorIsGoneIsIgnored) {
    // With no route the fake holds each request until the test responds to it.
    http.setRoute({}); // answers wait for the test
    publish("1.0.6");
    detector->start();
    loop.advance(kFirstCheckDelay);
    ASSERT_EQ(http.pending(), 1u);
    // The request is still outstanding when the detector is destroyed, and its late answer must
    // raise no event.
    detector.reset();
    http.respond(200, R"({"version":"1.0.6"})");
    loop.runUntilIdle();
    EXPECT_TRUE(changes().empty());
}

TEST_F(UpdateDetectorTest, FailedChecksAreQuietAndLoggedAtDebugLevel) {
    struct Case {
        platform::HttpResult answer;
        std::string detail;
    };
    const Case cases[] = {
        {testing::unreachable(), "Connection refused"},
        {testing::FakeHttpClient::response(500, R"({"error":"boom"})"), "HTTP 500"},
        {testing::FakeHttpClient::response(404, R"({"error":"No release has been published."})"), "HTTP 404"},
        {testing::FakeHttpClient::response(200, "<html>"), "the answer is not JSON"},
        {testing::FakeHttpClient::response(200, R"({"platforms":{}})"), "the answer names no version"},
    };
    detector->start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].detail);
        serverAnswer = cases[i].answer;
        logger.clear();
        // The first case waits for the first check and each later one waits one more period, so
        // every case is seen by exactly one check.
        loop.advance(i == 0 ? kFirstCheckDelay : kCheckPeriod);
        ASSERT_EQ(logger.entries().size(), 1u);
        EXPECT_EQ(logger.entries()[0].level, platform::LogLevel::Debug);
        // Every failure logs one debug entry with the same text, and the reason goes into the
        // detail.
        EXPECT_EQ(logger.entries()[0].text, "[DesktopUpdateDetector] Check failed:");
        EXPECT_EQ(logger.entries()[0].detail, cases[i].detail);
        EXPECT_TRUE(changes().empty());
        EXPECT_TRUE(shownVersion().is_null());
    }
}

// A notice carries the release version as sent, the running version, the platform line, the size
// for that platform and the notice download address. The state answer and the event payload are
// the same object.
TEST_F(UpdateDetectorTest, ANewerReleaseBecomesTheNoticeAndALaterOneReplacesIt) {
    serverAnswer = testing::releaseAnswer(
        {{"version", "v1.0.5"}, {"platforms", {{"linux", {{"package", {{"sizeFormatted", "70.5 MB"}}}}}}}});
    detector->start();
    loop.advance(kFirstCheckDelay);
    const Json expected = {{"notice",
                            {{"version", "v1.0.5"},
                             {"currentVersion", "1.0.4"},
                             {"platformName", "Linux"},
                             {"size", "70.5 MB"},
                             {"downloadUrl", std::string(kOrigin) + "/#download"}}}};
    EXPECT_EQ(call("updates.state").value, expected);
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0], expected);

    nextCheck(); // the same release again: nothing changes
    EXPECT_EQ(changes().size(), 1u);

    publish("1.0.6");
    nextCheck();
    EXPECT_EQ(shownVersion(), "1.0.6");
    ASSERT_EQ(changes().size(), 2u);
    // The newer release names no platforms, so its notice has a null size.
    EXPECT_TRUE(changes()[1]["notice"]["size"].is_null());
}

TEST_F(UpdateDetectorTest, ReleasesNotNewerThanTheRunningVersionShowNothing) {
    detector->start();
    for (const std::string version : {"1.0.4", "v1.0.4", "1.0.3", "1.0.4.9", "0.9"}) {
        publish(version);
        // Advancing by more than a period makes at least one check run for each version.
        loop.advance(kFirstCheckDelay + kCheckPeriod);
        EXPECT_TRUE(shownVersion().is_null()) << version;
    }
    EXPECT_TRUE(changes().empty());
}

TEST_F(UpdateDetectorTest, DismissedStaysHiddenOnThisPageAndTheDismissedVersionAfterAReload) {
    publish("1.0.5");
    detector->start();
    loop.advance(kFirstCheckDelay);
    ASSERT_EQ(shownVersion(), "1.0.5");

    // Dismissing hides the notice at once and sends an event whose notice is null.
    const Answer dismissed = call("updates.dismiss");
    EXPECT_TRUE(dismissed.ok);
    EXPECT_TRUE(dismissed.value["notice"].is_null());
    EXPECT_TRUE(changes().back()["notice"].is_null());

    publish("1.0.6"); // a later check finds a newer release: still hidden on this page
    nextCheck();
    EXPECT_TRUE(shownVersion().is_null());

    // A reload clears the page's hidden state, so a release newer than the dismissed one shows
    // again and an event is sent.
    registry.pageReloaded(); // a reload offers the newer release
    EXPECT_EQ(shownVersion(), "1.0.6");
    EXPECT_EQ(changes().back()["notice"]["version"], "1.0.6");

    // Once a version is dismissed, a reload does not bring back that same version.
    publish("1.0.5"); // the dismissed version is never offered again in this run
    call("updates.dismiss");
    registry.pageReloaded();
    EXPECT_TRUE(shownVersion().is_null());
}

// After a reload, a check that finds the dismissed version again neither shows it nor sends an
// event.
TEST_F(UpdateDetectorTest, AfterAReloadTheDismissedReleaseItselfStaysHidden) {
    publish("1.0.5");
    detector->start();
    loop.advance(kFirstCheckDelay);
    call("updates.dismiss");
    const std::size_t before = changes().size();
    registry.pageReloaded();
    nextCheck();
    EXPECT_TRUE(shownVersion().is_null());
    EXPECT_EQ(changes().size(), before);
}

TEST_F(UpdateDetectorTest, ARestartedProgramOffersTheDismissedVersionAgain) {
    publish("1.0.5");
    detector->start();
    loop.advance(kFirstCheckDelay);
    call("updates.dismiss");

    // A new run: a fresh detector remembers nothing of the last one.
    UpdateDetector next(api, loop, logger, testing::platformNamed("other"));
    // The dismissal belongs to the old detector, so the fresh one offers 1.0.5 at its first check.
    next.start();
    loop.advance(kFirstCheckDelay);
    ASSERT_TRUE(next.notice());
    EXPECT_EQ(next.notice()->version, "1.0.5");
}

// A dismissal made while no notice is shown still hides what the next check finds, but only until
// the page reloads.
TEST_F(UpdateDetectorTest, DismissingBeforeAnythingIsFoundHidesLaterFindsOnThisPageOnly) {
    detector->start();
    call("updates.dismiss");
    publish("1.0.5");
    loop.advance(kFirstCheckDelay);
    EXPECT_TRUE(shownVersion().is_null());
    registry.pageReloaded();
    EXPECT_EQ(shownVersion(), "1.0.5");
}

} // namespace
} // namespace quavel::account::updates
