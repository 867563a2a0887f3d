// The console's server settings and AI providers against the real server:
// the administrator door, secrets that never come back out (answers, log,
// data folder), the server key from the file or the environment, and each
// task's checked choice.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace quavel::server::testing {
namespace {

// The administrator account is passed to every server started in this file; adminToken signs in
// with the same pair.
const std::pair<std::string, std::string> kAdministrator{"root@example.com", "admin password 1"};
const std::string kProviderKey = "sk-provider-secret-7f3a9c1e5b";
const std::string kSmtpPassword = "smtp-password-d41d8cd98f";
const std::string kR2Secret = "r2-secret-access-0cc175b9c0";

// Builds a run that keeps its log so serverLog() can be searched for leaked secrets. The caller's
// pairs are appended after the three blanked variables, so each one comes later in the list than
// the blank for the same name.
ServerRun runWith(std::vector<std::pair<std::string, std::string>> environment = {}) {
    ServerRun run{true, {}, kAdministrator};
    run.keepLog = true;
    // Whatever the test runner has set must not decide these tests.
    run.environment = {{"QUAVEL_SERVER_KEY", ""}, {"QUAVEL_SMTP_PASSWORD", ""}, {"QUAVEL_R2_SECRET_ACCESS_KEY", ""}};
    run.environment.insert(run.environment.end(), environment.begin(), environment.end());
    return run;
}

// Uses EXPECT rather than ASSERT, so a failed sign-in lets the test go on with an empty token. The
// requests that follow are then answered 401, which shows up as further failures.
std::string adminToken(HttpClient& client) {
    const auto reply = client.post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json().value("token", "");
}

// The harness client is used here only through get, post and send, so a PUT goes through send with
// the JSON already serialised.
HttpReply put(HttpClient& client, const std::string& path, const nlohmann::json& body, const std::string& token) {
    return client.send("PUT", path, body.dump(), token);
}

// Builds a provider entry for a list. An offline entry gets an empty baseUrl and wireApi and the
// model "tesseract", which matches the offline preset checked below. Any other type points at one
// shared example URL and gets the model "model-<configKey>". For example, provider("keyed",
// "openai") gives the name "Provider keyed" and the model "model-keyed", which are the values the
// task-choice cases expect.
nlohmann::json provider(const std::string& configKey, const std::string& type, const std::string& apiKey = {},
                        bool active = false) {
    return {{"configKey", configKey},
            {"providerType", type},
            {"name", "Provider " + configKey},
            {"baseUrl", type == "offline" ? "" : "https://ai.example.com/v1"},
            {"model", type == "offline" ? "tesseract" : "model-" + configKey},
            {"wireApi", type == "offline" ? "" : "chat_completions"},
            {"active", active},
            {"apiKey", apiKey}};
}

// Reads the whole file as raw bytes, so a secret is found even inside binary database pages.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the folder (the database, its journal, the key file) that holds `secret` in clear.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& secret) {
    // Only file names are collected. A passing check therefore compares against an empty vector,
    // and a failing one prints the names of the files that hold the secret.
    std::vector<std::string> holding;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && fileBytes(entry.path()).find(secret) != std::string::npos)
            holding.push_back(entry.path().filename().string());
    return holding;
}

// Returns the body even on a non-200 status. The caller then indexes whatever JSON came back, and
// the EXPECT above reports the failure.
nlohmann::json settingsOf(HttpClient& client, const std::string& token) {
    const auto reply = client.get("/api/admin/settings", token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
}

// One server serves the whole suite, started once in SetUpTestSuite. Each test gets a new client
// and a new administrator token, but settings and providers saved by one test stay in place for
// the tests that run after it.
class SettingsApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<ServerProcess>(runWith()); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        token_ = adminToken(*client_);
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string token_;
};
std::unique_ptr<ServerProcess> SettingsApiTest::server_;

// Each endpoint is tried with four unfit tokens: none at all, a made-up one, a signed-in user's
// session token, and the real administrator token with one character appended.
TEST_F(SettingsApiTest, EveryEndpointNeedsTheAdministratorToken) {
    const auto account = registerAccount(*client_, uniqueTag());
    struct Case {
        const char* method;
        const char* path;
        const char* body;
    };
    const Case cases[] = {{"GET", "/api/admin/settings", nullptr},
                          {"PUT", "/api/admin/settings", R"({"app_name":"Changed"})"},
                          {"GET", "/api/admin/ai-providers", nullptr},
                          {"PUT", "/api/admin/ai-providers", R"({"providers":[]})"}};
    // A user's session is no administrator token.
    for (const auto& c : cases) {
        for (const std::string& token : {std::string(), std::string("0000"), account.token, token_ + "0"}) {
            // The GET cases have a null body, so no body is sent for them instead of an empty
            // string.
            const auto reply = client_->send(c.method, c.path, c.body ? std::optional<std::string>(c.body) : std::nullopt, token);
            EXPECT_EQ(reply.status, 401) << c.method << " " << c.path << " token=" << token;
            EXPECT_FALSE(reply.error().empty());
        }
    }
    // app_name is still empty here, so none of the sixteen refused requests changed it. After the
    // loop, the accepted PUT sets it to "Changed". The accepted providers PUT also empties the
    // provider list.
    EXPECT_EQ(settingsOf(*client_, token_)["app_name"], "");
    for (const auto& c : cases) {
        const auto reply = client_->send(c.method, c.path, c.body ? std::optional<std::string>(c.body) : std::nullopt, token_);
        EXPECT_EQ(reply.status, 200) << c.method << " " << c.path << reply.body;
    }
    EXPECT_EQ(settingsOf(*client_, token_)["app_name"], "Changed");
}

// The first read shows the defaults: smtp_encryption is "tls", and every listed name is a string.
// smtp_password is absent from the plain settings; the ServerKeyTest cases show it reported under
// "secrets".
TEST_F(SettingsApiTest, PlainSettingsAreStoredAsSentAndUnknownNamesIgnored) {
    const auto fresh = settingsOf(*client_, token_);
    EXPECT_EQ(fresh["smtp_encryption"], "tls");
    for (const char* name : {"ai_chat_provider", "ai_receipt_fallback2_model", "ai_statement_fallback1_provider",
                             "smtp_host", "smtp_port", "smtp_from_name", "support_emails", "r2_account_id",
                             "r2_bucket_name", "r2_access_key_id", "support_email", "maintenance_mode"})
        EXPECT_TRUE(fresh.contains(name) && fresh[name].is_string()) << name;
    EXPECT_FALSE(fresh.contains("smtp_password"));

    // made_up_setting is sent together with valid names. The request still succeeds with only
    // {"success": true}; the unknown name is dropped, not refused.
    const nlohmann::json sent = {{"smtp_host", "smtp.example.com"}, {"smtp_port", "587"},
                                 {"smtp_encryption", "ssl"},       {"support_emails", "a@example.com, b"},
                                 {"maintenance_mode", "1"},        {"ai_receipt_fallback1_provider", "none"},
                                 {"made_up_setting", "ignored"}};
    const auto saved = put(*client_, "/api/admin/settings", sent, token_);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.json(), nlohmann::json({{"success", true}}));
    const auto after = settingsOf(*client_, token_);
    for (const auto& [name, value] : sent.items())
        if (name != "made_up_setting") {
            EXPECT_EQ(after[name], value) << name;
        }
    EXPECT_FALSE(after.contains("made_up_setting"));
    // Settings not sent stay as they were.
    ASSERT_EQ(put(*client_, "/api/admin/settings", {{"smtp_port", "2525"}}, token_).status, 200);
    EXPECT_EQ(settingsOf(*client_, token_)["smtp_host"], "smtp.example.com");

    // Each body breaks one rule: a number where a string is expected, a port above 65535, a port
    // with a letter, an encryption other than the accepted "tls" and "ssl", a maintenance flag
    // other than "1", a 5000-character name, and a non-string password.
    const nlohmann::json refused[] = {
        {{"smtp_host", 25}},           {{"smtp_port", "99999"}},        {{"smtp_port", "25a"}},
        {{"smtp_encryption", "starttls"}}, {{"maintenance_mode", "yes"}}, {{"app_name", std::string(5000, 'x')}},
        {{"smtp_password", true}}};
    for (const auto& body : refused) {
        const auto reply = put(*client_, "/api/admin/settings", body, token_);
        EXPECT_EQ(reply.status, 400) << body.dump();
        EXPECT_FALSE(reply.error().empty());
    }
    // The two refused port bodies left the value saved by the partial update above.
    EXPECT_EQ(settingsOf(*client_, token_)["smtp_port"], "2525");
}

TEST_F(SettingsApiTest, ProvidersComeWithThePresetsAndAnUnfitListIsRefused) {
    const auto listed = client_->get("/api/admin/ai-providers", token_);
    ASSERT_EQ(listed.status, 200) << listed.body;
    std::map<std::string, nlohmann::json> presets;
    const auto answer = listed.json();
    // The presets arrive as a list and are keyed by their "type" field, so each type can be looked
    // up by name.
    for (const auto& preset : answer["presets"]) presets[preset["type"].get<std::string>()] = preset;
    for (const char* type : {"openai", "gemini", "anthropic", "openrouter", "copilot", "custom", "offline"}) {
        ASSERT_TRUE(presets.contains(type)) << type;
        for (const char* field : {"name", "baseUrl", "model", "wireApi", "note"})
            EXPECT_TRUE(presets[type][field].is_string()) << type << " " << field;
    }
    EXPECT_EQ(presets["openai"]["baseUrl"], "https://api.openai.com/v1");
    EXPECT_EQ(presets["openai"]["wireApi"], "responses");
    EXPECT_EQ(presets["gemini"]["baseUrl"], "https://generativelanguage.googleapis.com/v1beta");
    EXPECT_EQ(presets["anthropic"]["wireApi"], "anthropic");
    EXPECT_EQ(presets["custom"]["baseUrl"], "http://localhost:11434/v1");
    EXPECT_EQ(presets["offline"]["name"], "Built-in offline reader");
    EXPECT_EQ(presets["offline"]["baseUrl"], "");
    EXPECT_EQ(presets["offline"]["model"], "tesseract");

    // good is a custom provider sent inactive. with() builds a two-entry list of good plus an
    // openai entry that has exactly one field overwritten, so each refused body differs from a
    // valid list in one place only.
    const nlohmann::json good = provider("good", "custom");
    auto with = [&](const char* field, nlohmann::json value) {
        auto changed = provider("other", "openai");
        changed[field] = std::move(value);
        return nlohmann::json{{"providers", {good, changed}}};
    };
    // The refusals cover a missing list, a list that is not an array, a non-object entry, an
    // unknown wire API, an empty URL for an openai entry, an empty name, a configKey repeated from
    // good, the configKey "none", and fields of the wrong JSON type.
    const nlohmann::json refused[] = {
        nlohmann::json::object(),
        {{"providers", "none"}},
        {{"providers", {42}}},
        with("wireApi", "grpc"),
        with("baseUrl", ""),
        with("name", ""),
        with("configKey", "good"),
        with("configKey", "none"),
        with("active", "yes"),
        with("order", "first"),
        with("apiKey", 12),
    };
    // The single good entry is stored first, so the list read afterwards shows whether any refused
    // body changed it.
    ASSERT_EQ(put(*client_, "/api/admin/ai-providers", {{"providers", nlohmann::json::array({good})}}, token_).status, 200);
    for (const auto& body : refused) {
        const auto reply = put(*client_, "/api/admin/ai-providers", body, token_);
        EXPECT_EQ(reply.status, 400) << body.dump() << reply.body;
        EXPECT_FALSE(reply.error().empty());
    }
    const auto kept = client_->get("/api/admin/ai-providers", token_).json()["providers"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["configKey"], "good");
    // good was sent with active false, yet it comes back active with order 1. The sole entry of a
    // saved list is made the active one and is numbered from 1. Its apiKeySet is false because it
    // was sent with an empty key.
    EXPECT_TRUE(kept[0]["active"].get<bool>());
    EXPECT_EQ(kept[0]["order"], 1);
    EXPECT_FALSE(kept[0]["apiKeySet"].get<bool>());
}

// Only "keyed" has an API key and is active. "local" is a custom entry without a key and "reader"
// is the offline one. Each case changes only the provider and model of its own task, so a receipt
// case leaves the statement and chat choices as earlier cases set them.
TEST_F(SettingsApiTest, EachTasksCheckedChoiceFollowsItsSettings) {
    const nlohmann::json providers = {provider("keyed", "openai", kProviderKey, true), provider("keyless", "openai"),
                                      provider("local", "custom"), provider("reader", "offline")};
    ASSERT_EQ(put(*client_, "/api/admin/ai-providers", {{"providers", providers}}, token_).status, 200);
    struct Case {
        nlohmann::json settings;
        const char* task;
        std::string name;
        std::string model;
        bool ready;
    };
    // The cases show the rules: an empty provider name falls back to the active provider and its
    // model; a model that is sent overrides the provider's own; an openai entry without a key is
    // not ready; a custom entry without a key is ready.
    const Case cases[] = {
        {{{"ai_receipt_provider", ""}, {"ai_receipt_model", ""}}, "receiptProvider", "Provider keyed", "model-keyed", true},
        {{{"ai_receipt_provider", "local"}, {"ai_receipt_model", "llava"}}, "receiptProvider", "Provider local", "llava", true},
        {{{"ai_receipt_provider", "keyless"}, {"ai_receipt_model", ""}}, "receiptProvider", "Provider keyless", "model-keyless", false},
        // A provider since removed: the active one takes over.
        {{{"ai_statement_provider", "removed-long-ago"}, {"ai_statement_model", ""}}, "statementProvider", "Provider keyed", "model-keyed", true},
        {{{"ai_statement_provider", "reader"}, {"ai_statement_model", ""}}, "statementProvider", "Provider reader", "tesseract", true},
        // The built-in reader cannot chat.
        {{{"ai_chat_provider", "reader"}, {"ai_chat_model", ""}}, "chatProvider", "Provider reader", "tesseract", false},
        {{{"ai_chat_provider", "keyed"}, {"ai_chat_model", "bigger-model"}}, "chatProvider", "Provider keyed", "bigger-model", true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(put(*client_, "/api/admin/settings", c.settings, token_).status, 200);
        const auto selection = settingsOf(*client_, token_)[c.task];
        EXPECT_EQ(selection["name"], c.name) << c.settings.dump();
        EXPECT_EQ(selection["model"], c.model) << c.settings.dump();
        EXPECT_EQ(selection["ready"], c.ready) << c.settings.dump();
    }
    // Without providers nothing is ready.
    ASSERT_EQ(put(*client_, "/api/admin/ai-providers", {{"providers", nlohmann::json::array()}}, token_).status, 200);
    const auto none = settingsOf(*client_, token_);
    for (const char* task : {"chatProvider", "receiptProvider", "statementProvider"})
        EXPECT_EQ(none[task], nlohmann::json({{"name", ""}, {"model", ""}, {"ready", false}})) << task;
}

// A server on its own data folder, restarted on it with other settings.
class ServerKeyTest : public ::testing::Test {
protected:
    // Each call stops the current process and starts a new one on the same data folder with the
    // given environment, then signs in again. Reassigning later_ destroys the previous later
    // process, which has already been terminated at the top of this method.
    void start(std::vector<std::pair<std::string, std::string>> environment = {}) {
        if (server_) server_->terminate();
        if (!first_) {
            first_ = std::make_unique<ServerProcess>(runWith(std::move(environment)));
            server_ = first_.get();
        } else {
            // The first process object owns (and finally removes) the folder.
            later_ = std::make_unique<ServerProcess>(runWith(std::move(environment)), first_->dataDir());
            server_ = later_.get();
        }
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        token_ = adminToken(*client_);
    }
    // later_ is reset before first_, so the folder owned by first_ outlives every process that
    // used it.
    void TearDown() override {
        later_.reset();
        first_.reset();
    }
    std::filesystem::path keyFile() const { return first_->serverDataDir() / "server.key"; }
    // The receipt setting is never changed in this suite, so the task falls back to the active
    // provider "main". It is ready only while that provider's saved key can be read.
    bool receiptReady() { return settingsOf(*client_, token_)["receiptProvider"]["ready"].get<bool>(); }
    // Saves all three secrets: one in the provider list and two in the settings.
    void saveSecrets() {
        const auto providers = put(*client_, "/api/admin/ai-providers",
                                   {{"providers", nlohmann::json::array({provider("main", "openai", kProviderKey, true)})}}, token_);
        ASSERT_EQ(providers.status, 200) << providers.body;
        const auto settings = put(*client_, "/api/admin/settings",
                                  {{"smtp_password", kSmtpPassword}, {"r2_secret_access_key", kR2Secret}}, token_);
        ASSERT_EQ(settings.status, 200) << settings.body;
    }

    std::unique_ptr<ServerProcess> first_;
    std::unique_ptr<ServerProcess> later_;
    ServerProcess* server_ = nullptr;
    std::unique_ptr<HttpClient> client_;
    std::string token_;
};

TEST_F(ServerKeyTest, SavedSecretsNeverComeBackOutAndTheKeyFileOpensThemAfterARestart) {
    start();
    saveSecrets();
    const auto settings = client_->get("/api/admin/settings", token_);
    const auto providers = client_->get("/api/admin/ai-providers", token_);
    // Both raw bodies are searched, not just the parsed fields, so a secret placed under any name
    // in either answer would fail the test.
    for (const auto* reply : {&settings, &providers})
        for (const auto& secret : {kProviderKey, kSmtpPassword, kR2Secret})
            EXPECT_EQ(reply->body.find(secret), std::string::npos) << secret;
    EXPECT_EQ(settings.json()["secrets"]["smtp_password"],
              nlohmann::json({{"set", true}, {"preview", "••••d98f"}, {"source", "encrypted"}}));
    const auto stored = providers.json()["providers"][0];
    EXPECT_TRUE(stored["apiKeySet"].get<bool>());
    EXPECT_EQ(stored["apiKeyPreview"], "••••1e5b");
    EXPECT_FALSE(stored.contains("apiKey"));
    EXPECT_TRUE(receiptReady());

    // A save without typed secrets keeps them.
    ASSERT_EQ(put(*client_, "/api/admin/settings", {{"smtp_password", ""}, {"smtp_host", "mail.example.com"}}, token_).status, 200);
    // The stored entry is sent back as it was listed, with apiKeySet and the preview, plus an
    // empty apiKey. The provider stays ready afterwards, so an empty key keeps the saved one.
    auto unchanged = stored;
    unchanged["apiKey"] = "";
    ASSERT_EQ(put(*client_, "/api/admin/ai-providers", {{"providers", nlohmann::json::array({unchanged})}}, token_).status, 200);
    EXPECT_TRUE(settingsOf(*client_, token_)["secrets"]["smtp_password"]["set"].get<bool>());
    EXPECT_TRUE(receiptReady());

    // The key file must be readable by its owner only and hold exactly 32 bytes; the next test
    // shows the server refusing to start otherwise.
    struct stat info {};
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    const std::string key = fileBytes(keyFile());
    // Each run's log is written over by the next.
    for (const auto& secret : {kProviderKey, kSmtpPassword, kR2Secret})
        EXPECT_EQ(server_->serverLog().find(secret), std::string::npos) << secret;

    start();
    // After a restart on the same folder, the key file holds the same bytes, so it was reused
    // rather than regenerated, and the secrets still open with it.
    EXPECT_EQ(fileBytes(keyFile()), key);
    EXPECT_TRUE(receiptReady());
    EXPECT_EQ(settingsOf(*client_, token_)["secrets"]["r2_secret_access_key"]["source"], "encrypted");
    EXPECT_EQ(server_->serverLog().find("cannot be opened"), std::string::npos);
    // The server is stopped before its folder is scanned.
    server_->terminate();

    // No file of the data folder, whether database, journal or key file, holds any of the three
    // secrets in clear, and the second run's log holds none of them either.
    for (const auto& secret : {kProviderKey, kSmtpPassword, kR2Secret}) {
        EXPECT_EQ(filesHolding(first_->serverDataDir(), secret), std::vector<std::string>()) << secret;
        EXPECT_EQ(server_->serverLog().find(secret), std::string::npos) << secret;
    }
}

TEST_F(ServerKeyTest, AnEnvironmentKeyReplacesTheFileAndAnotherKeyLeavesTheSecretsUnopened) {
    // keyB is the same 64 hexadecimal characters as keyA except for the last one.
    const std::string keyA(64, 'a');
    const std::string keyB = std::string(63, 'a') + "b";
    start({{"QUAVEL_SERVER_KEY", keyA}});
    saveSecrets();
    // With the key taken from the environment, no key file is written to the folder.
    EXPECT_FALSE(std::filesystem::exists(keyFile()));

    start({{"QUAVEL_SERVER_KEY", keyA}});
    EXPECT_TRUE(receiptReady());

    // The wrong key: the server runs, says so once in its log, and shows the
    // secrets as stored but the provider as not ready.
    start({{"QUAVEL_SERVER_KEY", keyB}});
    EXPECT_FALSE(receiptReady());
    const auto settings = settingsOf(*client_, token_);
    EXPECT_EQ(settings["secrets"]["smtp_password"]["source"], "encrypted");
    EXPECT_TRUE(settings["secrets"]["smtp_password"]["set"].get<bool>());
    const std::string log = server_->serverLog();
    EXPECT_NE(log.find("stored secrets cannot be opened with this server key"), std::string::npos) << log;
    EXPECT_EQ(log.find(keyB), std::string::npos);
    EXPECT_TRUE(server_->running());

    // Typed again under the new key, the secrets work again.
    saveSecrets();
    EXPECT_TRUE(receiptReady());
    server_->terminate();

    const auto folder = first_->serverDataDir().string();
    // "too-short" is too short, keyA plus "0" has 65 characters, and 64 'z' characters have the
    // right length but are not hexadecimal. Each must stop the start with exit status 1, without
    // echoing the value and before the server reports listening.
    for (const std::string& malformed : {std::string("too-short"), keyA + "0", std::string(64, 'z')}) {
        const auto refused = runServerToEnd({"--port", "0", "--data-dir", folder}, {{"QUAVEL_SERVER_KEY", malformed}});
        EXPECT_EQ(refused.exitStatus, 1) << malformed;
        EXPECT_NE(refused.err.find("QUAVEL_SERVER_KEY must be 64 hexadecimal characters"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find(malformed), std::string::npos);
        EXPECT_EQ(refused.out.find("listening"), std::string::npos);
    }
}

TEST_F(ServerKeyTest, AKeyFileOthersCanReadOrOfTheWrongSizeStopsTheStart) {
    start();
    server_->terminate();
    const auto folder = first_->serverDataDir().string();
    // Giving the group read access is enough to refuse the start. The empty QUAVEL_SERVER_KEY
    // makes the server use the key file.
    std::filesystem::permissions(keyFile(), std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    auto refused = runServerToEnd({"--port", "0", "--data-dir", folder}, {{"QUAVEL_SERVER_KEY", ""}});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("may be read by other users"), std::string::npos) << refused.err;

    std::filesystem::permissions(keyFile(), std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
    // The read permission is removed first, so this run fails only on the length: 16 bytes where
    // 32 are required.
    std::filesystem::resize_file(keyFile(), 16);
    refused = runServerToEnd({"--port", "0", "--data-dir", folder}, {{"QUAVEL_SERVER_KEY", ""}});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("must hold exactly 32 bytes"), std::string::npos) << refused.err;
}

// The stored password is saved while the variable is set, and the answer still reports the
// environment's value. The preview "••••t-42" is the last four characters of fromEnvironment.
TEST_F(ServerKeyTest, SecretsFromTheEnvironmentWinOverStoredOnes) {
    const std::string fromEnvironment = "smtp-from-the-environment-42";
    start({{"QUAVEL_SMTP_PASSWORD", fromEnvironment}});
    ASSERT_EQ(put(*client_, "/api/admin/settings", {{"smtp_password", kSmtpPassword}}, token_).status, 200);
    const auto settings = client_->get("/api/admin/settings", token_);
    EXPECT_EQ(settings.json()["secrets"]["smtp_password"],
              nlohmann::json({{"set", true}, {"preview", "••••t-42"}, {"source", "env"}}));
    // The R2 secret was never saved or set in the environment, so it is reported as not set, with
    // an empty preview and the source "none".
    EXPECT_EQ(settings.json()["secrets"]["r2_secret_access_key"],
              nlohmann::json({{"set", false}, {"preview", ""}, {"source", "none"}}));
    EXPECT_EQ(settings.body.find(fromEnvironment), std::string::npos);
    EXPECT_EQ(server_->serverLog().find(fromEnvironment), std::string::npos);

    // Without the variable the stored one is back.
    start();
    // The password saved during the first run is still in the folder and becomes the reported one
    // again once the variable is gone.
    EXPECT_EQ(settingsOf(*client_, token_)["secrets"]["smtp_password"]["source"], "encrypted");
}

} // namespace
} // namespace quavel::server::testing
