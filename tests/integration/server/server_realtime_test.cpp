// The realtime token and the realtime endpoint's protocol subset, with the ban
// broadcast, against the real server process.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::server::testing {
namespace {

// Action numbers used in the "action" field of the JSON frames. Only the values this file sends or
// checks are listed.
constexpr int kHeartbeat = 0, kNack = 2, kConnected = 4, kDisconnected = 6, kClose = 7, kClosed = 8, kError = 9,
              kAttach = 10, kAttached = 11, kDetach = 12, kDetached = 13, kMessage = 15, kAuth = 17;

// One server serves the whole suite. It runs with --dev and an administrator so ban() can sign in.
// Each test registers accounts under a fresh uniqueTag, so tests do not share accounts.
class RealtimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<ServerProcess>(
            ServerRun{true, {}, std::make_pair(std::string("ops@example.com"), std::string("operator secret"))});
    }
    // Resetting the pointer ends the shared server after the last test.
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { client_ = std::make_unique<HttpClient>(server_->baseUrl()); }

    // Exchanges an account's session token for a realtime token. On failure it records the
    // expectation and returns "", so the failure shows up later at connect rather than stopping
    // here.
    std::string realtimeToken(const TestAccount& account) {
        const auto reply = client_->get("/api/ably/token", account.token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json().value("token", "");
    }
    // Connects as the program does and waits for CONNECTED.
    std::unique_ptr<RealtimeSocket> connected(const std::string& token, const std::string& tokenParam = "access_token") {
        auto socket = std::make_unique<RealtimeSocket>();
        EXPECT_TRUE(socket->connect(server_->port(), "format=json&v=6&heartbeats=true&" + tokenParam + "=" + token));
        const auto hello = socket->next();
        EXPECT_TRUE(hello) << "no CONNECTED";
        if (hello) {
            EXPECT_EQ((*hello)["action"], kConnected) << hello->dump();
            connectionId_ = hello->value("connectionId", "");
        }
        return socket;
    }
    // Attaches to the "quavel" channel and expects ATTACHED for it as the next non-heartbeat
    // frame.
    void attach(RealtimeSocket& socket) {
        socket.send({{"action", kAttach}, {"channel", "quavel"}});
        const auto attached = socket.next();
        ASSERT_TRUE(attached);
        EXPECT_EQ((*attached)["action"], kAttached);
        EXPECT_EQ((*attached)["channel"], "quavel");
    }
    // Signs in as the suite's administrator on every call, then PUTs the status as raw JSON text
    // with that administrator token.
    void ban(const TestAccount& account) {
        const auto admin =
            client_->post("/api/admin/login", {{"email", "ops@example.com"}, {"password", "operator secret"}});
        ASSERT_EQ(admin.status, 200);
        const auto reply = client_->send("PUT", "/api/admin/users/" + account.id, std::string(R"({"status":"banned"})"),
                                         admin.json()["token"]);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string connectionId_;
};
// Definition of the static member shared by all RealtimeTest cases.
std::unique_ptr<ServerProcess> RealtimeTest::server_;

TEST_F(RealtimeTest, TheTokenEndpointAnswersTokenDetails) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto reply = client_->get("/api/ably/token", account.token);
    ASSERT_EQ(reply.status, 200);
    const auto details = reply.json();
    // The token is 64 characters long, expires after it was issued, and its capability names the
    // "quavel" channel.
    EXPECT_EQ(details["token"].get<std::string>().size(), 64u);
    EXPECT_GT(details["expires"].get<std::int64_t>(), details["issued"].get<std::int64_t>());
    EXPECT_NE(details["capability"].get<std::string>().find("quavel"), std::string::npos);
}

TEST_F(RealtimeTest, ABanReachesEveryAttachedConnectionAsAccountBanned) {
    const auto victim = registerAccount(*client_, uniqueTag());
    const auto bystander = registerAccount(*client_, uniqueTag());
    auto victimSocket = connected(realtimeToken(victim));
    // Copied at once, because the next connected() call overwrites connectionId_.
    const std::string victimConnection = connectionId_;
    EXPECT_FALSE(victimConnection.empty());
    attach(*victimSocket);
    // The spelling the written protocol uses works too.
    auto bystanderSocket = connected(realtimeToken(bystander), "accessToken");
    attach(*bystanderSocket);
    // A third connection for the bystander that never attaches.
    auto unattached = connected(realtimeToken(bystander));

    ban(victim);

    // Both attached sockets, the bystander's included, must get a MESSAGE on "quavel". Its data is
    // a JSON string that must be parsed again, and it must carry the banned account's id.
    for (auto* socket : {victimSocket.get(), bystanderSocket.get()}) {
        const auto message = socket->next();
        ASSERT_TRUE(message) << "no MESSAGE";
        EXPECT_EQ((*message)["action"], kMessage) << message->dump();
        EXPECT_EQ((*message)["channel"], "quavel");
        const auto& item = (*message)["messages"][0];
        EXPECT_EQ(item["name"], "account-banned");
        EXPECT_EQ(item["encoding"], "json");
        EXPECT_EQ(nlohmann::json::parse(item["data"].get<std::string>())["userId"], victim.id);
    }
    // Only attached connections hear it: the next thing here is our own echo.
    unattached->send({{"action", kHeartbeat}, {"id", "probe"}});
    const auto echo = unattached->next();
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["action"], kHeartbeat);
    EXPECT_EQ((*echo)["id"], "probe");
}

TEST_F(RealtimeTest, TheDevPathBansToo) {
    const auto victim = registerAccount(*client_, uniqueTag());
    auto socket = connected(realtimeToken(victim));
    attach(*socket);
    // The dev endpoint names the account by username rather than by id, and still broadcasts to
    // attached connections.
    ASSERT_EQ(client_->post("/api/dev/account-status", {{"account", victim.username}, {"status", "banned"}}).status, 200);
    const auto message = socket->next();
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)["messages"][0]["name"], "account-banned");
    // A banned account's session then gets 403 rather than 401.
    EXPECT_EQ(client_->get("/api/auth/session", victim.token).status, 403);
}

TEST_F(RealtimeTest, BadTokensAndFormatsEndTheConnectionWithAnError) {
    const auto account = registerAccount(*client_, uniqueTag());
    struct Case {
        std::string query;
        int statusCode;
    };
    // The cases are: no token; an unknown 64-character token; a session token used as a realtime
    // token; and a valid token with an unsupported format, which gets 400.
    const Case cases[] = {{"format=json&v=6", 401},
                          {"format=json&v=6&access_token=" + std::string(64, 'f'), 401},
                          // A session token is not a realtime token.
                          {"format=json&v=6&access_token=" + account.token, 401},
                          {"format=msgpack&v=6&access_token=" + realtimeToken(account), 400}};
    // The WebSocket handshake succeeds in every case. The refusal comes as an ERROR frame with no
    // channel, meaning it concerns the connection, and the server then closes the socket.
    for (const auto& c : cases) {
        RealtimeSocket socket;
        ASSERT_TRUE(socket.connect(server_->port(), c.query));
        const auto error = socket.next();
        ASSERT_TRUE(error) << c.query;
        EXPECT_EQ((*error)["action"], kError) << error->dump();
        EXPECT_FALSE(error->contains("channel"));
        EXPECT_EQ((*error)["error"]["statusCode"], c.statusCode);
        // For 401, only the range 40140–40149 is checked, not one exact code.
        if (c.statusCode == 401) {
            const int code = (*error)["error"]["code"];
            EXPECT_TRUE(code >= 40140 && code <= 40149) << code;
        }
        EXPECT_TRUE(socket.waitClosed()) << c.query;
    }
}

TEST_F(RealtimeTest, ChannelsPublishingHeartbeatsAndClose) {
    const auto account = registerAccount(*client_, uniqueTag());
    auto socket = connected(realtimeToken(account));

    // Attaching to a channel other than "quavel" gets an ERROR that names that channel.
    socket->send({{"action", kAttach}, {"channel", "someone-else"}});
    const auto denied = socket->next();
    ASSERT_TRUE(denied);
    EXPECT_EQ((*denied)["action"], kError);
    EXPECT_EQ((*denied)["channel"], "someone-else");

    // A channel error leaves the connection usable.
    attach(*socket);
    // Publishing from the client is refused with a NACK carrying the same msgSerial, 0.
    socket->send({{"action", kMessage}, {"channel", "quavel"}, {"msgSerial", 0}, {"messages", {{{"name", "x"}}}}});
    const auto nack = socket->next();
    ASSERT_TRUE(nack);
    EXPECT_EQ((*nack)["action"], kNack);
    EXPECT_EQ((*nack)["msgSerial"], 0);

    socket->send({{"action", kDetach}, {"channel", "quavel"}});
    const auto detached = socket->next();
    ASSERT_TRUE(detached);
    EXPECT_EQ((*detached)["action"], kDetached);

    // CLOSE is answered by CLOSED, after which the server closes the socket.
    socket->send({{"action", kClose}});
    const auto closed = socket->next();
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["action"], kClosed);
    EXPECT_TRUE(socket->waitClosed());
}

TEST_F(RealtimeTest, AuthRenewsTheTokenOnTheOpenConnectionForTheSameAccountOnly) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto other = registerAccount(*client_, uniqueTag());
    auto socket = connected(realtimeToken(account));
    const std::string connectionId = connectionId_;

    // AUTH with a new token for the same account answers CONNECTED with the unchanged connection
    // id, so the connection stays the same.
    socket->send({{"action", kAuth}, {"auth", {{"accessToken", realtimeToken(account)}}}});
    const auto renewed = socket->next();
    ASSERT_TRUE(renewed);
    EXPECT_EQ((*renewed)["action"], kConnected);
    EXPECT_EQ((*renewed)["connectionId"], connectionId);

    // A token for a different account gets an ERROR and ends the connection.
    socket->send({{"action", kAuth}, {"auth", {{"accessToken", realtimeToken(other)}}}});
    const auto refused = socket->next();
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["action"], kError);
    EXPECT_TRUE(socket->waitClosed());
}

TEST_F(RealtimeTest, MalformedFramesEndOnlyTheirOwnConnection) {
    const auto account = registerAccount(*client_, uniqueTag());
    auto healthy = connected(realtimeToken(account));
    // Frames tried: text that is not JSON, a JSON array, a string action, an empty object, and a
    // number too large for a double. Each is sent on a fresh connection that must get an ERROR and
    // close.
    for (const std::string frame : {"not json", "[1,2]", "{\"action\":\"attach\"}", "{}", "{\"action\":1e400}"}) {
        auto socket = connected(realtimeToken(account));
        socket->sendRaw(frame);
        const auto error = socket->next();
        ASSERT_TRUE(error) << frame;
        EXPECT_EQ((*error)["action"], kError) << frame;
        EXPECT_TRUE(socket->waitClosed()) << frame;
    }
    // The connection opened before the bad frames still echoes a heartbeat, and the account's
    // session is unaffected.
    healthy->send({{"action", kHeartbeat}, {"id", "still-here"}});
    const auto echo = healthy->next();
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["id"], "still-here");
    EXPECT_EQ(client_->get("/api/auth/session", account.token).status, 200);
}

TEST(RealtimeExpiry, AnExpiredTokenDisconnectsWithATokenErrorSoTheClientRenews) {
    // A --realtime-token-ttl of 2 has to be short enough for DISCONNECTED to arrive within
    // next()'s default 10 s bound.
    ServerProcess server(ServerRun{true, {"--realtime-token-ttl", "2"}, std::nullopt});
    HttpClient client(server.baseUrl());
    const auto account = registerAccount(client, uniqueTag());
    const std::string token = client.get("/api/ably/token", account.token).json()["token"];
    RealtimeSocket socket;
    ASSERT_TRUE(socket.connect(server.port(), "format=json&v=6&access_token=" + token));
    const auto hello = socket.next();
    ASSERT_TRUE(hello);
    ASSERT_EQ((*hello)["action"], kConnected) << hello->dump();
    // After CONNECTED, the next non-heartbeat frame must be DISCONNECTED with statusCode 401 and
    // code 40142, and then the socket must close.
    const auto dropped = socket.next();
    ASSERT_TRUE(dropped);
    EXPECT_EQ((*dropped)["action"], kDisconnected);
    EXPECT_EQ((*dropped)["error"]["code"], 40142);
    EXPECT_EQ((*dropped)["error"]["statusCode"], 401);
    EXPECT_TRUE(socket.waitClosed());
}

} // namespace
} // namespace quavel::server::testing
