#pragma once
// Runs fake_ai_provider (a stand-in AI service, see fake_ai_provider.cpp) on a
// free loopback port for a test.
#include "server_harness.hpp"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quavel::server::testing {

class FakeAiProvider {
public:
    // Every request must carry `key`; a "slow" model answers after `slowMs`.
    explicit FakeAiProvider(std::string key, int slowMs = 5000);
    FakeAiProvider(const FakeAiProvider&) = delete;
    FakeAiProvider& operator=(const FakeAiProvider&) = delete;
    ~FakeAiProvider();

    // The base URL of a format's service: "gemini", "responses", "chat",
    // "anthropic", or "local" (chat completions without a key).
    std::string baseUrl(const std::string& format) const;
    // What it received so far: [{format, path, model, key, mimeType, problem}],
    // a money coach conversation also with {chat: true, roles, question, summary}.
    nlohmann::json requests() const;

private:
    GSubprocess* process_ = nullptr;
    int port_ = 0;
};

} // namespace quavel::server::testing
