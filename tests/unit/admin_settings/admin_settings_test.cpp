// The screen's calls: loading, saving (bodies, typed secrets, the error
// shown), model lists, the three tests and how long their lines stay.
#include "settings_fixture.hpp"

namespace quavel::admin::settings::testing {
namespace {

// Opening sends both loads at once and shows the tab named by the address. The screen stays
// loading until both answers are in, and the done callback runs once, after the second.
TEST_F(SettingsScreenTest, OpeningLoadsBothAndShowsTheTabOfTheAddress) {
    screen.open(std::string("email"), count());
    EXPECT_EQ(view()["loading"], true);
    EXPECT_EQ(view()["tab"], "email");
    server.answer("GET", "/settings", 200, settingsJson());
    EXPECT_EQ(finished, 0) << "waits for both answers";
    server.answer("GET", "/ai-providers", 200, {{"providers", threeProviders()}, {"presets", presetsJson()}});
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view()["loading"], false);
    EXPECT_EQ(view()["providers"].size(), 3u);
    EXPECT_EQ(view()["settings"]["smtp_host"], "mail.example.com");
    // The stored secrets are kept out of the settings shown, and a clean load leaves no status
    // line.
    EXPECT_FALSE(view()["settings"].contains("secrets"));
    EXPECT_TRUE(view()["status"].is_null());
}

// The settings load succeeds but the providers load fails; that one failure is enough to leave the
// screen unloaded and show the load error.
TEST_F(SettingsScreenTest, EitherLoadFailingShowsTheLoadError) {
    screen.open(std::nullopt, count());
    server.answer("GET", "/settings", 200, settingsJson());
    server.fail("GET", "/ai-providers", "Connection refused");
    EXPECT_EQ(view()["status"]["text"], "Could not load the AI provider configuration.");
    EXPECT_EQ(view()["loaded"], false);
    // Advancing a minute of virtual time shows that this error is not a timed line.
    loop.advance(60000);
    EXPECT_EQ(view()["status"]["text"], "Could not load the AI provider configuration.") << "it stays";
}

TEST_F(SettingsScreenTest, AStoredSecretLeftBlankIsNotSentATypedOneIsSentOnceAndCleared) {
    open();
    // A save with nothing typed: the stored SMTP password is not sent back, while each plain
    // setting goes out as loaded.
    auto [first, firstProviders] = saveAnswering(200, {{"success", true}}, 200, {{"success", true}});
    EXPECT_FALSE(first.contains("smtp_password"));
    EXPECT_EQ(first["smtp_host"], "mail.example.com") << "every plain setting as loaded";
    EXPECT_EQ(first["maintenance_mode"], "0");
    // A successful save triggers a reload, so both loads must be answered before the next save.
    answerLoads();

    screen.typeSecret("smtp_password", "new secret");
    // An empty string typed for a secret counts as nothing typed.
    screen.typeSecret("r2_secret_access_key", "");
    screen.editProvider("gamma", "apiKey", "gamma-key");
    screen.setSetting("smtp_host", "smtp.example.org");
    EXPECT_EQ(view()["secrets"]["smtp_password"]["typed"], "new secret");
    auto [second, secondProviders] = saveAnswering(200, {{"success", true}}, 200, {{"success", true}});
    EXPECT_EQ(second["smtp_password"], "new secret");
    EXPECT_FALSE(second.contains("r2_secret_access_key")) << "an empty typed value is not sent";
    EXPECT_EQ(second["smtp_host"], "smtp.example.org");
    // The typed API key goes into the providers body at gamma's index, the third in load order.
    EXPECT_EQ(secondProviders["providers"][2]["apiKey"], "gamma-key");
    EXPECT_EQ(view()["secrets"]["smtp_password"]["typed"], "") << "cleared right after the save";
    EXPECT_TRUE(server.waiting("GET", "/settings")) << "and the screen reloads";
    answerLoads();

    // The typed values were cleared after the second save, so this third save sends neither the
    // password nor gamma's key.
    auto [third, thirdProviders] = saveAnswering(200, {{"success", true}}, 200, {{"success", true}});
    EXPECT_FALSE(third.contains("smtp_password"));
    EXPECT_FALSE(thirdProviders["providers"][2].contains("apiKey"));
}

TEST_F(SettingsScreenTest, SaveErrorPrecedence) {
    struct Case {
        const char* what;
        int settingsStatus;
        Json settingsAnswer;
        int providersStatus;
        Json providersAnswer;
        std::string shown;
    };
    // When both saves are refused, the providers' error wins. A body with no error field, like the
    // plain text "oops", falls back to the generic message.
    const std::vector<Case> cases = {
        {"settings refused", 400, {{"error", "smtp_port must be 1-65535"}}, 200, {{"success", true}},
         "smtp_port must be 1-65535"},
        {"providers refused", 200, {{"success", true}}, 400, {{"error", "Provider 1: name is required"}},
         "Provider 1: name is required"},
        {"both refused: the providers'", 400, {{"error", "settings reason"}}, 400, {{"error", "providers reason"}},
         "providers reason"},
        {"no reason given", 500, "oops", 200, {{"success", true}}, "Failed to save settings"},
    };
    for (const auto& c : cases) {
        open();
        saveAnswering(c.settingsStatus, c.settingsAnswer, c.providersStatus, c.providersAnswer);
        EXPECT_EQ(view()["status"]["text"], c.shown) << c.what;
        EXPECT_EQ(view()["status"]["ok"], false) << c.what;
        // A failed save must not reload, so the draft edits stay on screen.
        EXPECT_FALSE(server.waiting("GET", "/settings")) << c.what << ": no reload after a failure";
        EXPECT_EQ(view()["saving"], false);
    }
}

TEST_F(SettingsScreenTest, AnUnansweredSaveShowsTheFallbackText) {
    open();
    // The save stays in progress while one of its two calls is still out. A network failure on the
    // settings call still ends in the generic save error, even though the providers call was
    // accepted.
    screen.save(count());
    EXPECT_EQ(view()["saveLabel"], "Saving…");
    server.fail("PUT", "/settings", "Connection refused");
    EXPECT_EQ(view()["saving"], true) << "until both are in";
    server.answer("PUT", "/ai-providers", 200, {{"success", true}});
    EXPECT_EQ(view()["status"]["text"], "Failed to save settings");
    EXPECT_EQ(view()["saveLabel"], "Save Settings");
}

// Each timed line is checked one millisecond before and exactly at its lifetime. The saved status
// lasts 3000 ms, the test e-mail result 4000 ms and the support alert result 5000 ms.
TEST_F(SettingsScreenTest, TimedLinesVanishInVirtualTime) {
    struct Case {
        const char* what;
        std::function<void()> start;
        std::function<Json()> line;
        std::string text;
        std::int64_t lasting;
    };
    const std::vector<Case> cases = {
        {"saved",
         [&] {
             saveAnswering(200, {{"success", true}}, 200, {{"success", true}});
             answerLoads();
         },
         [&] { return view()["status"]; }, " Saved", 3000},
        {"test e-mail",
         [&] {
             // The address is typed with spaces around it; the request body checked below shows it
             // was sent trimmed.
             screen.setTestEmailTo(" ops@example.com ");
             screen.sendTestEmail(count());
             EXPECT_EQ(server.answer("POST", "/test-email", 200, {{"success", true}})["to"], "ops@example.com");
         },
         [&] { return view()["testEmail"]["result"]; }, "Test email sent successfully", 4000},
        {"support alert",
         [&] {
             screen.setSetting("support_emails", "a@b.co, c@d.co");
             screen.sendTestSupportAlert(count());
             // The support e-mails setting is sent as typed. The success text lists the answer's
             // recipients joined by ", ".
             EXPECT_EQ(server.answer("POST", "/test-support-email", 200,
                                     {{"success", true}, {"recipients", {"a@b.co", "c@d.co"}}})["email"],
                       "a@b.co, c@d.co");
         },
         [&] { return view()["supportAlert"]["result"]; }, "Test alert dispatched successfully to a@b.co, c@d.co",
         5000},
    };
    for (const auto& c : cases) {
        open();
        c.start();
        EXPECT_EQ(c.line()["text"], c.text) << c.what;
        EXPECT_EQ(c.line()["ok"], true) << c.what;
        loop.advance(c.lasting - 1);
        EXPECT_FALSE(c.line().is_null()) << c.what;
        // Events are cleared here so that the check below sees only what the expiry itself
        // emitted.
        events.clear();
        loop.advance(1);
        EXPECT_TRUE(c.line().is_null()) << c.what;
        ASSERT_FALSE(events.empty()) << c.what << ": the page hears of it";
        // Only in the saved case must the last event carry a null status; for the other cases any
        // event passes.
        EXPECT_TRUE(events.back()["status"].is_null() || std::string(c.what) != "saved");
    }
}

TEST_F(SettingsScreenTest, TestFailuresAndTheirFallbacks) {
    open();
    screen.setTestEmailTo("ops@example.com");
    screen.sendTestEmail(count());
    EXPECT_EQ(view()["testEmail"]["label"], " Sending…");
    EXPECT_EQ(view()["testEmail"]["enabled"], false);
    // A refused test e-mail shows the server's error text. A network failure shows the fixed
    // "Failed to send" rather than the network message.
    server.answer("POST", "/test-email", 502, {{"error", "SMTP server refused the sign-in"}});
    EXPECT_EQ(view()["testEmail"]["result"]["text"], "SMTP server refused the sign-in");
    screen.sendTestEmail(count());
    server.fail("POST", "/test-email", "Connection refused");
    EXPECT_EQ(view()["testEmail"]["result"]["text"], "Failed to send");
    screen.setTestEmailTo("ops@example.co");
    EXPECT_TRUE(view()["testEmail"]["result"].is_null()) << "editing the address clears the result";
    // A blank or space-only address disables the test e-mail button.
    screen.setTestEmailTo("  ");
    EXPECT_EQ(view()["testEmail"]["enabled"], false);

    EXPECT_EQ(view()["supportAlert"]["enabled"], false) << "no addresses";
    screen.setSetting("support_emails", "ops@example.com");
    screen.sendTestSupportAlert(count());
    // The support alert behaves differently: a network failure shows the network message itself,
    // and a non-JSON error body falls back to its own fixed text.
    server.fail("POST", "/test-support-email", "Connection refused");
    EXPECT_EQ(view()["supportAlert"]["result"]["text"], "Connection refused");
    screen.sendTestSupportAlert(count());
    server.answer("POST", "/test-support-email", 500, "broken");
    EXPECT_EQ(view()["supportAlert"]["result"]["text"], "Failed to send test support alert");
    screen.setSetting("support_emails", "ops@example.com, x@y.z");
    EXPECT_TRUE(view()["supportAlert"]["result"].is_null());
    screen.sendTestSupportAlert(count());
    // A success answer with an empty recipient list falls back to naming the configured support
    // e-mails.
    server.answer("POST", "/test-support-email", 200, {{"success", true}, {"recipients", Json::array()}});
    EXPECT_EQ(view()["supportAlert"]["result"]["text"], "Test alert dispatched successfully to configured support emails");
}

TEST_F(SettingsScreenTest, StorageTestLines) {
    struct Case {
        std::function<void()> answer;
        std::string text;
        bool ok;
    };
    // The R2 result uses the answer's message when there is one, otherwise a fixed text chosen by
    // success. A network failure shows its own message, and an empty one gives the generic network
    // error.
    const std::vector<Case> cases = {
        {[&] { server.answer("POST", "/storage/test-r2", 200, {{"success", true}, {"message", "Bucket reachable"}}); },
         "Bucket reachable", true},
        {[&] { server.answer("POST", "/storage/test-r2", 200, {{"success", true}}); }, "R2 connection successful", true},
        {[&] { server.answer("POST", "/storage/test-r2", 200, {{"success", false}, {"message", "Not configured"}}); },
         "Not configured", false},
        {[&] { server.answer("POST", "/storage/test-r2", 500, "no json"); }, "R2 connection failed", false},
        {[&] { server.fail("POST", "/storage/test-r2", "Connection refused"); }, "Connection refused", false},
        {[&] { server.fail("POST", "/storage/test-r2", ""); }, "Network error testing R2 connection", false},
    };
    open();
    // All the cases reuse one open screen, so each pass also proves that the button label returns
    // to its idle text after the answer.
    for (const auto& c : cases) {
        screen.testR2(count());
        EXPECT_EQ(view()["r2Test"]["label"], "Testing connection…");
        c.answer();
        EXPECT_EQ(view()["r2Test"]["result"]["text"], c.text);
        EXPECT_EQ(view()["r2Test"]["result"]["ok"], c.ok) << c.text;
        EXPECT_EQ(view()["r2Test"]["label"], "Test R2 Connection");
    }
}

TEST_F(SettingsScreenTest, LoadingModelsSetsTheModelOnlyWhenThereIsNone) {
    auto providers = threeProviders();
    // alpha starts with an empty model while beta keeps its m-1, so loading fills in the model for
    // alpha only.
    providers[0]["model"] = "";
    open(settingsJson(), providers);
    const Json models = {{"models", {{{"id", "first-id"}, {"name", "First"}}, {{"id", "second-id"}, {"name", "Second"}}}}};

    screen.loadModels("alpha", count());
    EXPECT_EQ(card("alpha")["loadLabel"], "Loading…");
    // The request names the provider by id and configKey, and it sends an empty apiKey when none
    // was typed.
    const auto sent = server.answer("POST", "/ai-providers/models", 200, models);
    EXPECT_EQ(sent["provider"]["id"], "1");
    EXPECT_EQ(sent["provider"]["configKey"], "alpha");
    EXPECT_EQ(sent["provider"]["apiKey"], "");
    // The id of the first returned model fills alpha's empty model.
    EXPECT_EQ(card("alpha")["model"], "first-id");
    EXPECT_EQ(card("alpha")["modelCount"], "2 models");
    EXPECT_EQ(card("alpha")["loadLabel"], "Reload models");
    EXPECT_EQ(card("alpha")["modelHelp"], "Choose a returned model or enter a custom model ID.");

    screen.loadModels("beta", count());
    server.answer("POST", "/ai-providers/models", 200, models);
    EXPECT_EQ(card("beta")["model"], "m-1");
    // beta is the active provider and no chat provider is set, so the chat task lists beta's two
    // loaded models.
    EXPECT_EQ(task("chat")["models"].size(), 2u) << "the active provider serves the task";

    screen.loadModels("gamma", count());
    server.answer("POST", "/ai-providers/models", 502, {{"error", "The service refused the key"}});
    EXPECT_EQ(card("gamma")["modelError"], "The service refused the key");
    EXPECT_EQ(card("gamma")["modelHelp"], "The service refused the key");
    // Loading again clears the old error at once, before any answer arrives.
    screen.loadModels("gamma", count());
    EXPECT_TRUE(card("gamma")["modelError"].is_null()) << "cleared when loading again";
    server.fail("POST", "/ai-providers/models", "timed out");
    // finished is 5: one for open and one for each of the four model loads, the failed ones
    // included.
    EXPECT_EQ(card("gamma")["modelError"], "Could not load provider models");
    EXPECT_EQ(finished, 5);
}

TEST_F(SettingsScreenTest, ModelsOfANewProviderAreKeptUnderItsConfigKey) {
    open();
    loop.advance(1000);
    // A provider added on the screen gets a key made of its preset type and a dash. It has no id
    // yet, so the models request carries none.
    screen.addProvider("openai");
    const std::string key = view()["providers"][3]["configKey"];
    EXPECT_EQ(key.rfind("openai-", 0), 0u);
    screen.loadModels(key, count());
    EXPECT_FALSE(server.answer("POST", "/ai-providers/models", 200, {{"models", {{{"id", "o1"}, {"name", "o1"}}}}})
                     ["provider"]
                         .contains("id"));
    // The loaded models are stored under the new configKey, and the preset's model is kept because
    // it was not empty.
    EXPECT_EQ(card(key)["models"][0]["id"], "o1");
    EXPECT_EQ(card(key)["model"], "gpt-4.1-mini") << "the preset's model stays";
}

TEST_F(SettingsScreenTest, AnswersAfterTheScreenClosedAreDropped) {
    open();
    screen.setTestEmailTo("ops@example.com");
    screen.sendTestEmail(count());
    // Closing before the answer arrives makes the screen ignore it: no result line appears, and
    // the view lists no providers after close.
    screen.close();
    server.answer("POST", "/test-email", 200, {{"success", true}});
    EXPECT_TRUE(view()["testEmail"]["result"].is_null());
    EXPECT_EQ(view()["providers"].size(), 0u);
}

} // namespace
} // namespace quavel::admin::settings::testing
