#pragma once
// The console's session over a fake HTTP transport and an in-memory secret
// store, in virtual time; requests wait until the test answers them.
#include "account/api_client.hpp"
#include "account_fakes.hpp"
#include "admin/admin_session.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <gtest/gtest.h>

namespace quavel::admin::testing {

using account::testing::FakeHttpClient;
using account::testing::pathOf;
using account::testing::RecordingEventSink;

inline constexpr const char* kOrigin = "https://api.example.test";

struct AdminFixture : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeHttpClient http{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    account::AccountEvents events;
    RecordingEventSink sink;
    account::PageNavigator navigator{&sink};
    account::ApiClient api{account::ApiConfig(kOrigin, "rt.example.test"), http, secrets, settings, logger, events,
                           navigator};
    AdminSession session{api, secrets, logger, navigator};

    // Puts a token in the store and starts the session with it.
    void startSignedIn(const std::string& token = "admin-token") {
        secrets.store(kAdminTokenKey, token, [](bool) {});
        loop.runUntilIdle();
        session.start();
        loop.runUntilIdle();
    }
    void respond(int status, const std::string& body) {
        http.respond(status, body);
        loop.runUntilIdle();
    }
    static Json bodyOf(const platform::HttpRequest& request) { return Json::parse(request.body.value_or("null")); }
    static std::optional<std::string> headerOf(const platform::HttpRequest& request, const std::string& name) {
        for (const auto& [key, value] : request.headers)
            if (key == name) return value;
        return std::nullopt;
    }
};

} // namespace quavel::admin::testing
