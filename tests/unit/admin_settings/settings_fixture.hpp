/*
 * Test fixture that drives AdminSettingsScreen against a recorder of admin requests and a virtual
 * event loop. Each get, post, put or del call is queued with its callback and stays pending until
 * a test calls answer or fail for that method and path. That call runs the callback at once and
 * hands back the body that was sent. SettingsScreenTest wires the screen to these parts, records
 * every event the screen emits and counts finished operations through count(). Its helpers open
 * the screen, answer both loads, read parts of the view and run a whole save.
 */
#pragma once
// The settings screen over a fake of the administrator's requests and the
// virtual-time loop. Requests wait until the test answers them.
#include "admin/settings/admin_settings.hpp"
#include "platform/virtual_event_loop.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quavel::admin::settings::testing {

class FakeAdminRequests : public AdminRequests {
public:
    // One pending request: the body is null for GET and DELETE, and done is kept until the test
    // answers.
    struct Call {
        std::string method;
        std::string path;
        Json body;
        Done done;
    };

    void get(const std::string& path, Done done) override { calls.push_back({"GET", path, nullptr, std::move(done)}); }
    void post(const std::string& path, const Json& body, Done done) override {
        calls.push_back({"POST", path, body, std::move(done)});
    }
    void put(const std::string& path, const Json& body, Done done) override {
        calls.push_back({"PUT", path, body, std::move(done)});
    }
    void del(const std::string& path, Done done) override { calls.push_back({"DELETE", path, nullptr, std::move(done)}); }

    // Reports whether any pending call matches, without consuming it.
    bool waiting(const std::string& method, const std::string& path) const {
        for (const auto& c : calls)
            if (c.method == method && c.path == path) return true;
        return false;
    }
    // Answers the oldest waiting call of that method and path; returns its body.
    Json answer(const std::string& method, const std::string& path, int status, const Json& body) {
        platform::HttpResult result;
        // A null body becomes an empty response text, so a status can be answered with no body at
        // all; any other JSON is sent serialized.
        result.response = platform::HttpResponse{status, {}, body.is_null() ? std::string() : body.dump()};
        return answerWith(method, path, std::move(result));
    }
    // Answers with no response at all and only a network error message, which may be empty.
    Json fail(const std::string& method, const std::string& path, std::string networkError) {
        platform::HttpResult result;
        result.networkError = std::move(networkError);
        return answerWith(method, path, std::move(result));
    }

    // Pending calls in the order they were made, so answers with the same method and path go to
    // the oldest first.
    std::deque<Call> calls;

private:
    // The matching call is moved out and erased before its callback runs. A callback may send a
    // new request on the same path, which then queues behind the answered one instead of being
    // consumed, and the iterator is never used after the deque grows. With no match the test fails
    // and null comes back.
    Json answerWith(const std::string& method, const std::string& path, platform::HttpResult result) {
        for (auto it = calls.begin(); it != calls.end(); ++it) {
            if (it->method != method || it->path != path) continue;
            Call call = std::move(*it);
            calls.erase(it);
            call.done(std::move(result));
            return call.body;
        }
        ADD_FAILURE() << "no waiting " << method << " " << path;
        return nullptr;
    }
};

// Four presets keyed by type; the draft copies the name, base URL, model and wire API from the one
// matching a provider's type.
inline Json presetsJson() {
    return Json::array({
        {{"type", "openai"}, {"name", "OpenAI"}, {"baseUrl", "https://api.openai.com/v1"}, {"model", "gpt-4.1-mini"},
         {"wireApi", "responses"}, {"note", "OpenAI models."}},
        {{"type", "gemini"}, {"name", "Google Gemini"}, {"baseUrl", "https://gemini.example/v1beta"},
         {"model", "gemini-2.5-flash"}, {"wireApi", "gemini"}, {"note", "Gemini models."}},
        {{"type", "copilot"}, {"name", "GitHub Models"}, {"baseUrl", "https://models.example/inference"},
         {"model", "openai/gpt-4.1-mini"}, {"wireApi", "chat_completions"}, {"note", "Models served by GitHub."}},
        {{"type", "custom"}, {"name", "Local AI service"}, {"baseUrl", "http://localhost:11434/v1"},
         {"model", "llama3.2-vision"}, {"wireApi", "chat_completions"}, {"note", "A local service."}},
    });
}

// A provider as the server lists it; when keySet is false the key preview is empty.
inline Json providerJson(std::string id, std::string key, std::string type, std::string name, bool active, int order,
                         bool keySet = true, std::string model = "m-1") {
    return {{"id", std::move(id)},  {"configKey", std::move(key)}, {"providerType", std::move(type)},
            {"name", std::move(name)}, {"baseUrl", "https://ai.example/v1"}, {"model", std::move(model)},
            {"wireApi", "chat_completions"}, {"active", active}, {"order", order},
            {"apiKeySet", keySet}, {"apiKeyPreview", keySet ? "sk-…abcd" : ""}};
}

// beta is the active provider, and gamma has no stored key.
inline Json threeProviders() {
    return Json::array({providerJson("1", "alpha", "openai", "Alpha", false, 1),
                        providerJson("2", "beta", "gemini", "Beta", true, 2),
                        providerJson("3", "gamma", "custom", "Gamma", false, 3, false)});
}

// Each of the three tasks gets two fallback tiers with an empty provider and model, under keys
// like ai_chat_fallback1_provider. The secrets carry only set flags, previews and sources.
inline Json settingsJson() {
    Json s = {{"smtp_host", "mail.example.com"}, {"smtp_port", "587"}, {"smtp_encryption", ""},
              {"support_emails", ""},            {"maintenance_mode", "0"}, {"app_name", "Quavel"},
              {"ai_chat_provider", ""},          {"ai_chat_model", ""}};
    for (const char* task : {"chat", "receipt", "statement"})
        for (const char* tier : {"1", "2"}) {
            s[std::string("ai_") + task + "_fallback" + tier + "_provider"] = "";
            s[std::string("ai_") + task + "_fallback" + tier + "_model"] = "";
        }
    s["secrets"] = {{"smtp_password", {{"set", true}, {"preview", "ab…yz"}, {"source", "encrypted"}}},
                    {"r2_secret_access_key", {{"set", false}, {"preview", ""}, {"source", "none"}}}};
    s["chatProvider"] = {{"name", "Beta"}, {"model", "m-1"}, {"ready", false}};
    return s;
}

struct SettingsScreenTest : ::testing::Test {
    platform::VirtualEventLoop loop;
    FakeAdminRequests server;
    std::vector<Json> events;
    // The screen is declared after loop, server and events, whose references its dependencies
    // hold, and members are built in declaration order.
    AdminSettingsScreen screen{AdminSettingsDeps{loop, loop.clock(), server, [this](const Json& v) { events.push_back(v); }}};
    int finished = 0;

    // Each call makes a fresh callback that adds one to finished, so a test can count completed
    // operations.
    AdminSettingsScreen::Done count() {
        return [this] { ++finished; };
    }
    // Opens the screen and answers both loads.
    void open(const Json& settings = settingsJson(), const Json& providers = threeProviders(),
              std::optional<std::string> tab = std::nullopt) {
        screen.open(tab, count());
        answerLoads(settings, providers);
    }
    // Answers the settings load before the providers load; the screen finishes only after both are
    // answered.
    void answerLoads(const Json& settings = settingsJson(), const Json& providers = threeProviders()) {
        server.answer("GET", "/settings", 200, settings);
        server.answer("GET", "/ai-providers", 200, {{"providers", providers}, {"presets", presetsJson()}});
    }
    Json view() const { return screen.view(); }
    Json task(const std::string& name) const {
        const Json v = view();
        for (const auto& t : v["tasks"])
            if (t["task"] == name) return t;
        return nullptr;
    }
    Json card(const std::string& configKey) const {
        const Json v = view();
        for (const auto& p : v["providers"])
            if (p["configKey"] == configKey) return p;
        return nullptr;
    }
    // Saves and answers both calls; returns the bodies sent.
    std::pair<Json, Json> saveAnswering(int settingsStatus, const Json& settingsAnswer, int providersStatus,
                                        const Json& providersAnswer) {
        // Both PUT calls must be pending once save returns, since they are answered in turn with
        // no step between.
        screen.save(count());
        auto settingsBody = server.answer("PUT", "/settings", settingsStatus, settingsAnswer);
        auto providersBody = server.answer("PUT", "/ai-providers", providersStatus, providersAnswer);
        return {settingsBody, providersBody};
    }
};

} // namespace quavel::admin::settings::testing
