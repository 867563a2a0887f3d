// Sign-in against guessing: attempts limited per account and per address and
// lifted over (the server's dev) time, unknown names as slow as wrong
// passwords, sessions ended by a password change, and password hashing that
// does not hold up everyone else.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace quavel::server::testing {
namespace {

constexpr std::int64_t kMinute = 60 * 1000;

HttpReply signIn(HttpClient& client, const std::string& name, const std::string& password) {
    return client.post("/api/auth/login", {{"email", name}, {"password", password}});
}

double elapsedMs(gint64 since) { return static_cast<double>(g_get_monotonic_time() - since) / 1000.0; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each test gets its own server: they move its clock and lock its addresses.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<ServerProcess>();
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
    }

    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
};

TEST_F(SignInTest, FiveWrongPasswordsLockTheAccountUntilTheLockRunsOut) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto other = registerAccount(*client_, uniqueTag());
    // Spread over several addresses: this is the account's own limit.
    std::vector<std::unique_ptr<HttpClient>> machines;
    for (int i = 0; i < 5; ++i)
        machines.push_back(std::make_unique<HttpClient>(server_->baseUrl(), "127.0.0." + std::to_string(2 + i)));
    for (int i = 0; i < 5; ++i) {
        const auto reply =
            signIn(*machines[static_cast<std::size_t>(i)], account.username, "wrong " + std::to_string(i));
        EXPECT_EQ(reply.status, 401) << i;
    }
    // Locked: wrong or right, by name or address, the answer says how long to wait.
    for (const auto& [name, password] :
         {std::pair{account.username, std::string("wrong again")}, std::pair{account.username, account.password},
          std::pair{account.email, account.password}}) {
        const auto locked = signIn(*client_, name, password);
        EXPECT_EQ(locked.status, 429) << name;
        EXPECT_EQ(locked.error(), "Too many sign-in attempts. Please wait 15 minutes and try again.");
        EXPECT_GT(locked.json().value("retryAfter", 0), 14 * 60);
        EXPECT_FALSE(locked.json().contains("token"));
    }
    // Sessions already open and other accounts carry on.
    EXPECT_EQ(client_->get("/api/auth/session", account.token).status, 200);
    EXPECT_EQ(signIn(*client_, other.username, other.password).status, 200);

    advanceServerClock(*client_, 10 * kMinute);
    const auto later = signIn(*client_, account.username, account.password);
    EXPECT_EQ(later.status, 429);
    EXPECT_EQ(later.error(), "Too many sign-in attempts. Please wait 5 minutes and try again.");

    advanceServerClock(*client_, 5 * kMinute);
    EXPECT_EQ(signIn(*client_, account.username, account.password).status, 200);
    // A success starts the count over: four more wrong ones do not lock.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn(*client_, account.username, "wrong").status, 401);
    EXPECT_EQ(signIn(*client_, account.username, account.password).status, 200);
}

TEST_F(SignInTest, UnknownNamesAreLimitedLikeKnownOnes) {
    const std::string nobody = "nobody" + uniqueTag();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(*client_, nobody, "guess").status, 401);
    EXPECT_EQ(signIn(*client_, nobody, "guess").status, 429);
}

TEST_F(SignInTest, OneAddressTryingManyAccountsIsLockedAndOthersAreNot) {
    const auto account = registerAccount(*client_, uniqueTag());
    HttpClient guesser(server_->baseUrl(), "127.0.0.9");
    HttpClient neighbour(server_->baseUrl(), "127.0.0.10");
    // Twenty names, one guess each: no account reaches its own limit.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(signIn(guesser, "someone" + std::to_string(i) + uniqueTag(), "guess").status, 401) << i;
    const auto locked = signIn(guesser, account.username, account.password);
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.error().find("Please wait 15 minutes"), std::string::npos);
    // The account itself is not locked: from elsewhere it signs in.
    EXPECT_EQ(signIn(neighbour, account.username, account.password).status, 200);

    // Signing into one's own account between guesses gives back that attempt only.
    advanceServerClock(*client_, 15 * kMinute);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(signIn(guesser, "other" + std::to_string(i) + uniqueTag(), "guess").status, 401);
    EXPECT_EQ(signIn(guesser, account.username, account.password).status, 200);
    EXPECT_EQ(signIn(guesser, "last" + uniqueTag(), "guess").status, 401);
    EXPECT_EQ(signIn(guesser, account.username, account.password).status, 429);
}

TEST_F(SignInTest, TheLimitsAreKeptAcrossARestart) {
    const auto account = registerAccount(*client_, uniqueTag());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(*client_, account.username, "wrong").status, 401);
    // The first server owns the folder (and removes it last); a second one
    // starts on it once the first has stopped.
    const auto first = std::move(server_);
    EXPECT_EQ(first->terminate(), 0);
    server_ = std::make_unique<ServerProcess>(ServerRun{}, first->dataDir());
    client_ = std::make_unique<HttpClient>(server_->baseUrl());
    EXPECT_EQ(signIn(*client_, account.username, account.password).status, 429);
    server_.reset();
}

TEST_F(SignInTest, AnUnknownNameTakesAsLongAsAWrongPassword) {
    // Interleaved, each from its own address, never reaching a limit. Before
    // the stand-in hash an unknown name answered in about 1 ms against 60 ms.
    std::vector<TestAccount> accounts;
    for (int i = 0; i < 4; ++i) accounts.push_back(registerAccount(*client_, uniqueTag()));
    std::vector<double> unknown;
    std::vector<double> wrong;
    for (int i = 0; i < 16; ++i) {
        HttpClient machine(server_->baseUrl(), "127.0.1." + std::to_string(1 + i));
        signIn(machine, "warm" + uniqueTag(), "x"); // the connection is open before timing
        gint64 start = g_get_monotonic_time();
        EXPECT_EQ(signIn(machine, "ghost" + uniqueTag(), "some password").status, 401);
        unknown.push_back(elapsedMs(start));
        start = g_get_monotonic_time();
        EXPECT_EQ(signIn(machine, accounts[static_cast<std::size_t>(i % 4)].username, "some password").status, 401);
        wrong.push_back(elapsedMs(start));
    }
    const double unknownMs = median(unknown);
    const double wrongMs = median(wrong);
    RecordProperty("unknown_name_median_ms", std::to_string(unknownMs));
    RecordProperty("wrong_password_median_ms", std::to_string(wrongMs));
    std::printf("[ figures  ] sign-in refusal, median of 16: unknown name %.1f ms, wrong password %.1f ms\n", unknownMs,
                wrongMs);
    // Generous: a shared machine is noisy, the difference it guards is 60x.
    EXPECT_GT(unknownMs, wrongMs * 0.5);
    EXPECT_LT(unknownMs, wrongMs * 2.0);
}

TEST_F(SignInTest, APasswordChangeEndsTheOtherSessionsAndKeepsTheOneThatChangedIt) {
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string second = signIn(*client_, account.username, account.password).json()["token"];
    const std::string changer = signIn(*client_, account.username, account.password).json()["token"];
    const auto other = registerAccount(*client_, uniqueTag());

    const auto changed = client_->post(
        "/api/auth/change-password", {{"currentPassword", account.password}, {"newPassword", "a new secret"}}, changer);
    ASSERT_EQ(changed.status, 200) << changed.body;
    for (const auto& token : {account.token, second}) {
        EXPECT_EQ(client_->get("/api/auth/session", token).status, 401);
        EXPECT_EQ(client_->get("/api/storage/key", token).status, 401);
    }
    EXPECT_EQ(client_->get("/api/auth/session", changer).status, 200);
    EXPECT_EQ(client_->get("/api/auth/session", other.token).status, 200);
    EXPECT_EQ(signIn(*client_, account.username, "a new secret").status, 200);
}

TEST_F(SignInTest, TheMailedTemporaryPasswordWorksOnceForAnHourAndEndsTheOtherSessions) {
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string other = signIn(*client_, account.username, account.password).json()["token"];
    ASSERT_EQ(client_->post("/api/auth/forgot-password", {{"email", account.email}}).status, 200);
    const auto mail = latestMail(*client_, account.email, "account-recovery");
    ASSERT_TRUE(mail && mail->contains("temporaryPassword"));
    const std::string temporary = (*mail)["temporaryPassword"];
    EXPECT_NE((*mail)["text"].get<std::string>().find("within 1 hour"), std::string::npos);

    // Asking for one ends nothing: anybody may ask.
    EXPECT_EQ(client_->get("/api/auth/session", other).status, 200);

    const auto used = signIn(*client_, account.username, temporary);
    ASSERT_EQ(used.status, 200) << used.body;
    EXPECT_TRUE(used.json()["mustChangePassword"].get<bool>());
    const std::string recovering = used.json()["token"];
    for (const auto& token : {account.token, other}) EXPECT_EQ(client_->get("/api/auth/session", token).status, 401);
    EXPECT_EQ(client_->get("/api/auth/session", recovering).status, 200);
    EXPECT_EQ(signIn(*client_, account.username, temporary).status, 401) << "used once";
    // The real password still works until it is changed.
    EXPECT_EQ(signIn(*client_, account.username, account.password).status, 200);

    // A fresh one not used within the hour is dead.
    ASSERT_EQ(client_->post("/api/auth/forgot-password", {{"email", account.email}}).status, 200);
    const std::string late = (*latestMail(*client_, account.email, "account-recovery"))["temporaryPassword"];
    advanceServerClock(*client_, 61 * kMinute);
    EXPECT_EQ(signIn(*client_, account.username, late).status, 401);
}

TEST_F(SignInTest, ASessionCheckIsAnsweredPromptlyWhileSignInsHash) {
    // Eight right sign-ins at once, two per account, each from its own
    // address, so no limit is touched and every one is a real hash check.
    constexpr int kSignIns = 8;
    std::vector<TestAccount> accounts;
    for (int i = 0; i < kSignIns / 2; ++i) accounts.push_back(registerAccount(*client_, uniqueTag()));
    const TestAccount& account = accounts.front();
    struct InFlight {
        SoupSession* session = nullptr;
        SoupMessage* message = nullptr;
        bool done = false;
        int status = 0;
    };
    // The session check goes from another thread, on a connection opened
    // before the sign-ins start, so this loop keeps turning for them meanwhile.
    double sessionMs = 0;
    int sessionStatus = 0;
    std::atomic<bool> checkerReady{false};
    std::atomic<bool> checkNow{false};
    std::atomic<bool> sessionAnswered{false};
    std::thread check([&] {
        HttpClient checker(server_->baseUrl(), "127.0.3.1");
        checker.get("/api/auth/check-username?username=warm");
        checkerReady = true;
        while (!checkNow) g_usleep(1000);
        const gint64 start = g_get_monotonic_time();
        sessionStatus = checker.get("/api/auth/session", account.token).status;
        sessionMs = elapsedMs(start);
        sessionAnswered = true;
    });
    while (!checkerReady) g_usleep(1000);

    std::vector<InFlight> flights(kSignIns);
    const gint64 batchStart = g_get_monotonic_time();
    for (int i = 0; i < kSignIns; ++i) {
        auto& flight = flights[static_cast<std::size_t>(i)];
        GInetAddress* inet = g_inet_address_new_from_string(("127.0.2." + std::to_string(1 + i)).c_str());
        GSocketAddress* local = g_inet_socket_address_new(inet, 0);
        flight.session = soup_session_new_with_options("local-address", local, nullptr);
        g_object_unref(local);
        g_object_unref(inet);
        flight.message = soup_message_new("POST", (server_->baseUrl() + "/api/auth/login").c_str());
        const TestAccount& signingIn = accounts[static_cast<std::size_t>(i / 2)];
        const std::string body = nlohmann::json{{"email", signingIn.username}, {"password", signingIn.password}}.dump();
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        soup_message_set_request_body_from_bytes(flight.message, "application/json", bytes);
        g_bytes_unref(bytes);
        soup_session_send_and_read_async(
            flight.session, flight.message, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<InFlight*>(data);
                GBytes* answer = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                if (answer) g_bytes_unref(answer);
                self->status = static_cast<int>(soup_message_get_status(self->message));
                self->done = true;
            },
            &flight);
    }
    // Let the sign-ins reach the server and start hashing.
    iterateUntil([] { return false; }, 30);
    checkNow = true;
    const int stillHashingWhenAnswered = [&] {
        iterateUntil([&] { return sessionAnswered.load(); }, 20000);
        return static_cast<int>(
            std::count_if(flights.begin(), flights.end(), [](const InFlight& f) { return !f.done; }));
    }();
    check.join();
    ASSERT_TRUE(iterateUntil(
        [&] { return std::all_of(flights.begin(), flights.end(), [](const InFlight& f) { return f.done; }); }, 30000));
    const double batchMs = elapsedMs(batchStart);
    for (auto& flight : flights) {
        EXPECT_EQ(flight.status, 200);
        g_object_unref(flight.message);
        g_object_unref(flight.session);
    }
    EXPECT_EQ(sessionStatus, 200);
    RecordProperty("session_check_under_hashing_ms", std::to_string(sessionMs));
    RecordProperty("eight_sign_ins_ms", std::to_string(batchMs));
    std::printf("[ figures  ] session check while %d sign-ins hash: %.1f ms (the %d sign-ins took %.0f ms; %d still "
                "hashing when it was answered)\n",
                kSignIns, sessionMs, kSignIns, batchMs, stillHashingWhenAnswered);
    // Before, it waited behind every queued hash (about the whole batch).
    EXPECT_GT(stillHashingWhenAnswered, 0);
    EXPECT_LT(sessionMs, batchMs / 4);
}

} // namespace
} // namespace quavel::server::testing
