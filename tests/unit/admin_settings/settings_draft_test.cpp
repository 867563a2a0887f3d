// The provider rules of the draft: adding from a preset, editing, making one
// the active, removing and renumbering, and the tasks' and tiers' choices.
#include "settings_fixture.hpp"

namespace quavel::admin::settings::testing {
namespace {

// Builds a draft from a settings object and a providers answer holding the given list plus the
// four presets.
SettingsDraft loaded(const Json& providers = threeProviders(), const Json& settings = settingsJson()) {
    SettingsDraft draft;
    draft.load(settings, {{"providers", providers}, {"presets", presetsJson()}});
    return draft;
}

// Lists each provider's key and order in draft order, so the order and the renumbering are checked
// together.
std::vector<std::pair<std::string, int>> keysAndOrders(const SettingsDraft& d) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& p : d.providers()) out.emplace_back(p.configKey, p.order);
    return out;
}

TEST(SettingsDraftProviders, AddingCopiesThePresetWithANewKeyAndOrderAfterTheLast) {
    auto draft = loaded(Json::array());
    const std::int64_t now = 1'765'000'000'000;
    draft.addProvider("gemini", now);
    // Two additions in the same millisecond must still get distinct keys. Only the first provider
    // of an empty list becomes active, and orders count up from 1.
    draft.addProvider("gemini", now); // the same millisecond
    ASSERT_EQ(draft.providers().size(), 2u);
    const auto& first = draft.providers()[0];
    EXPECT_EQ(first.configKey, "gemini-mitvfg1s"); // 1765000000000 in base 36
    EXPECT_EQ(first.name, "Google Gemini");
    EXPECT_EQ(first.baseUrl, "https://gemini.example/v1beta");
    EXPECT_EQ(first.model, "gemini-2.5-flash");
    EXPECT_EQ(first.wireApi, "gemini");
    EXPECT_TRUE(first.active) << "the first provider is the active one";
    EXPECT_EQ(first.order, 1);
    const auto& second = draft.providers()[1];
    EXPECT_NE(second.configKey, first.configKey);
    EXPECT_FALSE(second.active);
    EXPECT_EQ(second.order, 2);
    // A provider added locally has no server id and no stored API key.
    EXPECT_TRUE(second.id.empty());
    EXPECT_FALSE(second.apiKeySet);
}

TEST(SettingsDraftProviders, ChoosingAServiceCopiesItsPresetButAnUnknownTypeOnlyChangesTheType) {
    auto draft = loaded();
    // Choosing a known preset type overwrites the name, model and wire API with the preset's
    // values, dropping the custom my-model.
    draft.editProvider("alpha", "model", "my-model");
    draft.editProvider("alpha", "providerType", "copilot");
    const auto* p = draft.provider("alpha");
    EXPECT_EQ(p->providerType, "copilot");
    EXPECT_EQ(p->name, "GitHub Models");
    EXPECT_EQ(p->model, "openai/gpt-4.1-mini");
    EXPECT_EQ(p->wireApi, "chat_completions");

    draft.editProvider("alpha", "name", "Mine");
    // An unknown type changes only providerType. The name and the base URL copied from the copilot
    // preset stay as they were.
    draft.editProvider("alpha", "providerType", "self-made");
    EXPECT_EQ(p->providerType, "self-made");
    EXPECT_EQ(p->name, "Mine");
    EXPECT_EQ(p->baseUrl, "https://models.example/inference");
}

TEST(SettingsDraftProviders, UseForScanningLeavesExactlyOneActive) {
    auto draft = loaded();
    // Making gamma the scanning provider clears the active flag on every other provider.
    draft.useForScanning("gamma");
    for (const auto& p : draft.providers()) EXPECT_EQ(p.active, p.configKey == "gamma") << p.configKey;
}

TEST(SettingsDraftProviders, RemovingTheActiveOfThreeActivatesTheFirstRemainingAndRenumbers) {
    auto draft = loaded();
    // Removing beta, the active one, moves the active flag to alpha, the first provider left, and
    // the orders close up to 1 and 2.
    ASSERT_TRUE(draft.removeProvider("beta"));
    EXPECT_EQ(keysAndOrders(draft), (std::vector<std::pair<std::string, int>>{{"alpha", 1}, {"gamma", 2}}));
    EXPECT_TRUE(draft.provider("alpha")->active);
    EXPECT_FALSE(draft.provider("gamma")->active);
}

TEST(SettingsDraftProviders, TheLastProviderCannotBeRemoved) {
    auto draft = loaded(Json::array({providerJson("1", "solo", "openai", "Solo", true, 1)}));
    // Removal returns false and changes nothing when only one provider is left.
    EXPECT_FALSE(draft.removeProvider("solo"));
    EXPECT_EQ(draft.providers().size(), 1u);
}

TEST(SettingsDraftTasks, ATaskNamingARemovedProviderFollowsTheActive) {
    auto draft = loaded();
    draft.chooseTaskProvider(Task::Receipt, "gamma");
    EXPECT_EQ(draft.taskProvider(Task::Receipt)->configKey, "gamma");
    // Once its provider is gone, the receipt task falls back to the active provider, beta.
    draft.removeProvider("gamma");
    EXPECT_EQ(draft.taskProvider(Task::Receipt)->configKey, "beta");
    // Without an active one the first provider serves.
    auto none = loaded(Json::array({providerJson("1", "a", "openai", "A", false, 1),
                                    providerJson("2", "b", "openai", "B", false, 2)}));
    EXPECT_EQ(none.taskProvider(Task::Chat)->configKey, "a");
    // With no providers at all there is no task provider, so a null pointer comes back.
    EXPECT_EQ(loaded(Json::array()).taskProvider(Task::Chat), nullptr);
}

TEST(SettingsDraftTasks, ChangingATaskProviderEmptiesItsModelAndTheEffectiveModelFallsBackToTheProviders) {
    auto draft = loaded();
    draft.setSetting("ai_statement_model", "custom-model");
    EXPECT_EQ(draft.effectiveModel(Task::Statement), "custom-model");
    draft.editProvider("alpha", "model", "alpha-model");
    // A task's model setting wins while it is set. Choosing a task provider empties it, and after
    // that the effective model is the provider's own.
    draft.chooseTaskProvider(Task::Statement, "alpha");
    EXPECT_EQ(draft.setting("ai_statement_model"), "");
    EXPECT_EQ(draft.effectiveModel(Task::Statement), "alpha-model");
}

TEST(SettingsDraftTasks, TurningModel2OffEmptiesItsModelButKeepsModel3Stored) {
    auto draft = loaded();
    draft.chooseFallbackProvider(Task::Chat, 1, "alpha");
    draft.setSetting("ai_chat_fallback1_model", "a-model");
    draft.chooseFallbackProvider(Task::Chat, 2, "gamma");
    draft.setSetting("ai_chat_fallback2_model", "g-model");
    // Turning tier 1 off empties its provider and model but leaves tier 2 as stored.
    draft.chooseFallbackProvider(Task::Chat, 1, "");
    const auto body = draft.settingsBody();
    EXPECT_EQ(body["ai_chat_fallback1_provider"], "");
    EXPECT_EQ(body["ai_chat_fallback1_model"], "");
    EXPECT_EQ(body["ai_chat_fallback2_provider"], "gamma");
    EXPECT_EQ(body["ai_chat_fallback2_model"], "g-model");
    EXPECT_FALSE(draft.tierOn(Task::Chat, 1));
    // "none" reads as off as well.
    draft.setSetting("ai_chat_fallback1_provider", "none");
    EXPECT_FALSE(draft.tierOn(Task::Chat, 1));
}

TEST(SettingsDraftBodies, ProvidersAreSentWholeWithTypedKeysOnly) {
    auto draft = loaded();
    // The timestamp 36 appears in the key as "10", in the same base-36 form used above, and the
    // new provider takes order 4 after the three loaded ones.
    draft.addProvider("openai", 36);
    draft.editProvider("gamma", "apiKey", "typed-key");
    const auto list = draft.providersBody()["providers"];
    // Every provider is sent, loaded or new. apiKey appears only for gamma, whose key was typed,
    // and id only for providers that came from the server.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["id"], "1");
    EXPECT_FALSE(list[0].contains("apiKey"));
    EXPECT_EQ(list[2]["apiKey"], "typed-key");
    EXPECT_FALSE(list[3].contains("id"));
    EXPECT_EQ(list[3]["configKey"], "openai-10");
    EXPECT_EQ(list[3]["order"], 4);
    EXPECT_EQ(list[1]["active"], true);
}

} // namespace
} // namespace quavel::admin::settings::testing
