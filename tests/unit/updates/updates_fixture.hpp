/*
 * Shared test setup that wires the account API client to a fake HTTP transport, memory stores and
 * a logger, all driven by one virtual event loop. Every request the fake receives is answered with
 * serverAnswer, which starts as a network failure. Tests replace it directly or through publish.
 */
#pragma once
// The account client on a fake HTTP transport in virtual time, with the
// release answer the test chooses.
#include "account/api_client.hpp"
#include "account_fakes.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <gtest/gtest.h>

namespace quavel::account::updates::testing {

using account::testing::FakeHttpClient;
using account::testing::pathOf;
using account::testing::RecordingEventSink;

inline constexpr const char* kOrigin = "https://api.example.test";

// The running version defaults to 1.0.4, the version the tests compare against.
inline PlatformKinds platformNamed(std::string name, std::string appVersion = "1.0.4") {
    PlatformKinds kinds;
    kinds.desktopPlatformName = std::move(name);
    kinds.appVersion = std::move(appVersion);
    return kinds;
}

inline platform::HttpResult releaseAnswer(const Json& release) { return FakeHttpClient::response(200, release.dump()); }

inline platform::HttpResult unreachable() {
    platform::HttpResult result;
    result.networkError = "Connection refused";
    return result;
}

struct UpdatesFixture : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeHttpClient http{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    AccountEvents events;
    RecordingEventSink sink;
    PageNavigator navigator{&sink};
    ApiClient api{ApiConfig(kOrigin, "rt.example.test"), http, secrets, settings, logger, events, navigator};
    // What GET "/api/releases/latest" answers from now on.
    platform::HttpResult serverAnswer = unreachable();

    void SetUp() override {
        // The route ignores the request and copies serverAnswer when each request arrives, so a
        // later change applies to the next check.
        http.setRoute([this](const platform::HttpRequest&) { return std::optional(serverAnswer); });
    }
    void publish(const std::string& version) { serverAnswer = releaseAnswer({{"version", version}}); }
};

} // namespace quavel::account::updates::testing
