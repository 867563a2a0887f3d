/*
 * Registers the settings screen's bridge commands, all sharing one AdminSettingsScreen held by a
 * shared_ptr that every command lambda captures, so the screen lives as long as the registry keeps
 * those lambdas. Arguments are decoded from the command's JSON into small structs. A missing field
 * keeps its default, so a missing name becomes "" and a missing tier becomes 0. Sync commands
 * apply one edit and return the view at once. Async commands give the screen a Done that completes
 * with the view once the screen calls it. Task names go through taskOf, which throws before
 * anything is changed.
 */
#include "admin/settings/admin_settings_commands.hpp"

#include <memory>

namespace quavel::admin::settings {

namespace {

using bridge::Completion;
using bridge::NoArgs;

struct TabArgs {
    std::optional<std::string> tab;
};
// Written by hand so that a missing or non-string "tab" leaves the optional empty; tabOf then
// picks "ai" for it.
void from_json(const Json& j, TabArgs& a) {
    if (const auto it = j.find("tab"); it != j.end() && it->is_string()) a.tab = it->get<std::string>();
}

struct NameValueArgs {
    std::string name;
    std::string value;
};
// The WITH_DEFAULT form fills absent keys from a default-constructed struct, so {"name":"x"}
// decodes with value "".
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NameValueArgs, name, value)

struct PresetArgs {
    std::string presetType;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PresetArgs, presetType)

struct ProviderArgs {
    std::string configKey;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ProviderArgs, configKey)

struct EditArgs {
    std::string configKey;
    std::string field;
    std::string value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EditArgs, configKey, field, value)

struct TaskArgs {
    std::string task;
    // Stays 0 when the JSON has no "tier"; the value is passed on unchecked.
    int tier = 0;
    std::string configKey;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TaskArgs, task, tier, configKey)

struct ToArgs {
    std::string to;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ToArgs, to)

Task taskOf(const std::string& name) {
    if (const auto task = taskNamed(name)) return *task;
    throw bridge::BridgeError(bridge::kArgumentError, "Unknown AI task: " + name);
}

} // namespace

void registerAdminSettingsCommands(bridge::CommandRegistry& r, const AdminSettingsCommandDeps& deps) {
    // The sink pointer is copied into the lambda; with no sink, later changes are dropped instead
    // of emitted.
    auto changed = [events = deps.events](const Json& view) {
        if (events) events->emit(kAdminSettingsChangedEvent, view);
    };
    auto screen = std::make_shared<AdminSettingsScreen>(
        AdminSettingsDeps{deps.loop, deps.clock, deps.requests, std::move(changed)});
    // An async command answers with the view once its work is done.
    const auto answer = [screen](Completion<Json> done) { return [screen, done] { done(screen->view()); }; };

    r.sync("adminSettings.view", [screen](const NoArgs&) { return screen->view(); });
    // The completion fires through `answer`, so the page gets the view only after the screen calls
    // its Done.
    r.async("adminSettings.open", [screen, answer](const TabArgs& a, Completion<Json> done) {
        screen->open(a.tab, answer(done));
    });
    r.sync("adminSettings.showTab", [screen](const TabArgs& a) {
        screen->showTab(a.tab);
        return screen->view();
    });
    r.sync("adminSettings.close", [screen](const NoArgs&) {
        screen->close();
        return screen->view();
    });
    r.sync("adminSettings.setSetting", [screen](const NameValueArgs& a) {
        screen->setSetting(a.name, a.value);
        return screen->view();
    });
    r.sync("adminSettings.typeSecret", [screen](const NameValueArgs& a) {
        screen->typeSecret(a.name, a.value);
        return screen->view();
    });
    r.sync("adminSettings.addProvider", [screen](const PresetArgs& a) {
        screen->addProvider(a.presetType);
        return screen->view();
    });
    r.sync("adminSettings.editProvider", [screen](const EditArgs& a) {
        screen->editProvider(a.configKey, a.field, a.value);
        return screen->view();
    });
    r.sync("adminSettings.useForScanning", [screen](const ProviderArgs& a) {
        screen->useForScanning(a.configKey);
        return screen->view();
    });
    r.sync("adminSettings.removeProvider", [screen](const ProviderArgs& a) {
        screen->removeProvider(a.configKey);
        return screen->view();
    });
    // taskOf runs before the screen is touched, so an unknown task name leaves the draft unchanged
    // and only the error is returned.
    r.sync("adminSettings.chooseTaskProvider", [screen](const TaskArgs& a) {
        screen->chooseTaskProvider(taskOf(a.task), a.configKey);
        return screen->view();
    });
    r.sync("adminSettings.chooseFallbackProvider", [screen](const TaskArgs& a) {
        screen->chooseFallbackProvider(taskOf(a.task), a.tier, a.configKey);
        return screen->view();
    });
    r.async("adminSettings.loadModels", [screen, answer](const ProviderArgs& a, Completion<Json> done) {
        screen->loadModels(a.configKey, answer(done));
    });
    // The save command answers with the view taken when the screen calls Done, so the page sees
    // that state of the draft.
    r.async("adminSettings.save", [screen, answer](const NoArgs&, Completion<Json> done) { screen->save(answer(done)); });
    r.sync("adminSettings.setTestEmailTo", [screen](const ToArgs& a) {
        screen->setTestEmailTo(a.to);
        return screen->view();
    });
    r.async("adminSettings.sendTestEmail", [screen, answer](const NoArgs&, Completion<Json> done) {
        screen->sendTestEmail(answer(done));
    });
    r.async("adminSettings.sendTestSupportAlert", [screen, answer](const NoArgs&, Completion<Json> done) {
        screen->sendTestSupportAlert(answer(done));
    });
    // The page's command name is "testStorage", while the screen method is testR2.
    r.async("adminSettings.testStorage", [screen, answer](const NoArgs&, Completion<Json> done) {
        screen->testR2(answer(done));
    });
}

} // namespace quavel::admin::settings
