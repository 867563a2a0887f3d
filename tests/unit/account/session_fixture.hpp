/*
 * Builds the full account services over fake HTTP and WebSocket clients, in-memory secret and
 * settings stores and a virtual event loop, so tests move time by hand. make() wires the services
 * from these fakes, points the navigator at a recording sink and counts every session change
 * signal, and SetUp calls it before each test. Helpers seed a restored sign-in, install
 * prefix-matched HTTP answers, and run an asynchronous operation to the end by draining the loop.
 */
#pragma once
// The whole account area on fakes and virtual time.
#include "account/account_services.hpp"
#include "account_fakes.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <gtest/gtest.h>

namespace quavel::account::testing {

struct SessionFixture : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeHttpClient http{loop};
    FakeWebSocketClient sockets{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    FakeLedgerHooks ledger;
    NoBiometricService biometrics;
    RecordingEventSink sink;
    std::unique_ptr<AccountServices> account;
    // Incremented by the connection made in make() each time the session signals a change.
    int changes = 0;

    void SetUp() override { make(); }

    void make() {
        // Calling make() again replaces the services, while the fakes and the data already stored
        // in them remain.
        account = std::make_unique<AccountServices>(AccountDeps{ApiConfig("https://api.test", "rt.test"), http, sockets,
                                                                secrets, settings, loop, logger, ledger, biometrics});
        account->navigator.setSink(&sink);
        account->session.changed().connect([this] { ++changes; });
    }
    AuthSession& session() { return account->session; }
    const AuthSession::State& state() { return account->session.state(); }

    // A signed-in user with a token, restored at start.
    void startSignedIn(const std::string& userJson = R"({"id":"u-7","name":"Ann","email":"Ann@Example.com"})") {
        // The user JSON goes into plain settings, while the token and database key go into the
        // secret store.
        settings.set(kUserKey, userJson);
        secrets.store(kTokenKey, "tok-A", {});
        secrets.store(kDbKeyKey, "key-A", {});
        // Drains the loop so the queued secret-store writes are done before start() reads them.
        loop.runUntilIdle();
        session().start();
        loop.runUntilIdle();
    }

    // Answers pending requests whose path starts with `path`.
    void answerAll(const std::string& path, int status, const std::string& body) {
        setRouteFor(path, status, body);
    }
    // Answers keyed by path prefix. The route lambda checks them in map order, so when prefixes
    // overlap the smallest matching key wins, and setting the same prefix again replaces its
    // answer.
    std::map<std::string, std::pair<int, std::string>> routes;
    void setRouteFor(const std::string& path, int status, const std::string& body) {
        routes[path] = {status, body};
        http.setRoute([this](const platform::HttpRequest& r) -> std::optional<platform::HttpResult> {
            const std::string p = pathOf(r.url);
            for (auto& [prefix, answer] : routes)
                if (p.rfind(prefix, 0) == 0) return FakeHttpClient::response(answer.first, answer.second);
            // No prefix matches, so this route gives no answer for the request.
            return std::nullopt;
        });
    }

    // Hands the call a completion that fills result, then drains the loop. An operation that never
    // answers fails the test and yields a failure with the text "no answer".
    AuthResult run(std::function<void(AuthSession::ResultDone)> call) {
        std::optional<AuthResult> result;
        call([&](AuthResult r) { result = std::move(r); });
        loop.runUntilIdle();
        EXPECT_TRUE(result) << "operation did not answer";
        return result.value_or(AuthResult::failure("no answer"));
    }
};

} // namespace quavel::account::testing
