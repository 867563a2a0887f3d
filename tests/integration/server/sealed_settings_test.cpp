// Sealing and previews of secrets, the server key file, and the stored
// settings and providers behind each AI task's tiers, on a database in a
// temporary folder.
#include "ai/ai_provider_store.hpp"
#include "ai/stored_ai_settings.hpp"
#include "core/sealed_values.hpp"
#include "core/secrets.hpp"
#include "settings/server_settings.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace quavel::server {
namespace {

// Makes a new empty folder each time; the callers remove it when done.
std::filesystem::path temporaryFolder() {
    gchar* raw = g_dir_make_tmp("quavel-sealed-XXXXXX", nullptr);
    std::filesystem::path folder(raw);
    g_free(raw);
    return folder;
}

// 64 copies of one hex digit make a 32-byte key; a different digit gives a different key.
SealingKey keyOf(char hexDigit) { return SealingKey::fromHex(std::string(64, hexDigit)); }

TEST(SealedValuesTest, ValuesComeBackOnlyWithTheKeyThatSealedThem) {
    // Initialised before sealing, as every test here that seals does.
    secrets::initialise();
    const SealedValues sealed(keyOf('a'));
    const SealedValues other(keyOf('b'));
    // Covers empty, one character, a typical key, non-ASCII text and a long value.
    for (const std::string& plain : {std::string(), std::string("k"), std::string("sk-proj-0123456789abcdef"),
                                    std::string("pässwörd €"), std::string(5000, 'x')}) {
        const std::string text = sealed.seal(plain);
        EXPECT_TRUE(text.starts_with("v1:")) << text;
        EXPECT_TRUE(SealedValues::isSealed(text));
        // Values of zero or one character are skipped here, since they can appear in any sealed
        // text by chance.
        if (plain.size() > 1) {
            EXPECT_EQ(text.find(plain), std::string::npos);
        }
        EXPECT_EQ(sealed.open(text), plain);
        // A fresh nonce each time: the same value never seals the same way twice.
        EXPECT_NE(sealed.seal(plain), text);
        // A different key does not return wrong text; it opens nothing at all.
        EXPECT_EQ(other.open(text), std::nullopt);
    }
    const std::string text = sealed.seal("sk-proj-0123456789abcdef");
    std::string tampered = text;
    // Changes one character past the "v1:" prefix. Together with the truncated, prefix-only,
    // malformed, plain and unprefixed texts, every damaged form must fail to open.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    for (const std::string& damaged : {tampered, text.substr(0, text.size() - 8), std::string("v1:"),
                                       std::string("v1:!!!!"), std::string("sk-plain-value"), text.substr(3)})
        EXPECT_EQ(sealed.open(damaged), std::nullopt) << damaged;
}

// Values under 12 characters show only the dots. From 12 characters on, the last four characters
// are shown. Characters are counted, not bytes: 11 two-byte characters (22 bytes) still show
// nothing.
TEST(SealedValuesTest, PreviewsShowTheLastFourCharactersOnlyOfLongValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "••••"},
        {"short", "••••"},
        {"abcdefghijk", "••••"},                 // 11 characters
        {"abcdefgh1234", "••••1234"},            // 12
        {"sk-proj-0123456789abcdef", "••••cdef"},
        {"abcdefghéü€x", "••••éü€x"},            // 12 characters, more bytes: whole characters shown
        {"ééééééééééé", "••••"},                 // 11 characters, 22 bytes
    };
    for (const auto& [value, preview] : cases) EXPECT_EQ(secretPreview(value), preview) << value;
}

TEST(SealingKeyTest, AnEnvironmentKeyMustBe64HexCharactersAndIsNeverRepeatedInTheMessage) {
    // Upper-case hex is accepted, as well as lower-case.
    EXPECT_NO_THROW(SealingKey::fromHex(std::string(32, 'A') + std::string(32, '0')));
    const std::string good(64, 'c');
    // Refused: 63 and 65 characters, a non-hex digit, a leading space, a 0x prefix, a trailing
    // newline and a short word. Each error must name QUAVEL_SERVER_KEY and must not echo the
    // value.
    for (const std::string& bad : {good.substr(1), good + "c", "g" + good.substr(1), " " + good.substr(1),
                                   "0x" + good.substr(2), good.substr(0, 60) + "cc\n", std::string("secret")}) {
        try {
            SealingKey::fromHex(bad);
            // Reached only if nothing was thrown; any other exception type escapes and fails the
            // test as well.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ServerKeyError& error) {
            EXPECT_NE(std::string(error.what()).find("QUAVEL_SERVER_KEY"), std::string::npos);
            EXPECT_EQ(std::string(error.what()).find(bad), std::string::npos);
        }
    }
}

TEST(SealingKeyTest, TheKeyFileIsMadePrivateOnceAndReadAgainAfterwards) {
    secrets::initialise();
    const auto folder = temporaryFolder();
    const auto file = folder / "server.key";
    // A missing file is created. The checks below show it is owner-only (0600), holds 32 raw bytes
    // (not 64 hex characters), and leaves no other file in the folder.
    const SealedValues first(SealingKey::fromFile(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    // Nothing left beside it from the creation.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Without an environment key, forServer reads the same file, so a value sealed earlier still
    // opens.
    const SealedValues second(SealingKey::forServer(std::nullopt, folder));
    EXPECT_EQ(second.open(first.seal("kept across starts")), "kept across starts");
    // An environment key takes the place of the file.
    EXPECT_EQ(SealedValues(SealingKey::forServer(std::string(64, 'd'), folder)).open(first.seal("x")), std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(SealingKeyTest, AKeyFileOthersMayReadOrOfTheWrongSizeIsRefused) {
    const auto folder = temporaryFolder();
    const auto file = folder / "server.key";
    struct Case {
        std::size_t size;
        std::filesystem::perms perms;
        const char* complaint;
    };
    using P = std::filesystem::perms;
    // Group- or others-readable files are refused for "other users". Sizes 31, 64 and 0 are
    // refused for "32 bytes"; 64 shows a hex text in the file is not accepted.
    const Case cases[] = {{32, P::owner_read | P::owner_write | P::group_read, "other users"},
                          {32, P::owner_read | P::others_read, "other users"},
                          {31, P::owner_read | P::owner_write, "32 bytes"},
                          {64, P::owner_read | P::owner_write, "32 bytes"},
                          {0, P::owner_read | P::owner_write, "32 bytes"}};
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        // The temporary stream writes and closes at the end of the statement, before the
        // permissions are changed.
        std::ofstream(file) << std::string(c.size, 'k');
        // replace sets exactly these bits, removing any the default mode allowed.
        std::filesystem::permissions(file, c.perms, std::filesystem::perm_options::replace);
        try {
            SealingKey::fromFile(file);
            ADD_FAILURE() << "accepted size " << c.size;
        } catch (const ServerKeyError& error) {
            EXPECT_NE(std::string(error.what()).find(c.complaint), std::string::npos) << error.what();
        }
    }
    std::filesystem::remove(file);
    std::filesystem::create_symlink(folder / "elsewhere", file);
    // A symlink in place of the key file, pointing at a path that does not exist, is refused.
    EXPECT_THROW(SealingKey::fromFile(file), ServerKeyError);
    std::filesystem::remove_all(folder);
}

// Each test gets its own database in a temporary folder. open() rebuilds the whole stack over the
// same database file, so a test can act as a restart with another key or environment.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        secrets::initialise();
        folder_ = temporaryFolder();
        open(keyOf('1'), {});
    }
    void TearDown() override {
        close();
        std::filesystem::remove_all(folder_);
    }
    void open(SealingKey key, std::map<std::string, std::string> environment) {
        // The old objects are released before the same database file is opened again.
        close();
        sealed_ = std::make_unique<SealedValues>(std::move(key));
        db_ = std::make_unique<Database>(folder_ / "server.sqlite");
        // Built in dependency order: settings and providers use the database and the sealing key,
        // and the AI settings use both of them.
        settings_ = std::make_unique<ServerSettings>(*db_, clock_, *sealed_, std::move(environment));
        providers_ = std::make_unique<AiProviderStore>(*db_, *sealed_);
        ai_ = std::make_unique<StoredAiSettings>(*settings_, *providers_, logger_);
    }
    void close() {
        // Reset in the reverse order of open(), so nothing outlives what it refers to.
        ai_.reset();
        providers_.reset();
        settings_.reset();
        db_.reset();
        sealed_.reset();
    }
    // The offline type gets no address or format, and other types get a valid https address and
    // chat_completions. Order 0 leaves the numbering to the store.
    static AiProviderDraft draft(std::string configKey, std::string type = "openai", std::string apiKey = {},
                                 bool active = false, std::string model = "base-model") {
        AiProviderDraft d;
        d.provider.configKey = std::move(configKey);
        d.provider.providerType = type;
        d.provider.name = "Name of " + d.provider.configKey;
        d.provider.baseUrl = type == kOfflineProviderType ? "" : "https://ai.example.com/v1";
        d.provider.model = std::move(model);
        d.provider.wireApi = type == kOfflineProviderType ? "" : "chat_completions";
        d.provider.active = active;
        d.provider.order = 0;
        d.apiKey = std::move(apiKey);
        return d;
    }
    std::vector<std::string> configKeys() {
        std::vector<std::string> keys;
        for (const auto& p : providers_->list()) keys.push_back(p.provider.configKey);
        return keys;
    }
    // Empty when no stored provider is active.
    std::string activeKey() {
        for (const auto& p : providers_->list())
            if (p.provider.active) return p.provider.configKey;
        return "";
    }

    std::filesystem::path folder_;
    ManualClock clock_;
    // log_ is declared before logger_, so it exists when logger_ is built from it; the log is read
    // back at the end of the readiness test.
    std::ostringstream log_;
    Logger logger_{log_};
    std::unique_ptr<SealedValues> sealed_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ServerSettings> settings_;
    std::unique_ptr<AiProviderStore> providers_;
    std::unique_ptr<StoredAiSettings> ai_;
};

TEST_F(StoredSettingsTest, ASecretsSourceIsTheEnvironmentThenTheSealedValueThenAValueKeptInClear) {
    EXPECT_EQ(settings_->secretStatus("smtp_password").source, "none");
    EXPECT_FALSE(settings_->secretStatus("smtp_password").set);
    EXPECT_EQ(settings_->secret("smtp_password"), std::nullopt);

    // The first map holds plain settings, the second secrets; only the second is sealed.
    settings_->save({{"smtp_host", "mail.example.com"}}, {{"smtp_password", "mail-password-9876"}});
    const auto sealed = settings_->secretStatus("smtp_password");
    EXPECT_TRUE(sealed.set);
    EXPECT_EQ(sealed.source, "encrypted");
    EXPECT_EQ(sealed.preview, "••••9876");
    EXPECT_EQ(settings_->secret("smtp_password"), "mail-password-9876");
    EXPECT_EQ(settings_->value("smtp_host"), "mail.example.com");

    // An older data folder kept the value in clear: still read, and told apart.
    db_->prepare("INSERT INTO settings (name, value, updated_at) VALUES ('r2_secret_access_key', 'legacy-r2-secret', 0)")
        .run();
    // A row written directly without sealing is read as is and reported with source "legacy".
    const auto legacy = settings_->secretStatus("r2_secret_access_key");
    EXPECT_EQ(legacy.source, "legacy");
    EXPECT_EQ(legacy.preview, "••••cret");
    EXPECT_EQ(settings_->secret("r2_secret_access_key"), "legacy-r2-secret");

    // The environment wins over both.
    open(keyOf('1'), {{"smtp_password", "from-the-environment"}});
    // The environment value wins over the sealed one, and the preview is taken from it. The clear
    // r2 value stays "legacy" because the environment does not name it.
    EXPECT_EQ(settings_->secretStatus("smtp_password").source, "env");
    EXPECT_EQ(settings_->secretStatus("smtp_password").preview, "••••ment");
    EXPECT_EQ(settings_->secret("smtp_password"), "from-the-environment");
    EXPECT_EQ(settings_->secretStatus("r2_secret_access_key").source, "legacy");

    // Under another server key the sealed value stays set but cannot be opened.
    open(keyOf('2'), {});
    // Under key '2' the sealed value still counts as set but opens to nothing. Only it is counted
    // as unopenable; the clear legacy value needs no key.
    EXPECT_EQ(settings_->secretStatus("smtp_password").source, "encrypted");
    EXPECT_EQ(settings_->secret("smtp_password"), std::nullopt);
    EXPECT_EQ(settings_->unopenableSecrets(), 1);
}

TEST_F(StoredSettingsTest, PlainSettingsReadTheirDefaultsUntilSaved) {
    const auto values = settings_->plainValues();
    // One entry per plain name, with defaults for names never saved.
    EXPECT_EQ(values.size(), ServerSettings::plainNames().size());
    EXPECT_EQ(values.at("smtp_encryption"), "tls");
    EXPECT_EQ(values.at("maintenance_mode"), "0");
    EXPECT_EQ(values.at("ai_receipt_fallback2_model"), "");
    settings_->save({{"smtp_encryption", "ssl"}, {"maintenance_mode", "1"}, {"app_name", " Quavel "}}, {});
    EXPECT_EQ(settings_->plainValues().at("smtp_encryption"), "ssl");
    EXPECT_EQ(settings_->plainValues().at("maintenance_mode"), "1");
    // Values are stored as sent; the spaces around the app name are kept.
    EXPECT_EQ(settings_->plainValues().at("app_name"), " Quavel ");
    settings_->save({{"smtp_encryption", ""}}, {});
    // Saving an empty value returns the setting to its default.
    EXPECT_EQ(settings_->value("smtp_encryption"), "tls");
}

TEST_F(StoredSettingsTest, AProviderKeepsItsKeyBetweenSavesUntilANewOneIsTyped) {
    // Surrounding spaces and the newline are trimmed from the typed key before sealing, as openKey
    // shows.
    providers_->replaceAll({draft("openai-1", "openai", "  sk-first-key-000001\n", true), draft("local-1", "custom")});
    auto stored = providers_->list();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].keyPreview, "••••0001");
    EXPECT_EQ(providers_->openKey(stored[0]), "sk-first-key-000001");
    EXPECT_FALSE(stored[1].keySet());
    const std::string id = stored[0].provider.id;

    // Found again by id (the configKey sent may differ) …
    auto byId = draft("openai-renamed");
    // Same id, a new configKey and no typed key: the stored key is kept, and can be found by id or
    // by the new configKey.
    byId.provider.id = id;
    providers_->replaceAll({byId, draft("local-1", "custom")});
    stored = providers_->list();
    EXPECT_EQ(stored[0].provider.id, id);
    EXPECT_EQ(providers_->openKey(stored[0]), "sk-first-key-000001");
    EXPECT_EQ(providers_->storedKey(id, ""), "sk-first-key-000001");
    EXPECT_EQ(providers_->storedKey("", "openai-renamed"), "sk-first-key-000001");
    EXPECT_EQ(providers_->storedKey("", "local-1"), std::nullopt);

    // … or by configKey when it comes without one; a typed key replaces it.
    providers_->replaceAll({draft("openai-renamed", "openai", "sk-second-key-00002")});
    // The list now holds one provider and local-1 is dropped. It is matched by configKey, keeps
    // its id, and the typed key replaces the old one.
    stored = providers_->list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].provider.id, id);
    EXPECT_EQ(providers_->openKey(stored[0]), "sk-second-key-00002");

    // A key kept in clear by an older data folder is read, then sealed by the next save.
    db_->prepare("UPDATE ai_providers SET api_key = 'sk-legacy-clear-key', api_key_preview = ''").run();
    // With a clear key and an empty stored preview, the preview is derived from the clear value:
    // the last four characters of its 19.
    EXPECT_EQ(providers_->list()[0].keyPreview, "••••-key");
    EXPECT_EQ(providers_->openKey(providers_->list()[0]), "sk-legacy-clear-key");
    providers_->replaceAll({draft("openai-renamed")});
    // The next save with no typed key seals the clear value it found, and it still opens to the
    // same key.
    EXPECT_TRUE(SealedValues::isSealed(providers_->list()[0].storedKey));
    EXPECT_EQ(providers_->openKey(providers_->list()[0]), "sk-legacy-clear-key");
}

TEST_F(StoredSettingsTest, ExactlyOneProviderIsActiveAndTheOrderIsRenumbered) {
    struct Case {
        std::vector<bool> active;
        std::vector<int> order;
        std::vector<std::string> expectedKeys;
        std::string expectedActive;
    };
    // Sorted by order, with ties kept in input order: {7,7,2} gives c, a, b. With none active the
    // first in order becomes active. With b and c both active, b is kept. Orders are always
    // renumbered from 1.
    const Case cases[] = {
        {{false, false, false}, {1, 2, 3}, {"a", "b", "c"}, "a"},
        {{false, true, true}, {1, 2, 3}, {"a", "b", "c"}, "b"},
        {{false, false, true}, {3, 1, 2}, {"b", "c", "a"}, "c"},
        {{true, false, false}, {7, 7, 2}, {"c", "a", "b"}, "a"},
    };
    for (const auto& c : cases) {
        std::vector<AiProviderDraft> drafts;
        for (std::size_t i = 0; i < 3; ++i) {
            drafts.push_back(draft(std::string(1, static_cast<char>('a' + i)), "custom", {}, c.active[i]));
            drafts.back().provider.order = c.order[i];
        }
        providers_->replaceAll(drafts);
        EXPECT_EQ(configKeys(), c.expectedKeys);
        EXPECT_EQ(activeKey(), c.expectedActive);
        int expectedOrder = 1;
        for (const auto& p : providers_->list()) EXPECT_EQ(p.provider.order, expectedOrder++);
    }
    // An empty list is accepted and removes every provider.
    providers_->replaceAll({});
    EXPECT_TRUE(providers_->list().empty());
}

TEST_F(StoredSettingsTest, AnUnfitProviderListIsRefusedAndTheStoredOneKept) {
    providers_->replaceAll({draft("kept", "openai", "sk-kept-key-123456")});
    const auto withField = [](auto change) {
        auto d = draft("x");
        change(d.provider);
        return std::vector<AiProviderDraft>{draft("kept"), d};
    };
    // Each list breaks one rule: an unknown or empty format, an empty, ftp or spaced address, a
    // blank name, an empty type, the configKey "none" (used as "off" by routing) or a repeated
    // one, a model over 200 characters, or too many providers. Each time the stored list and its
    // key must survive unchanged.
    const std::vector<std::vector<AiProviderDraft>> refused = {
        withField([](AiProvider& p) { p.wireApi = "soap"; }),
        withField([](AiProvider& p) { p.wireApi = ""; }),
        withField([](AiProvider& p) { p.baseUrl = ""; }),
        withField([](AiProvider& p) { p.baseUrl = "ftp://ai.example.com"; }),
        withField([](AiProvider& p) { p.baseUrl = "https://ai example.com"; }),
        withField([](AiProvider& p) { p.name = "  "; }),
        withField([](AiProvider& p) { p.providerType = ""; }),
        withField([](AiProvider& p) { p.configKey = "none"; }),
        withField([](AiProvider& p) { p.configKey = "kept"; }),
        withField([](AiProvider& p) { p.model = std::string(201, 'm'); }),
        std::vector<AiProviderDraft>(kMaxAiProviders + 1, draft("many")),
    };
    for (const auto& list : refused) {
        EXPECT_THROW(providers_->replaceAll(list), AiProviderError);
        EXPECT_EQ(configKeys(), std::vector<std::string>{"kept"});
        EXPECT_EQ(providers_->storedKey("", "kept"), "sk-kept-key-123456");
    }
    // The built-in reader needs neither an address nor a format, and keeps no key.
    providers_->replaceAll({draft("reader", kOfflineProviderType, "typed-for-nothing-123")});
    EXPECT_FALSE(providers_->list()[0].keySet());
    // A provider sent without a configKey gets one from its type.
    providers_->replaceAll({draft("")});
    EXPECT_TRUE(providers_->list()[0].provider.configKey.starts_with("openai-"));
}

TEST_F(StoredSettingsTest, EachTaskRoutesToItsProviderThenTheFallbackTiersThatAreOn) {
    providers_->replaceAll({draft("first", "openai", "key-of-first-000001"), draft("second", "gemini", "", true),
                            draft("third", "custom", "", false, "third-model")});
    struct Case {
        std::map<std::string, std::string> settings;
        std::vector<std::pair<std::string, std::string>> expected; // configKey, model
    };
    // Primary, then fallback tier 1, then tier 2. An unknown primary falls back to the active
    // provider. A tier that is off or unknown ends the route there. A tier without its own model
    // takes the provider's model, and models are trimmed. The same provider may appear twice.
    const Case cases[] = {
        // Nothing chosen: the active provider with its model, no fallbacks.
        {{}, {{"second", "base-model"}}},
        {{{"ai_receipt_provider", "third"}, {"ai_receipt_model", " vision-x "}}, {{"third", "vision-x"}}},
        // A removed provider is followed by the active one.
        {{{"ai_receipt_provider", "gone"}}, {{"second", "base-model"}}},
        {{{"ai_receipt_fallback1_provider", "first"}, {"ai_receipt_fallback1_model", "backup"},
          {"ai_receipt_fallback2_provider", "second"}},
         {{"second", "base-model"}, {"first", "backup"}, {"second", "base-model"}}},
        // Tier 3 only follows a tier 2 that is on.
        {{{"ai_receipt_fallback1_provider", "none"}, {"ai_receipt_fallback2_provider", "first"}},
         {{"second", "base-model"}}},
        {{{"ai_receipt_fallback1_provider", "gone"}, {"ai_receipt_fallback2_provider", "first"}},
         {{"second", "base-model"}}},
        {{{"ai_receipt_fallback1_provider", "third"}, {"ai_receipt_fallback2_provider", ""}},
         {{"second", "base-model"}, {"third", "third-model"}}},
        // Another task's settings do not leak into this one.
        {{{"ai_statement_provider", "first"}, {"ai_chat_fallback1_provider", "first"}}, {{"second", "base-model"}}},
    };
    std::map<std::string, std::string> cleared;
    for (const char* name : ServerSettings::plainNames()) cleared[name] = "";
    for (const auto& c : cases) {
        // All plain settings are emptied first, so each case starts from defaults and no earlier
        // case leaks into it.
        settings_->save(cleared, {});
        settings_->save(c.settings, {});
        std::vector<std::pair<std::string, std::string>> route;
        for (const auto& target : ai_->routeFor(AiTask::Receipt)) route.emplace_back(target.provider.configKey, target.model);
        EXPECT_EQ(route, c.expected) << c.settings.size();
    }
    settings_->save(cleared, {});
    settings_->save({{"ai_statement_provider", "first"}}, {});
    const auto statement = ai_->routeFor(AiTask::Statement);
    ASSERT_EQ(statement.size(), 1u);
    // A route target carries the opened key and the provider's format.
    EXPECT_EQ(statement[0].apiKey, "key-of-first-000001");
    EXPECT_EQ(statement[0].provider.wireApi, "chat_completions");

    // No active provider stored (an older list): the first one leads.
    db_->prepare("UPDATE ai_providers SET active = 0").run();
    // With no provider marked active, the first in order leads the route.
    EXPECT_EQ(ai_->routeFor(AiTask::Chat).at(0).provider.configKey, "first");
    providers_->replaceAll({});
    // No providers give an empty route.
    EXPECT_TRUE(ai_->routeFor(AiTask::Receipt).empty());
}

TEST_F(StoredSettingsTest, ATaskIsReadyWithAnAddressAModelAndAKeyThatOpens) {
    struct Case {
        AiProviderDraft provider;
        AiTask task;
        bool ready;
    };
    auto noModel = draft("p", "openai", "sk-key-00000000001", true, "");
    // An openai provider needs a key; a custom one does not. A missing model makes a task not
    // ready. The offline reader serves receipts and statements but not chat.
    const Case cases[] = {
        {draft("p", "openai", "sk-key-00000000001", true), AiTask::Receipt, true},
        {draft("p", "openai", "", true), AiTask::Receipt, false},
        {draft("p", "custom", "", true), AiTask::Statement, true},
        {noModel, AiTask::Receipt, false},
        {draft("p", kOfflineProviderType, "", true, "tesseract"), AiTask::Receipt, true},
        {draft("p", kOfflineProviderType, "", true, "tesseract"), AiTask::Statement, true},
        // The built-in reader holds no conversation.
        {draft("p", kOfflineProviderType, "", true, "tesseract"), AiTask::Chat, false},
    };
    for (const auto& c : cases) {
        // Emptied first: a provider saved again under its configKey would keep the last case's key.
        providers_->replaceAll({});
        providers_->replaceAll({c.provider});
        // The name is reported whether or not the selection is ready.
        const auto selection = selectionFor(*settings_, *providers_, c.task);
        EXPECT_EQ(selection.ready, c.ready) << c.provider.provider.providerType << " " << aiTaskName(c.task);
        EXPECT_EQ(selection.name, "Name of p");
    }
    providers_->replaceAll({draft("p", "openai", "sk-key-00000000001", true)});
    // Only an older list can hold a service without an address.
    db_->prepare("UPDATE ai_providers SET base_url = ''").run();
    // A blank address stored directly makes the task not ready; restoring it makes it ready again.
    EXPECT_FALSE(selectionFor(*settings_, *providers_, AiTask::Receipt).ready);
    db_->prepare("UPDATE ai_providers SET base_url = 'https://ai.example.com/v1'").run();
    EXPECT_TRUE(selectionFor(*settings_, *providers_, AiTask::Receipt).ready);
    // A changed server key: the key is there but cannot be opened.
    open(keyOf('9'), {});
    // Under key '9' the key is stored but cannot be opened. The task is not ready, the route
    // carries an empty key, and the log names the problem without the key.
    EXPECT_FALSE(selectionFor(*settings_, *providers_, AiTask::Receipt).ready);
    EXPECT_EQ(providers_->unopenableKeys(), 1);
    EXPECT_EQ(ai_->routeFor(AiTask::Receipt).at(0).apiKey, "");
    EXPECT_NE(log_.str().find("cannot be opened"), std::string::npos);
    EXPECT_EQ(log_.str().find("sk-key"), std::string::npos);
    providers_->replaceAll({});
    // With no providers, the selection has no name and is not ready.
    EXPECT_EQ(selectionFor(*settings_, *providers_, AiTask::Chat).name, "");
    EXPECT_FALSE(selectionFor(*settings_, *providers_, AiTask::Chat).ready);
}

TEST_F(StoredSettingsTest, SupportAddressesAreTheWellFormedEntriesTrimmed) {
    // Comma-separated entries are trimmed and repeats dropped. Entries with two at-signs, a space,
    // an empty local part, a domain without a dot, or a dot at the start or end of the domain are
    // dropped.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {" ops@example.com , alerts@example.org ", {"ops@example.com", "alerts@example.org"}},
        {"ops@example.com,,ops@example.com", {"ops@example.com"}},
        {"no-at-sign, a@b.c", {"a@b.c"}},
        {"two@@example.com, a b@example.com, @example.com, x@example, x@.com, x@example., x@a.b.c",
         {"x@a.b.c"}},
        {"first.last+tag@mail.example.co.uk", {"first.last+tag@mail.example.co.uk"}},
    };
    for (const auto& [list, expected] : cases) {
        // Each save replaces the whole list, so every case is read on its own.
        settings_->save({{"support_emails", list}}, {});
        EXPECT_EQ(ai_->supportEmails(), expected) << list;
    }
}

} // namespace
} // namespace quavel::server
