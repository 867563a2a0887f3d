// The screen's texts: the tab parameter, secret status lines, support
// address chips, readiness lines, fallback pipeline and the provider cards.
#include "admin/settings/settings_view.hpp"
#include "settings_fixture.hpp"

namespace quavel::admin::settings::testing {
namespace {

// Loads the fixture's settings together with a context holding the providers and presets. Each
// call returns its own draft, so edits in one test or case never reach another.
SettingsDraft loaded(const Json& providers = threeProviders(), const Json& settings = settingsJson()) {
    SettingsDraft draft;
    draft.load(settings, {{"providers", providers}, {"presets", presetsJson()}});
    return draft;
}

// A default ScreenState keeps the rendered texts dependent on the draft alone.
Json viewOf(const SettingsDraft& draft) { return adminSettingsView(draft, ScreenState{}); }

// Picks a task's block from the view's "tasks" array by its "task" name, returning a JSON null
// when no block has that name.
Json taskOf(const Json& view, const std::string& name) {
    for (const auto& t : view["tasks"])
        if (t["task"] == name) return t;
    return nullptr;
}

// Tab matching is exact and case-sensitive: only "ai", "email" and "system" pass through. Absent,
// empty, unknown ("smtp") and upper-case ("EMAIL") values all fall back to "ai".
TEST(SettingsTexts, TabParameter) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "ai"}, {"ai", "ai"}, {"email", "email"}, {"system", "system"}, {"smtp", "ai"}, {"", "ai"},
        {"EMAIL", "ai"}};
    // The parameter is printed with each failure, with "(none)" standing for the absent case.
    for (const auto& [parameter, tab] : cases) EXPECT_EQ(tabOf(parameter), tab) << parameter.value_or("(none)");
}

// The line depends on the stored flag, the hint and the source. An empty hint drops the " · hint"
// suffix, "legacy" asks for a re-save to encrypt, "env" names the server environment, and an
// unstored secret reads "Not set".
TEST(SettingsTexts, SecretStatusBySource) {
    const std::vector<std::pair<SecretStatus, std::string>> cases = {
        {{true, "ab…yz", "encrypted"}, "Stored, encrypted · ab…yz"},
        {{true, "", "encrypted"}, "Stored, encrypted"},
        {{true, "ab…yz", "legacy"}, "Stored in plaintext — save it again to encrypt it · ab…yz"},
        {{true, "", "env"}, "Set from the server environment"},
        {{false, "", "none"}, "Not set"},
    };
    // The source is printed so a failing row can be identified.
    for (const auto& [status, line] : cases) EXPECT_EQ(secretStatusLine(status), line) << status.source;
}

// A stored secret asks to be left blank so the stored value is kept, while an unset one asks for a
// paste and reports "Not set".
TEST(SettingsTexts, StoredSecretsAskToBeLeftBlank) {
    const auto view = viewOf(loaded());
    EXPECT_EQ(view["secrets"]["smtp_password"]["placeholder"], "Leave blank to keep the stored value");
    EXPECT_EQ(view["secrets"]["smtp_password"]["stored"], true);
    EXPECT_EQ(view["secrets"]["r2_secret_access_key"]["placeholder"], "Paste R2 Secret Access Key");
    EXPECT_EQ(view["secrets"]["r2_secret_access_key"]["status"], "Not set");
    EXPECT_EQ(view["smtpEncryption"], "tls") << "unset shows as tls";
}

// The list is split on commas with spaces trimmed, and the empty piece between ",," yields no
// chip. The expectations show that a valid address needs a single "@", text before it, no spaces
// and a dot in the domain; a trailing dot is still accepted.
TEST(SettingsTexts, SupportAddressChips) {
    const auto chips = supportChips(" ops@example.com, nobody ,, a@b.c, x@y, @b.c, a b@c.d, a@b@c.d, a@b.c. ");
    const std::vector<std::pair<std::string, bool>> expected = {
        {"ops@example.com", true}, {"nobody", false}, {"a@b.c", true},    {"x@y", false},
        {"@b.c", false},           {"a b@c.d", false}, {"a@b@c.d", false}, {"a@b.c.", true}};
    // Asserting the size first keeps the index loop from reading past either vector.
    ASSERT_EQ(chips.size(), expected.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(chips[i].text, expected[i].first);
        EXPECT_EQ(chips[i].valid, expected[i].second) << chips[i].text;
    }
    // The view applies the same judgement: an invalid address gains " (invalid)" in its label and
    // a false valid flag.
    auto draft = loaded();
    draft.setSetting("support_emails", "ops@example.com, nobody");
    const auto view = viewOf(draft);
    EXPECT_EQ(view["supportChips"][0]["label"], "ops@example.com");
    EXPECT_EQ(view["supportChips"][1]["label"], "nobody (invalid)");
    EXPECT_EQ(view["supportChips"][1]["valid"], false);
}

// Each case follows one readiness path: a server-confirmed provider, a local choice not yet saved,
// or a missing key, base URL, model or provider. Ready cases that rest on unsaved draft choices
// carry the save note; the server-confirmed case and the failures carry none.
TEST(SettingsTexts, Readiness) {
    struct Case {
        const char* what;
        Json providers;
        Json settingsPatch;
        Task task;
        std::string text;
        bool ready;
        bool note;
    };
    // verified adds a server-reported receipt provider. outdated adds the same report and then
    // picks "alpha" locally, so the text names Alpha and asks for a save.
    auto verified = settingsJson();
    verified["receiptProvider"] = {{"name", "Beta"}, {"model", "m-1"}, {"ready", true}};
    auto outdated = settingsJson();
    outdated["receiptProvider"] = {{"name", "Beta"}, {"model", "m-1"}, {"ready", true}};
    outdated["ai_receipt_provider"] = "alpha";
    // The expected texts show that false in the seventh argument leaves the key unset and an empty
    // eighth argument leaves the model empty.
    auto noKey = providerJson("1", "k", "openai", "Keyless", true, 1, false);
    auto noBase = providerJson("1", "b", "openai", "Baseless", true, 1);
    noBase["baseUrl"] = "";
    auto noModel = providerJson("1", "m", "openai", "Modelless", true, 1, true, "");
    // The custom provider also lacks a key, yet its case is ready, because a local service needs
    // none.
    auto local = providerJson("1", "l", "custom", "Local", true, 1, false);
    const std::vector<Case> cases = {
        {"server verified", threeProviders(), verified, Task::Receipt, "Receipt scanner will use Beta · m-1", true, false},
        {"verified, then another provider chosen here", threeProviders(), outdated, Task::Receipt,
         "Receipt scanner will use Alpha · m-1", true, true},
        {"complete here", threeProviders(), settingsJson(), Task::Chat, "Advisor is configured with Beta · m-1", true, true},
        {"a local service needs no key", Json::array({local}), settingsJson(), Task::Statement,
         "Statement parser will use Local · m-1", true, true},
        {"no key", Json::array({noKey}), settingsJson(), Task::Chat,
         "Keyless needs an API key before Advisor Chat can be enabled.", false, false},
        {"no base", Json::array({noBase}), settingsJson(), Task::Receipt,
         "Baseless needs a base URL before receipt scanning can run.", false, false},
        {"no model", Json::array({noModel}), settingsJson(), Task::Statement,
         "Modelless needs a model before statement parsing can run.", false, false},
        {"no provider", Json::array(), settingsJson(), Task::Receipt,
         "Add and configure an AI provider before enabling Receipt Scanning.", false, false},
    };
    // Each case loads a fresh draft from its own providers and settings.
    for (const auto& c : cases) {
        const auto r = taskReadiness(loaded(c.providers, c.settingsPatch), c.task);
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.ready, c.ready) << c.what;
        // The note's presence is checked on its own, so a missing or stray note fails even when
        // the text matches.
        EXPECT_EQ(r.note.has_value(), c.note) << c.what;
        if (r.note) {
            EXPECT_EQ(*r.note, "Save changes to verify this selection with the server.");
        }
    }
}

// A model typed into the task's own setting replaces the provider's empty model, which makes the
// task ready.
TEST(SettingsTexts, ATaskTypingAModelIsReadyWithThatModel) {
    auto draft = loaded(Json::array({providerJson("1", "m", "openai", "Modelless", true, 1, true, "")}));
    draft.setSetting("ai_chat_model", "typed-model");
    EXPECT_EQ(taskReadiness(draft, Task::Chat).text, "Advisor is configured with Modelless · typed-model");
}

// At first chat has no fallbacks: the pipeline holds the primary plus a "No Fallback 2"
// placeholder, and tier 2 stays disabled while tier 1 has no provider.
TEST(SettingsTexts, FallbackPipelineAndTiers) {
    auto draft = loaded();
    auto chat = taskOf(viewOf(draft), "chat");
    EXPECT_EQ(chat["fallback"]["header"], "No Fallbacks");
    ASSERT_EQ(chat["fallback"]["pipeline"].size(), 2u);
    EXPECT_EQ(chat["fallback"]["pipeline"][0]["name"], "Beta");
    EXPECT_EQ(chat["fallback"]["pipeline"][1]["tag"], "No Fallback 2");
    EXPECT_EQ(chat["fallback"]["tiers"][1]["disabled"], true);

    // Tier numbers passed here start at 1, while the view's tiers array starts at 0.
    draft.chooseFallbackProvider(Task::Chat, 1, "beta");
    draft.chooseFallbackProvider(Task::Chat, 2, "alpha");
    draft.setSetting("ai_chat_fallback2_model", "alpha-big");
    chat = taskOf(viewOf(draft), "chat");
    EXPECT_EQ(chat["fallback"]["header"], "2 Fallbacks Active");
    const auto pipeline = chat["fallback"]["pipeline"];
    ASSERT_EQ(pipeline.size(), 3u);
    EXPECT_EQ(pipeline[1]["name"], "Beta");
    EXPECT_EQ(pipeline[1]["model"], "m-1") << "the provider's model when the tier names none";
    // Reusing the primary's provider tags the pipeline step "Same Key". A different provider gets
    // no pipeline tag, but its tier row says which key it uses.
    EXPECT_EQ(pipeline[1]["tag"], "Same Key");
    EXPECT_EQ(pipeline[2]["name"], "Alpha");
    EXPECT_EQ(pipeline[2]["model"], "alpha-big");
    EXPECT_TRUE(pipeline[2]["tag"].is_null());
    const auto tiers = chat["fallback"]["tiers"];
    EXPECT_EQ(tiers[0]["tag"], "Reuses Beta API key");
    EXPECT_EQ(tiers[1]["tag"], "Uses Alpha API key");
    EXPECT_EQ(tiers[0]["options"][0]["label"], "None (Disabled)");
    EXPECT_EQ(tiers[0]["options"][2]["label"], "Beta (Same provider as Model 1)");
    EXPECT_EQ(tiers[1]["disabled"], false);

    // Clearing tier 1 cuts the chain after it. Model 3's choice stays stored and counted in the
    // header, but it leaves the pipeline and its tier is disabled.
    draft.chooseFallbackProvider(Task::Chat, 1, "");
    chat = taskOf(viewOf(draft), "chat");
    EXPECT_EQ(chat["fallback"]["header"], "1 Fallback Active") << "Model 3 stays stored and counted";
    ASSERT_EQ(chat["fallback"]["pipeline"].size(), 2u) << "no 3. while Model 2 is off";
    EXPECT_EQ(chat["fallback"]["pipeline"][1]["tag"], "No Fallback 2");
    EXPECT_EQ(chat["fallback"]["tiers"][0]["model"], "");
    EXPECT_EQ(chat["fallback"]["tiers"][1]["disabled"], true);
    EXPECT_EQ(chat["fallback"]["tiers"][1]["choice"], "alpha");
}

// The chooser's first option follows the scanning provider. Beta is marked "(active)" for chat but
// "(active default)" for receipts, and the help wording also differs per task.
TEST(SettingsTexts, TaskChooserAndHelp) {
    auto draft = loaded();
    const auto view = viewOf(draft);
    const auto chat = taskOf(view, "chat");
    EXPECT_EQ(chat["options"][0]["label"], "Follow the active scanning provider");
    EXPECT_EQ(chat["options"][2]["label"], "Beta (active)");
    EXPECT_EQ(taskOf(view, "receipt")["options"][2]["label"], "Beta (active default)");
    EXPECT_EQ(chat["help"], "Load models from Beta, or leave blank to use its default.");
    EXPECT_EQ(taskOf(view, "statement")["help"], "Load models from Beta, or leave blank for default.");
    EXPECT_EQ(chat["modelPlaceholder"], "m-1");
    // Loading two models for id "2" turns the help of both tasks into a count that names Beta.
    draft.setModels("2", {{"x", "X"}, {"y", "Y"}});
    const auto loadedView = viewOf(draft);
    EXPECT_EQ(taskOf(loadedView, "chat")["help"], "2 models loaded from Beta. You can also type a custom ID.");
    EXPECT_EQ(taskOf(loadedView, "receipt")["help"],
              "2 models loaded from Beta. You can also enter a custom model ID.");
    // With no providers, the help and placeholder fall back to generic wording, which again
    // differs between chat and receipt.
    const auto none = viewOf(loaded(Json::array()));
    EXPECT_EQ(taskOf(none, "chat")["help"], "Load models from the selected provider, or leave blank to use its default.");
    EXPECT_EQ(taskOf(none, "chat")["modelPlaceholder"], "Leave blank to use the provider's model");
    EXPECT_EQ(taskOf(none, "receipt")["modelPlaceholder"], "Leave blank to use provider's model");
}

// Card texts follow the provider type: copilot relabels the key and names GitHub Models, a local
// type makes the key optional, and an unknown type needs a key and shows the custom note.
TEST(SettingsTexts, ProviderCardsAndChips) {
    auto draft = loaded();
    draft.editProvider("alpha", "providerType", "copilot");
    auto view = viewOf(draft);
    EXPECT_EQ(view["chips"]["providers"], "3 providers connected");
    EXPECT_EQ(view["chips"]["scanning"], "Scanning: Beta");
    const auto alpha = view["providers"][0];
    EXPECT_EQ(alpha["keyLabel"], "Token / API key");
    EXPECT_EQ(alpha["keyBadge"], "Key ready");
    EXPECT_EQ(alpha["note"], "Models served by GitHub.");
    EXPECT_EQ(alpha["key"]["status"], "Stored, encrypted · sk-…abcd");
    EXPECT_EQ(alpha["removeLabel"], "Remove GitHub Models");
    EXPECT_EQ(alpha["loadLabel"], "Load models");
    EXPECT_EQ(alpha["modelHelp"], "Load the provider catalog, or enter a model ID manually.");
    const auto gamma = view["providers"][2];
    EXPECT_EQ(gamma["keyLabel"], "API key");
    EXPECT_EQ(gamma["keyBadge"], "Key ready") << "a local service needs no key";
    EXPECT_EQ(gamma["key"]["placeholder"], "Optional for local providers");

    // An unrecognised type makes the key required; loading models for id "3" then fills the count
    // and turns the button into "Reload models".
    draft.editProvider("gamma", "providerType", "homegrown");
    draft.setModels("3", {{"a", "A"}, {"b", "B"}});
    view = viewOf(draft);
    EXPECT_EQ(view["providers"][2]["keyBadge"], "Key required");
    EXPECT_EQ(view["providers"][2]["key"]["placeholder"], "Paste provider API key");
    EXPECT_EQ(view["providers"][2]["note"], "Custom AI service configuration.");
    EXPECT_EQ(view["providers"][2]["modelCount"], "2 models");
    EXPECT_EQ(view["providers"][2]["loadLabel"], "Reload models");

    // With a single provider the chip turns singular, the scanning chip reports none, and that
    // provider's card cannot be removed.
    auto single = loaded(Json::array({providerJson("1", "solo", "openai", "Solo", false, 1)}));
    view = viewOf(single);
    EXPECT_EQ(view["chips"]["providers"], "1 provider connected");
    EXPECT_EQ(view["chips"]["scanning"], "No active scanning provider");
    EXPECT_EQ(view["providers"][0]["canRemove"], false);
}

} // namespace
} // namespace quavel::admin::settings::testing
