// The account client, the Auth session and the realtime notices against a
// real quavel-server started on a free loopback port with its development
// endpoints (the e-mail outbox and the ban switch).
#include "../../unit/account/account_fakes.hpp"
#include "account/account_services.hpp"
#include "integration/support/quavel_server.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/soup_http_client.hpp"
#include "platform/linux/soup_websocket_client.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

namespace quavel::account {
namespace {

using platform::linux_impl::GlibEventLoop;
using platform::linux_impl::GObjectPtr;
using platform::linux_impl::makeSoupSession;
using platform::linux_impl::SoupHttpClient;
using platform::linux_impl::SoupWebSocketClient;

using integration::ServerProcess;

// One server process for the whole suite.
ServerProcess* server = nullptr;

// Records what goes out, and lets a test see the realtime token requests.
class RecordingHttpClient : public platform::HttpClient {
public:
    // Keeps the inner client by reference and forwards every call to it, so the inner client must
    // outlive this wrapper.
    explicit RecordingHttpClient(platform::HttpClient& inner) : inner_(inner) {}
    // The request is copied into `sent` before it is moved on to the inner client, so the record
    // keeps the headers as they were handed over, even if no answer ever comes.
    void send(platform::HttpRequest request, Done done) override {
        sent.push_back(request);
        inner_.send(std::move(request), std::move(done));
    }
    // Matches by substring anywhere in the full URL, not by exact path. Results keep sending
    // order, so front() is the earliest matching request and back() the latest, which the token
    // test relies on.
    std::vector<platform::HttpRequest> sentTo(const std::string& path) const {
        std::vector<platform::HttpRequest> out;
        for (const auto& r : sent)
            if (r.url.find(path) != std::string::npos) out.push_back(r);
        return out;
    }
    // Grows with every request for the life of the client; nothing here clears it.
    std::vector<platform::HttpRequest> sent;

private:
    platform::HttpClient& inner_;
};

// One program's worth of account area on the real libsoup seams.
struct Client {
    // Members are built in declaration order, not initializer order: soupHttp comes before http,
    // which wraps it, and every dependency comes before `account`, which holds references to them.
    // Reordering the fields would hand AccountServices references to members not yet built. HTTP
    // always goes to the suite server's origin, while realtime goes to realtimeHost. `server` must
    // already be set by SetUpTestSuite.
    Client(platform::EventLoop& loop, SoupSession* session, const std::string& realtimeHost)
        : soupHttp(session), http(soupHttp), sockets(session), secrets(loop),
          account(std::make_unique<AccountServices>(AccountDeps{ApiConfig(server->origin(), realtimeHost), http,
                                                                 sockets, secrets, settings, loop, logger, ledger,
                                                                 biometrics})) {
        // Navigation requests land in `sink`, where tests read them back under "app.navigate".
        account->navigator.setSink(&sink);
    }
    AuthSession& session() { return account->session; }
    // True only when a realtime client exists, is connected, and its kRealtimeChannel channel is
    // attached. A missing client, as after logout, gives false instead of being dereferenced.
    bool realtimeAttached() {
        auto* client = account->realtime.client();
        return client && client->state() == RealtimeClient::State::Connected &&
               client->channel(kRealtimeChannel).state() == RealtimeChannel::State::Attached;
    }

    SoupHttpClient soupHttp;
    RecordingHttpClient http;
    SoupWebSocketClient sockets;
    platform::MemorySecretStore secrets;
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    testing::FakeLedgerHooks ledger;
    NoBiometricService biometrics;
    testing::RecordingEventSink sink;
    // Declared last, so it is destroyed first, before the members it refers to. It is a unique_ptr
    // so a test can swap in services with another configuration.
    std::unique_ptr<AccountServices> account;
};

class AccountServerTest : public ::testing::Test {
protected:
    // One process serves every test in the suite, so tests keep their accounts apart through
    // uniqueName rather than through a fresh server.
    static void SetUpTestSuite() { server = new ServerProcess(); } // NOLINT: suite-wide, freed in TearDownTestSuite
    static void TearDownTestSuite() {
        delete server; // NOLINT
        server = nullptr;
    }

    // Each test gets its own soup session, and every Client and helper client made in that test
    // shares it.
    void SetUp() override { session_ = makeSoupSession(); }

    std::unique_ptr<Client> makeClient(const std::string& realtimeHost = "") {
        return std::make_unique<Client>(loop_, session_.get(), realtimeHost.empty() ? server->host() : realtimeHost);
    }

    bool runUntil(const std::function<bool()>& done, int ms = 10000) { return integration::runUntil(done, ms); }

    // `call` receives a callback that stores the result, and the loop then runs until the result
    // is set or the time runs out. On timeout the EXPECT records the failure and the function
    // returns failure("no answer"), so callers see an error instead of reading an empty optional.
    AuthResult await(const std::function<void(AuthSession::ResultDone)>& call) {
        std::optional<AuthResult> result;
        call([&](AuthResult r) { result = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); })) << "no answer in time";
        return result.value_or(AuthResult::failure("no answer"));
    }

    // Uses a fresh SoupHttpClient rather than a Client's recorder, so dev-endpoint traffic never
    // shows up in any client's `sent`.
    Json devRequest(const std::string& method, const std::string& path, std::optional<Json> body = std::nullopt) {
        SoupHttpClient http(session_.get());
        return integration::devRequest(http, server->origin(), method, path, std::move(body));
    }

    // The last e-mail to `email` of that kind.
    Json lastMail(const std::string& email, const std::string& kind) {
        SoupHttpClient http(session_.get());
        return integration::lastMail(http, server->origin(), email, kind);
    }

    // g_get_real_time is in microseconds, and the modulo keeps its last eight digits; for example
    // "reg" becomes "reg12345678". The suffix repeats every 100 seconds.
    std::string uniqueName(const std::string& stem) { return stem + std::to_string(g_get_real_time() % 100000000); }

    // Registers and confirms; the client ends signed in.
    Json registerAndConfirm(Client& client, const std::string& username, const std::string& password) {
        // EXPECT is used instead of ASSERT throughout, because gtest's ASSERT macros return and so
        // only work in functions returning void.
        const std::string email = username + "@example.test";
        client.session().start();
        // Registration is attempted only after start() has finished loading the stored session.
        EXPECT_TRUE(runUntil([&] { return !client.session().state().isLoading; }));
        auto initiated = await([&](auto done) {
            client.session().initiateRegister("Test " + username, email, username, password, kTermsVersion, done);
        });
        EXPECT_FALSE(initiated.error) << initiated.error.value_or("");
        // The code is read from the server's e-mail outbox, and value() gives an empty string when
        // the mail has no "code" field, which the size check then fails.
        const std::string code = lastMail(email, "registration-code").value("code", "");
        EXPECT_EQ(code.size(), 6u);
        auto confirmed = await([&](auto done) { client.session().confirmRegister(email, code, done); });
        EXPECT_FALSE(confirmed.error) << confirmed.error.value_or("");
        // Gives back the signed-in user object, or an empty Json when the confirm answer has none.
        return confirmed.fields.value("user", Json());
    }

    GlibEventLoop loop_{1};
    GObjectPtr<SoupSession> session_;
};

TEST_F(AccountServerTest, RegisterWithTheMailedCodeSignsInAndStoresTheSession) {
    auto client = makeClient();
    const std::string username = uniqueName("reg");
    const std::string email = username + "@example.test";
    client->session().start();
    // start() loads asynchronously, and the calls below wait for it to finish.
    ASSERT_TRUE(runUntil([&] { return !client->session().state().isLoading; }));

    std::optional<UsernameAvailability> availability;
    client->session().checkUsername(username, [&](UsernameAvailability a) { availability = a; });
    ASSERT_TRUE(runUntil([&] { return availability.has_value(); }));
    EXPECT_TRUE(availability->available);

    auto initiated = await([&](auto done) {
        client->session().initiateRegister("Reg User", email, username, "Secret-pass-1", kTermsVersion, done);
    });
    ASSERT_FALSE(initiated.error) << *initiated.error;
    const std::string code = lastMail(email, "registration-code").value("code", "");
    ASSERT_EQ(code.size(), 6u);

    // A wrong code is refused and nobody is signed in.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    auto refused = await([&](auto done) { client->session().confirmRegister(email, wrong, done); });
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.error->empty());
    EXPECT_FALSE(client->session().state().isAuthenticated());
    // A refused confirmation must leave no token behind in the secret store.
    EXPECT_FALSE(client->secrets.peek(kTokenKey));

    auto confirmed = await([&](auto done) { client->session().confirmRegister(email, code, done); });
    ASSERT_FALSE(confirmed.error) << *confirmed.error;
    EXPECT_EQ(confirmed.fields["user"]["email"], email);
    EXPECT_TRUE(client->session().state().isAuthenticated());
    const auto token = client->secrets.peek(kTokenKey);
    const auto key = client->secrets.peek(kDbKeyKey);
    ASSERT_TRUE(token);
    ASSERT_TRUE(key);
    EXPECT_FALSE(token->empty());
    EXPECT_FALSE(key->empty());
    // The ledger hooks must be handed the same key that was stored under kDbKeyKey.
    EXPECT_EQ(client->ledger.keyInForce, key);
    const auto stored = client->settings.get(kUserKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Json::parse(*stored)["email"], email);
    // The stored user record is plain settings and must not contain the token text.
    EXPECT_EQ(stored->find(*token), std::string::npos);

    // The code is single-use, and the name is now taken.
    auto again = await([&](auto done) { client->session().confirmRegister(email, code, done); });
    EXPECT_TRUE(again.error);
    availability.reset();
    client->session().checkUsername(username, [&](UsernameAvailability a) { availability = a; });
    ASSERT_TRUE(runUntil([&] { return availability.has_value(); }));
    EXPECT_FALSE(availability->available);

    // The session works against the server: the key request answers the same key.
    std::optional<platform::HttpResult> keyAnswer;
    // sendWithBearer takes the stored token, so a dbKey equal to the stored key shows the token is
    // accepted and tied to this account.
    client->account->api.sendWithBearer("/api/storage/key", ApiRequest{},
                                        [&](platform::HttpResult r) { keyAnswer = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return keyAnswer.has_value(); }));
    ASSERT_TRUE(keyAnswer->response);
    EXPECT_EQ(Json::parse(keyAnswer->response->body).value("dbKey", ""), *key);
}

TEST_F(AccountServerTest, SignInWithTheTemporaryPasswordDemandsANewOne) {
    auto client = makeClient();
    const std::string username = uniqueName("tmp");
    const std::string email = username + "@example.test";
    registerAndConfirm(*client, username, "Original-pass-1");
    // Signing out first means account recovery starts from a signed-out client.
    client->session().logout();

    auto recovery = await([&](auto done) { client->account->flows.requestAccountRecovery(email, done); });
    ASSERT_FALSE(recovery.error) << *recovery.error;
    const Json mail = lastMail(email, "account-recovery");
    const std::string temporary = mail.value("temporaryPassword", "");
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(mail.value("username", ""), username);

    auto wrong = await([&](auto done) { client->account->flows.signIn(username, "not-it", done); });
    // The exact text is checked; any change to the server's wording breaks this line.
    EXPECT_EQ(wrong.error, "Invalid email or password");

    auto signedIn = await([&](auto done) { client->account->flows.signIn(username, temporary, done); });
    ASSERT_FALSE(signedIn.error) << *signedIn.error;
    EXPECT_EQ(signedIn.fields.value("mustChangePassword", false), true);
    EXPECT_TRUE(client->session().state().mustChangePassword);
    // Credentials are stored only after a real password is set, so "saved_p" must still be absent
    // after a temporary sign-in.
    EXPECT_FALSE(client->secrets.peek("saved_p")); // not saved until a real password is set

    auto changed = await([&](auto done) {
        client->account->flows.setNewPassword(username, "Brand-new-pass-2", "Brand-new-pass-2", done);
    });
    ASSERT_FALSE(changed.error) << *changed.error;
    // After the forced change, the flow sends the user on to "/setup".
    EXPECT_EQ(changed.fields["next"], "/setup");
    EXPECT_FALSE(client->session().state().mustChangePassword);

    client->session().logout();
    auto plain = await([&](auto done) { client->account->flows.signIn(username, "Brand-new-pass-2", done); });
    ASSERT_FALSE(plain.error) << *plain.error;
    // An ordinary sign-in leaves out the mustChangePassword field entirely instead of setting it
    // to false.
    EXPECT_FALSE(plain.fields.contains("mustChangePassword"));
    EXPECT_FALSE(client->session().state().mustChangePassword);
    // Saving credentials is now allowed, so the username is stored under "saved_u".
    EXPECT_EQ(client->secrets.peek("saved_u"), username);
}

TEST_F(AccountServerTest, ABanReachesSignedInClientsOverRealtimeAndThroughTheSessionCheck) {
    const std::string username = uniqueName("ban");
    auto watcher = makeClient();
    const Json user = registerAndConfirm(*watcher, username, "Banned-pass-1");
    // The watcher has to be attached before the ban is sent, or the broadcast could go out before
    // anyone is listening.
    ASSERT_TRUE(runUntil([&] { return watcher->realtimeAttached(); })) << "realtime channel never attached";

    // A second device of the same account whose realtime service is out of
    // reach: only the session check can tell it.
    auto checker = makeClient("127.0.0.1:1");
    checker->session().start();
    ASSERT_TRUE(runUntil([&] { return !checker->session().state().isLoading; }));
    auto signedIn = await([&](auto done) { checker->session().login(username, "Banned-pass-1", done); });
    ASSERT_FALSE(signedIn.error) << *signedIn.error;
    EXPECT_FALSE(checker->session().state().banned);

    // The ban goes through the server's development switch, keyed by the id in the user object
    // that registration returned.
    const Json answer = devRequest("POST", "/api/dev/account-status",
                                   Json{{"account", user.value("id", "")}, {"status", "banned"}});
    ASSERT_TRUE(answer.contains("user")) << answer.dump();

    ASSERT_TRUE(runUntil([&] { return watcher->session().state().banned; }));
    // The log line shows the ban reached the watcher through the realtime path and not through a
    // session check.
    EXPECT_TRUE(watcher->logger.contains("[Realtime] Account banned broadcast received for current user"));

    // The checker has no realtime connection, so the ban can only reach it through the session
    // check this starts.
    checker->session().windowBecameVisible();
    ASSERT_TRUE(runUntil([&] { return checker->session().state().banned; }));
    EXPECT_TRUE(checker->logger.contains("[Auth] Session check rejected: account is banned"));

    // "Sign Out Now" signs out and sends the page to the sign-in screen.
    watcher->account->flows.signOutBanned();
    EXPECT_FALSE(watcher->session().state().isAuthenticated());
    // Only the latest navigation is checked, and its path carries the banned flag to the sign-in
    // screen.
    EXPECT_EQ(watcher->sink.named("app.navigate").back().second["path"], "/login?banned=true");
    auto refused = await([&](auto done) { watcher->session().login(username, "Banned-pass-1", done); });
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(watcher->session().state().isAuthenticated());
}

TEST_F(AccountServerTest, SignOutThenSignInAsAnotherUserConnectsWithTheNewToken) {
    const std::string first = uniqueName("one");
    const std::string second = uniqueName("two");
    {
        auto setup = makeClient();
        registerAndConfirm(*setup, second, "Second-pass-1");
        setup->session().logout();
    }
    auto client = makeClient();
    registerAndConfirm(*client, first, "First-pass-1");
    // The first token is read before logout, because logout replaces what is stored under
    // kTokenKey.
    const std::string firstToken = client->secrets.peek(kTokenKey).value_or("");
    ASSERT_TRUE(runUntil([&] { return client->realtimeAttached(); }));

    client->session().logout();
    // Logout must tear down the realtime client, so the next sign-in has to build a new one with a
    // new token.
    EXPECT_FALSE(client->account->realtime.hasClient());

    auto signedIn = await([&](auto done) { client->account->flows.signIn(second, "Second-pass-1", done); });
    ASSERT_FALSE(signedIn.error) << *signedIn.error;
    const std::string secondToken = client->secrets.peek(kTokenKey).value_or("");
    ASSERT_FALSE(secondToken.empty());
    EXPECT_NE(secondToken, firstToken);
    ASSERT_TRUE(runUntil([&] { return client->realtimeAttached(); }));

    const auto tokenRequests = client->http.sentTo("/api/ably/token");
    // At least two requests are required, not exactly two, since reconnects may ask for more
    // tokens. Only the first and last are compared.
    ASSERT_GE(tokenRequests.size(), 2u);
    EXPECT_EQ(tokenRequests.front().headers, (platform::HttpHeaders{{"Authorization", "Bearer " + firstToken}}));
    EXPECT_EQ(tokenRequests.back().headers, (platform::HttpHeaders{{"Authorization", "Bearer " + secondToken}}));

    // The new connection carries the second account's notices.
    const std::string secondId = client->session().state().user->value("id", "");
    devRequest("POST", "/api/dev/account-status", Json{{"account", secondId}, {"status", "banned"}});
    ASSERT_TRUE(runUntil([&] { return client->session().state().banned; }));
}

TEST_F(AccountServerTest, ARejectedTokenThroughTheSharedRequestSignsOut) {
    auto client = makeClient();
    registerAndConfirm(*client, uniqueName("exp"), "Expired-pass-1");
    ASSERT_TRUE(client->session().state().isAuthenticated());
    // A current route is set so the forced sign-out has a page to leave; the navigation must
    // replace it with "/login".
    client->account->navigator.setCurrentRoute("/settings");
    // Overwriting the token with text the server rejects makes the next bearer request come back
    // 401.
    client->secrets.store(kTokenKey, "not-a-token", {});
    std::optional<platform::HttpResult> result;
    client->account->api.post("/api/auth/change-password", Json{{"newPassword", "whatever-1"}},
                              [&](platform::HttpResult r) { result = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->status, 401);
    // The 401 from the shared request must clear both the signed-in state and the stored user
    // record at once.
    EXPECT_FALSE(client->session().state().isAuthenticated());
    EXPECT_FALSE(client->settings.get(kUserKey));
    // Removing the token from the secret store is awaited through the loop rather than checked
    // right away.
    ASSERT_TRUE(runUntil([&] { return !client->secrets.peek(kTokenKey); }));
    EXPECT_EQ(client->sink.named("app.navigate").back().second, (Json{{"path", "/login"}, {"replace", true}}));
}

TEST_F(AccountServerTest, AnUnreachableServerGivesTheNetworkErrorText) {
    auto client = std::make_unique<Client>(loop_, session_.get(), server->host());
    client->account = std::make_unique<AccountServices>(AccountDeps{ApiConfig("http://127.0.0.1:1", server->host()),
                                                                    client->http, client->sockets, client->secrets,
                                                                    client->settings, loop_, client->logger,
                                                                    client->ledger, client->biometrics});
    auto result = await([&](auto done) { client->account->session.login("nobody", "pw", done); });
    // The exact text shown for a connection failure, as opposed to a server answer.
    EXPECT_EQ(result.error, "Network error. Please try again.");
}

TEST_F(AccountServerTest, ARequestToAServerThatNeverAnswersEndsAtItsTimeLimit) {
    // A loopback listener that accepts connections and never answers.
    GError* error = nullptr;
    // The listener takes any free port and accepts connections but never writes back, so any
    // request to it can only end by timing out.
    GObjectPtr<GSocketService> silent(g_socket_service_new());
    const guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(silent.get()), nullptr, &error);
    // GIO returns 0 when no port could be bound and fills `error`, which is null otherwise.
    ASSERT_NE(port, 0) << (error ? error->message : "");
    // GIO drops its reference to an incoming connection when the handler returns. Holding an extra
    // reference here keeps each socket open, so the client waits instead of seeing the connection
    // close.
    std::vector<GObjectPtr<GSocketConnection>> held; // kept open, never answered
    g_signal_connect(silent.get(), "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) -> gboolean {
                         static_cast<std::vector<GObjectPtr<GSocketConnection>>*>(data)->emplace_back(
                             G_SOCKET_CONNECTION(g_object_ref(connection)));
                         return TRUE;
                     }),
                     &held);
    g_socket_service_start(silent.get());

    SoupHttpClient http(session_.get());
    platform::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/api/auth/session";
    // A 300 ms limit against a 5000 ms wait: the result must come from the client's own timeout,
    // not from the test giving up.
    request.timeout = std::chrono::milliseconds(300);
    std::optional<platform::HttpResult> result;
    http.send(request, [&](platform::HttpResult r) { result = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 5000));
    // sent() is false because no response ever arrived.
    EXPECT_FALSE(result->sent());
    EXPECT_EQ(result->networkError, "Request timed out");

    SoupWebSocketClient sockets(session_.get());
    std::optional<std::string> socketError;
    sockets.connect("ws://127.0.0.1:" + std::to_string(port) + "/", std::chrono::milliseconds(300), {},
                    [&](std::unique_ptr<platform::WebSocketConnection> c, std::string e) {
                        // A successful connection stores an empty string, so a connect that
                        // wrongly succeeds fails the comparison below instead of the wait.
                        socketError = c ? std::string() : e;
                    });
    ASSERT_TRUE(runUntil([&] { return socketError.has_value(); }, 5000));
    EXPECT_EQ(*socketError, "Connection timed out");
    // Stopping the service stops it from accepting new connections for the rest of the test.
    g_socket_service_stop(silent.get());
}

TEST_F(AccountServerTest, ADestroyedClientNeverCallsBack) {
    auto http = std::make_unique<SoupHttpClient>(session_.get());
    bool called = false;
    platform::HttpRequest request;
    request.url = server->origin() + "/api/auth/check-username?username=abc";
    http->send(request, [&](platform::HttpResult) { called = true; });
    // The client is destroyed while its request to the live server is still in flight.
    http.reset();
    // The predicate is never true, so the loop runs for the full 300 ms, giving a late callback
    // time to fire. The false return is expected and ignored.
    runUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace quavel::account
