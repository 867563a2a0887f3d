/*
 * Tests drive a RealtimeClient through a fake WebSocket client and a virtual event loop, so posted
 * work runs only on runUntilIdle and time moves only on advance. The fixture builds URLs by
 * prefixing the query string and answers token requests asynchronously, either from queued answers
 * or with a counted "tok-N". Most tests subscribe, which opens the first socket, then greet that
 * socket with a connected message carrying a key and timing details. They then feed server frames
 * and check sent frames, socket counts, states and retry timing.
 */
#include "account/realtime_client.hpp"
#include "account_fakes.hpp"
#include "platform/logger.hpp"

#include <gtest/gtest.h>

namespace quavel::account {
namespace {

using testing::FakeWebSocketClient;

struct RealtimeClientTest : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeWebSocketClient sockets{loop};
    platform::MemoryLogger logger;
    int tokenRequests = 0;
    // Each entry is a token, or nullopt with an error text; when the queue is empty the answer is
    // "tok-" plus the running request count, so the first request gets tok-1 and the second tok-2.
    std::deque<std::pair<std::optional<std::string>, std::string>> tokenAnswers; // empty: "tok-N"
    std::vector<Json> received;
    std::vector<std::string> failures;
    std::unique_ptr<RealtimeClient> client;

    void SetUp() override {
        client = std::make_unique<RealtimeClient>(
            sockets, loop, logger, [](const std::string& q) { return "ws://rt.test/?" + q; },
            [this](RealtimeClient::TokenDone done) {
                ++tokenRequests;
                // A queued answer is used once and popped, so a single failing entry affects only
                // the next request.
                auto answer = tokenAnswers.empty()
                                  ? std::make_pair(std::optional<std::string>("tok-" + std::to_string(tokenRequests)),
                                                   std::string())
                                  : tokenAnswers.front();
                if (!tokenAnswers.empty()) tokenAnswers.pop_front();
                // Delivering through the loop rather than calling done inline keeps the answer
                // pending until the test runs the loop, as a real request would be.
                loop.post([done, answer] { done(answer.first, answer.second); });
            });
    }
    // Running the loop after subscribing lets the token answer arrive, which is what makes the
    // client open its first socket.
    void subscribe() {
        client->channel("quavel").subscribe(
            "account-banned", [this](const Json& data) { received.push_back(data); },
            [this](const std::string& m) { failures.push_back(m); });
        loop.runUntilIdle();
    }
    // The details sent here, a maxIdleInterval of 15000 and a connectionStateTtl of 120000, set
    // the idle and suspension timings the tests below expect; key becomes the resume value on
    // reconnects.
    void greet(std::size_t i, const std::string& key = "key-1") {
        sockets.accept(i);
        loop.runUntilIdle();
        sockets.serverSend(i, {{"action", 4},
                               {"connectionId", "c"},
                               {"connectionDetails",
                                {{"connectionKey", key}, {"maxIdleInterval", 15000}, {"connectionStateTtl", 120000}}}});
        loop.runUntilIdle();
    }
    // Parses every frame the client wrote on socket i, in the order written.
    std::vector<Json> sentBy(std::size_t i) {
        std::vector<Json> out;
        for (auto& text : sockets.socket(i).sent) out.push_back(Json::parse(text));
        return out;
    }
};

// The client stays idle until a channel is subscribed; once connected it sends an attach (action
// 10), and action 11 from the server marks the channel attached.
TEST_F(RealtimeClientTest, ConnectsWithTokenAndProtocolParametersThenAttaches) {
    EXPECT_EQ(client->state(), RealtimeClient::State::Initialized);
    EXPECT_EQ(sockets.count(), 0u); // nothing until someone listens
    subscribe();
    ASSERT_EQ(sockets.count(), 1u);
    EXPECT_EQ(sockets.socket(0).url, "ws://rt.test/?format=json&v=6&heartbeats=true&access_token=tok-1");
    EXPECT_EQ(client->state(), RealtimeClient::State::Connecting);
    greet(0);
    EXPECT_EQ(client->state(), RealtimeClient::State::Connected);
    ASSERT_EQ(sentBy(0).size(), 1u);
    EXPECT_EQ(sentBy(0)[0], (Json{{"action", 10}, {"channel", "quavel"}}));
    sockets.serverSend(0, {{"action", 11}, {"channel", "quavel"}});
    loop.runUntilIdle();
    EXPECT_EQ(client->channel("quavel").state(), RealtimeChannel::State::Attached);
}

// Messages before the attached frame are dropped, other names and channels are skipped, and string
// data is decoded for both "json" and "utf-8/json" encodings, so userIds a, c and d arrive in
// order.
TEST_F(RealtimeClientTest, DeliversMessagesByNameWithTheirDataDecoded) {
    subscribe();
    greet(0);
    // Before ATTACHED nothing is delivered.
    sockets.serverSend(0, {{"action", 15}, {"channel", "quavel"}, {"messages", {{{"name", "account-banned"}, {"data", {{"userId", "early"}}}}}}});
    sockets.serverSend(0, {{"action", 11}, {"channel", "quavel"}});
    sockets.serverSend(0, {{"action", 15},
                           {"channel", "quavel"},
                           {"messages",
                            {{{"name", "account-banned"}, {"data", R"({"userId":"a"})"}, {"encoding", "json"}},
                             {{"name", "other"}, {"data", {{"userId", "b"}}}},
                             {{"name", "account-banned"}, {"data", {{"userId", "c"}}}},
                             {{"name", "account-banned"}, {"data", R"({"userId":"d"})"}, {"encoding", "utf-8/json"}}}}});
    sockets.serverSend(0, {{"action", 15}, {"channel", "elsewhere"}, {"messages", {{{"name", "account-banned"}, {"data", {{"userId", "e"}}}}}}});
    loop.runUntilIdle();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0]["userId"], "a");
    EXPECT_EQ(received[1]["userId"], "c");
    EXPECT_EQ(received[2]["userId"], "d");
}

// A parse failure or an encoding step it does not handle leaves the data as it came.
TEST_F(RealtimeClientTest, DecodesDataFromTheRight) {
    EXPECT_EQ(decodeMessageData(R"({"a":1})", "json"), (Json{{"a", 1}}));
    EXPECT_EQ(decodeMessageData("plain", ""), "plain");
    EXPECT_EQ(decodeMessageData("{broken", "json"), "{broken");
    EXPECT_EQ(decodeMessageData("QQ==", "json/base64"), "QQ=="); // unknown step: left as it is
}

// A refused socket puts the client in Disconnected with the next attempt exactly 3000 ms later,
// reusing the token; after 120 s of failures it becomes Suspended and retries every 10000 ms
// instead.
TEST_F(RealtimeClientTest, RetriesEveryThreeSecondsThenEveryTenWhenSuspended) {
    subscribe();
    sockets.refuse(0);
    loop.runUntilIdle();
    EXPECT_EQ(client->state(), RealtimeClient::State::Disconnected);
    loop.advance(2999);
    EXPECT_EQ(sockets.count(), 1u);
    loop.advance(1);
    ASSERT_EQ(sockets.count(), 2u);
    EXPECT_EQ(tokenRequests, 1); // the token is kept across retries
    // Keep failing until the connection state's lifetime (120 s) has passed.
    while (loop.monotonicMs() < 120000) {
        sockets.refuse(sockets.count() - 1);
        loop.runUntilIdle();
        loop.advance(3000);
    }
    sockets.refuse(sockets.count() - 1);
    loop.runUntilIdle();
    EXPECT_EQ(client->state(), RealtimeClient::State::Suspended);
    const auto attempts = sockets.count();
    loop.advance(9999);
    EXPECT_EQ(sockets.count(), attempts);
    loop.advance(1);
    EXPECT_EQ(sockets.count(), attempts + 1);
    greet(sockets.count() - 1);
    EXPECT_EQ(client->state(), RealtimeClient::State::Connected);
}

// A failed token request opens no socket and is retried after the same 3000 ms, asking for a new
// token, so the URL carries tok-2.
TEST_F(RealtimeClientTest, TokenFailureIsRetriedLikeAConnectionFailure) {
    tokenAnswers.push_back({std::nullopt, "Realtime token request failed (500)"});
    subscribe();
    EXPECT_EQ(sockets.count(), 0u);
    EXPECT_EQ(client->state(), RealtimeClient::State::Disconnected);
    loop.advance(3000);
    EXPECT_EQ(tokenRequests, 2);
    ASSERT_EQ(sockets.count(), 1u);
    EXPECT_NE(sockets.socket(0).url.find("access_token=tok-2"), std::string::npos);
}

// An error frame (action 6) with code 40142 and status 401 fetches a new token at once, destroys
// the old socket and reconnects with the connection key URL-encoded as resume, so "/" becomes
// "%2F".
TEST_F(RealtimeClientTest, ExpiredTokenIsRenewedAndTheConnectionResumed) {
    subscribe();
    greet(0, "conn-key/1");
    sockets.serverSend(0, {{"action", 6}, {"error", {{"code", 40142}, {"statusCode", 401}, {"message", "Token expired"}}}});
    loop.runUntilIdle();
    EXPECT_EQ(tokenRequests, 2);
    ASSERT_EQ(sockets.count(), 2u);
    EXPECT_TRUE(sockets.socket(0).destroyed);
    EXPECT_EQ(sockets.socket(1).url,
              "ws://rt.test/?format=json&v=6&heartbeats=true&access_token=tok-2&resume=conn-key%2F1");
    greet(1);
    EXPECT_EQ(sentBy(1).at(0), (Json{{"action", 10}, {"channel", "quavel"}})); // attached again
}

// An auth request (action 17) is answered on the same socket with a freshly requested token,
// tok-2.
TEST_F(RealtimeClientTest, AuthRequestFromTheServiceSendsAFreshToken) {
    subscribe();
    greet(0);
    sockets.serverSend(0, {{"action", 17}});
    loop.runUntilIdle();
    EXPECT_EQ(sentBy(0).back(), (Json{{"action", 17}, {"auth", {{"accessToken", "tok-2"}}}}));
}

// A server close while connected reconnects immediately with resume set to the last key and keeps
// the token, so only one token request is made.
TEST_F(RealtimeClientTest, ADropWhileConnectedResumesAtOnce) {
    subscribe();
    greet(0);
    sockets.serverClose(0);
    loop.runUntilIdle();
    ASSERT_EQ(sockets.count(), 2u);
    EXPECT_NE(sockets.socket(1).url.find("resume=key-1"), std::string::npos);
    EXPECT_EQ(tokenRequests, 1);
}

// With maxIdleInterval 15000, the client reconnects exactly 25000 ms after the last frame; the
// heartbeat at 20000 ms restarts that count.
TEST_F(RealtimeClientTest, SilenceLongerThanIdleIntervalReconnects) {
    subscribe();
    greet(0);
    loop.advance(20000);
    sockets.serverSend(0, {{"action", 0}}); // heartbeat keeps it alive
    loop.runUntilIdle();
    loop.advance(24999);
    EXPECT_EQ(sockets.count(), 1u);
    loop.advance(1);
    EXPECT_EQ(sockets.count(), 2u);
    EXPECT_TRUE(sockets.socket(0).destroyed);
}

// A socket that opens but gets no connected greeting within 10000 ms counts as failed, and the
// usual 3000 ms retry follows.
TEST_F(RealtimeClientTest, NoConnectedGreetingInTimeCountsAsFailure) {
    subscribe();
    sockets.accept(0);
    loop.runUntilIdle();
    loop.advance(10000);
    EXPECT_EQ(client->state(), RealtimeClient::State::Disconnected);
    loop.advance(3000);
    EXPECT_EQ(sockets.count(), 2u);
}

// A channel error (action 9 with a channel) reaches the subscriber as "message (code)" and fails
// the channel; a connection error with code 40101 discards the token, so the next attempt requests
// a new one.
TEST_F(RealtimeClientTest, ChannelErrorReachesSubscribersAndConnectionErrorDropsTheToken) {
    subscribe();
    greet(0);
    sockets.serverSend(0, {{"action", 9}, {"channel", "quavel"}, {"error", {{"code", 40160}, {"message", "not permitted"}}}});
    loop.runUntilIdle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "not permitted (40160)");
    EXPECT_EQ(client->channel("quavel").state(), RealtimeChannel::State::Failed);

    sockets.serverSend(0, {{"action", 9}, {"error", {{"code", 40101}, {"message", "invalid credentials"}}}});
    loop.runUntilIdle();
    loop.advance(3000);
    EXPECT_EQ(tokenRequests, 2);
}

// Close sends action 7, destroys the socket and schedules no further attempts, checked over 60000
// ms.
TEST_F(RealtimeClientTest, CloseSendsCloseAndStopsRetrying) {
    subscribe();
    greet(0);
    client->close();
    EXPECT_EQ(sentBy(0).back(), (Json{{"action", 7}}));
    EXPECT_TRUE(sockets.socket(0).destroyed);
    EXPECT_EQ(client->state(), RealtimeClient::State::Closed);
    loop.advance(60000);
    EXPECT_EQ(sockets.count(), 1u);
}

// A socket that opens after close leaves the state Closed, and destroying the client leaves no
// timer that opens another socket.
TEST_F(RealtimeClientTest, LateAnswersAfterCloseAreIgnored) {
    subscribe();
    client->close();
    sockets.accept(0);
    loop.runUntilIdle();
    EXPECT_EQ(client->state(), RealtimeClient::State::Closed);
    client.reset();
    loop.advance(60000);
    EXPECT_EQ(sockets.count(), 1u);
}

} // namespace
} // namespace quavel::account

namespace quavel::account {
namespace {

// Only the first expiry renews the token at once; an expiry on the renewed connection waits for
// the 3000 ms retry, giving a third socket and a third token request.
TEST_F(RealtimeClientTest, ARefusedFreshTokenWaitsForTheRetryTimeout) {
    subscribe();
    greet(0);
    const Json expired = {{"action", 6}, {"error", {{"code", 40142}, {"statusCode", 401}}}};
    sockets.serverSend(0, expired);
    loop.runUntilIdle();
    ASSERT_EQ(sockets.count(), 2u); // renewed at once
    sockets.accept(1);
    loop.runUntilIdle();
    sockets.serverSend(1, expired);
    loop.runUntilIdle();
    EXPECT_EQ(sockets.count(), 2u); // not again at once
    EXPECT_EQ(client->state(), RealtimeClient::State::Disconnected);
    loop.advance(3000);
    EXPECT_EQ(sockets.count(), 3u);
    EXPECT_EQ(tokenRequests, 3);
}

} // namespace
} // namespace quavel::account
