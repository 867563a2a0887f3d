#pragma once
// The console's settings screen while it is open: the draft (settings_draft.hpp)
// and the calls to the server's "/api/admin" settings, providers, model
// lists and tests, with the texts they leave on the screen.
//
// Opening GETs "/settings" and "/ai-providers" together; either failing shows
// "Could not load the AI provider configuration.". Saving PUTs "/settings"
// (every plain setting plus each typed secret) and "/ai-providers" (the whole
// list) together: both ok shows " Saved" for 3 s, drops the typed secrets
// and reloads; else the providers call's `error` when it failed, else the
// settings call's, or "Failed to save settings", for 3 s. The e-mail test's
// success stays 4 s, the support alert's 5 s. Every change that happens
// later than a command's answer (loads, tests, messages running out) reaches
// `changed` with the whole view. Answers that arrive after the screen closed
// or opened again are dropped.
#include "admin/admin_requests.hpp"
#include "admin/settings/settings_draft.hpp"
#include "admin/settings/settings_view.hpp"
#include "platform/clock.hpp"
#include "platform/event_loop.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quavel::admin::settings {

inline constexpr const char* kLoadFailed = "Could not load the AI provider configuration.";
inline constexpr const char* kSaved = " Saved";
inline constexpr const char* kSaveFailed = "Failed to save settings";
inline constexpr std::chrono::milliseconds kSaveMessageTime{3000};
inline constexpr std::chrono::milliseconds kTestEmailMessageTime{4000};
inline constexpr std::chrono::milliseconds kSupportAlertMessageTime{5000};

struct AdminSettingsDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    AdminRequests& requests;
    std::function<void(const Json& view)> changed;
};

class AdminSettingsScreen {
public:
    using Done = std::function<void()>;
    explicit AdminSettingsScreen(AdminSettingsDeps deps);

    Json view() const;

    void open(const std::optional<std::string>& tab, Done done);
    void close();
    void showTab(const std::optional<std::string>& tab) { state_.tab = tabOf(tab); }

    void setSetting(const std::string& name, std::string value);
    void typeSecret(const std::string& name, std::string value) { draft_.typeSecret(name, std::move(value)); }
    void addProvider(const std::string& presetType) { draft_.addProvider(presetType, deps_.clock.nowMs()); }
    void editProvider(const std::string& configKey, const std::string& field, std::string value) {
        draft_.editProvider(configKey, field, std::move(value));
    }
    void useForScanning(const std::string& configKey) { draft_.useForScanning(configKey); }
    void removeProvider(const std::string& configKey) { draft_.removeProvider(configKey); }
    void chooseTaskProvider(Task task, std::string configKey) { draft_.chooseTaskProvider(task, std::move(configKey)); }
    void chooseFallbackProvider(Task task, int tier, std::string configKey);

    void loadModels(const std::string& configKey, Done done);
    void save(Done done);
    void setTestEmailTo(std::string to);
    void sendTestEmail(Done done);
    void sendTestSupportAlert(Done done);
    void testR2(Done done);

    const SettingsDraft& draft() const { return draft_; }

private:
    // Runs `fn` only while the same opening of the screen is current; a
    // stale answer still finishes its command through `done`.
    template <typename F>
    auto whileOpen(Done done, F fn) {
        return [this, watch = life_.watch(), generation = generation_, done = std::move(done),
                fn = std::move(fn)](auto&&... args) mutable {
            if (watch.expired()) return;
            if (generation == generation_) fn(std::forward<decltype(args)>(args)...);
            if (done) done();
        };
    }
    void load(Done done);
    void showFor(std::optional<ResultLine>& line, platform::Timer& timer, ResultLine shown,
                 std::optional<std::chrono::milliseconds> lasting);
    void changed();

    AdminSettingsDeps deps_;
    SettingsDraft draft_;
    ScreenState state_;
    std::uint64_t generation_ = 0;
    platform::Timer statusTimer_;
    platform::Timer emailTimer_;
    platform::Timer alertTimer_;
    platform::LifeToken life_;
};

} // namespace quavel::admin::settings
