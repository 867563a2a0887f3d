/*
 * Drives the administrator's settings screen: loading the settings and the AI provider lists,
 * editing a draft, saving both lists, fetching one provider's models, and running the test e-mail,
 * support alert and R2 check. Edited values live in `draft_` and flags and result lines in
 * `state_`; `view` renders both and `changed` pushes the result to the screen. `close` bumps
 * `generation_`, stops the three timers and resets both, and `open` calls it first. Request
 * callbacks go through `whileOpen` with the command's `done`, while `save` checks `generation_`
 * itself. `showFor` puts a result line up, either clearing it after a time or keeping it until
 * replaced.
 */
#include "admin/settings/admin_settings.hpp"

#include <memory>

namespace quavel::admin::settings {

namespace {

using platform::HttpResult;

// The answer's body as JSON, or null when there is none or it is no JSON.
Json bodyOf(const HttpResult& result) {
    // Parsing does not throw: a body that is not JSON gives a discarded value, which fails every
    // `is_object` check below, and comments in the body are ignored.
    if (!result.sent()) return nullptr;
    return Json::parse(result.response->body, nullptr, false, true);
}

bool ok(const HttpResult& result) { return result.sent() && result.response->ok(); }

// The answer's `error`, else `fallback`.
std::string errorOf(const HttpResult& result, const std::string& fallback) {
    // Only a non-empty string `error` in an object body replaces the fallback; an unsent request
    // always gets the fallback.
    const Json body = bodyOf(result);
    if (body.is_object())
        if (const auto it = body.find("error"); it != body.end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
    return fallback;
}

// Two calls sent together, answered once both are in.
struct Pair {
    std::optional<HttpResult> first;
    std::optional<HttpResult> second;
    // Complete once both answers are in, in either order.
    bool complete() const { return first && second; }
};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For example "  a b \n" gives "a b"; text that is all whitespace gives "".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

AdminSettingsScreen::AdminSettingsScreen(AdminSettingsDeps deps)
    : deps_(std::move(deps)), statusTimer_(deps_.loop), emailTimer_(deps_.loop), alertTimer_(deps_.loop) {}

Json AdminSettingsScreen::view() const { return adminSettingsView(draft_, state_); }

void AdminSettingsScreen::changed() {
    if (deps_.changed) deps_.changed(view());
}

void AdminSettingsScreen::open(const std::optional<std::string>& tab, Done done) {
    // Closing first stops the old timers, resets the draft and makes pending save answers stale.
    close();
    state_.tab = tabOf(tab);
    state_.loading = true;
    load([this, done = std::move(done)] {
        state_.loading = false;
        if (done) done();
    });
}

void AdminSettingsScreen::close() {
    // A save's answers compare their generation with this counter, so any answer sent before now
    // counts as stale.
    ++generation_;
    statusTimer_.stop();
    emailTimer_.stop();
    alertTimer_.stop();
    draft_ = SettingsDraft{};
    state_ = ScreenState{};
}

void AdminSettingsScreen::load(Done done) {
    // Shared by both callbacks so that whichever answer arrives second finds the first and can
    // finish.
    auto pair = std::make_shared<Pair>();
    auto finish = [this, pair] {
        if (!pair->complete()) return;
        const Json settings = bodyOf(*pair->first);
        const Json providers = bodyOf(*pair->second);
        // Both calls must succeed with object bodies; otherwise the draft stays as `close` left it
        // and the failure line stays with no timeout.
        if (ok(*pair->first) && ok(*pair->second) && settings.is_object() && providers.is_object()) {
            draft_.load(settings, providers);
            state_.loaded = true;
        } else {
            showFor(state_.status, statusTimer_, {kLoadFailed, false}, std::nullopt);
        }
        state_.loading = false;
        changed();
    };
    // `done` runs once, after the second answer.
    auto whenBoth = [pair, done = std::move(done)] {
        if (pair->complete() && done) done();
    };
    deps_.requests.get("/settings", whileOpen(whenBoth, [pair, finish](HttpResult r) {
                           pair->first = std::move(r);
                           finish();
                       }));
    deps_.requests.get("/ai-providers", whileOpen(whenBoth, [pair, finish](HttpResult r) {
                           pair->second = std::move(r);
                           finish();
                       }));
}

void AdminSettingsScreen::showFor(std::optional<ResultLine>& line, platform::Timer& timer, ResultLine shown,
                                  std::optional<std::chrono::milliseconds> lasting) {
    line = std::move(shown);
    // With no duration the timer is stopped, so an earlier timed clear cannot remove the new line.
    if (!lasting) return timer.stop();
    // `line` refers to a member of `state_`, so the reference stays valid while the screen exists.
    timer.start(*lasting, [this, &line] {
        line.reset();
        changed();
    });
}

void AdminSettingsScreen::setSetting(const std::string& name, std::string value) {
    draft_.setSetting(name, std::move(value));
    // Editing the addresses clears the last alert test's line.
    if (name == "support_emails") {
        alertTimer_.stop();
        state_.alertResult.reset();
    }
}

void AdminSettingsScreen::chooseFallbackProvider(Task task, int tier, std::string configKey) {
    // Tiers other than 1 and 2 are ignored.
    if (tier != 1 && tier != 2) return;
    draft_.chooseFallbackProvider(task, tier, std::move(configKey));
}

void AdminSettingsScreen::loadModels(const std::string& configKey, Done done) {
    const Provider* p = draft_.provider(configKey);
    if (!p) {
        if (done) done();
        return;
    }
    // Loading flags and errors are keyed by the list key, so models for one provider load
    // independently of the others.
    const std::string listKey = p->listKey();
    state_.loadingModels.insert(listKey);
    state_.modelErrors.erase(listKey);
    Json provider = {{"configKey", p->configKey}, {"providerType", p->providerType}, {"baseUrl", p->baseUrl},
                     {"wireApi", p->wireApi},     {"apiKey", p->apiKey}};
    // The id is sent only when the provider has one.
    if (!p->id.empty()) provider["id"] = p->id;
    changed();
    deps_.requests.post("/ai-providers/models", {{"provider", std::move(provider)}},
                        whileOpen(std::move(done), [this, listKey, configKey](HttpResult r) {
                            state_.loadingModels.erase(listKey);
                            const Json body = bodyOf(r);
                            // Anything but a successful answer with a `models` list records the
                            // server's error text, else the default, for this list.
                            if (!ok(r) || !body.is_object() || !body.contains("models") || !body["models"].is_array()) {
                                state_.modelErrors[listKey] = errorOf(r, "Could not load provider models");
                                return changed();
                            }
                            std::vector<ModelEntry> models;
                            for (const auto& m : body["models"]) {
                                // Entries without a string id are skipped; a missing, non-string
                                // or empty name shows the id: {"id":"m1","name":""} gives name
                                // "m1".
                                if (!m.is_object() || !m.contains("id") || !m["id"].is_string()) continue;
                                const auto id = m["id"].get<std::string>();
                                const auto name = m.value("name", Json()).is_string() ? m["name"].get<std::string>() : id;
                                models.push_back({id, name.empty() ? id : name});
                            }
                            // The provider is looked up again because it may have changed or gone
                            // while waiting; the first model is chosen only when none is set yet.
                            const Provider* now = draft_.provider(configKey);
                            if (now && now->model.empty() && !models.empty())
                                draft_.editProvider(configKey, "model", models.front().id);
                            draft_.setModels(listKey, std::move(models));
                            changed();
                        }));
}

void AdminSettingsScreen::save(Done done) {
    // A save while one is running only calls `done`.
    if (state_.saving) {
        if (done) done();
        return;
    }
    state_.saving = true;
    changed();
    auto pair = std::make_shared<Pair>();
    auto finish = [this, pair, done] {
        if (!pair->complete()) return;
        state_.saving = false;
        const auto& settings = *pair->first;
        const auto& providers = *pair->second;
        // On success the saved line shows for a while, typed secrets are cleared and the screen
        // reloads, with `done` running after the reload.
        if (ok(settings) && ok(providers)) {
            showFor(state_.status, statusTimer_, {kSaved, true}, kSaveMessageTime);
            draft_.clearTypedSecrets();
            changed();
            return load(done);
        }
        // When both failed, the providers call's error is the one shown.
        const auto error = !ok(providers) ? errorOf(providers, kSaveFailed) : errorOf(settings, kSaveFailed);
        showFor(state_.status, statusTimer_, {error, false}, kSaveMessageTime);
        changed();
        if (done) done();
    };
    // A stale answer finishes the command without touching the new screen.
    auto stale = [pair, done] {
        if (pair->complete() && done) done();
    };
    auto answered = [this, pair, finish, stale](bool first) {
        // Each answer carries the generation it was sent in; once the screen has closed or
        // reopened, the pair still fills but only `done` runs. An expired watch stops everything,
        // `done` included.
        return [this, first, pair, finish, stale, watch = life_.watch(), generation = generation_](HttpResult r) {
            if (watch.expired()) return;
            (first ? pair->first : pair->second) = std::move(r);
            if (generation == generation_)
                finish();
            else
                stale();
        };
    };
    // Both saves go out at once; `finish` acts only after the second answer, in either order.
    deps_.requests.put("/settings", draft_.settingsBody(), answered(true));
    deps_.requests.put("/ai-providers", draft_.providersBody(), answered(false));
}

void AdminSettingsScreen::setTestEmailTo(std::string to) {
    state_.testEmailTo = std::move(to);
    // A new recipient clears the previous result and its timer.
    emailTimer_.stop();
    state_.emailResult.reset();
}

void AdminSettingsScreen::sendTestEmail(Done done) {
    const auto to = trimmed(state_.testEmailTo);
    // An address that is empty after trimming, or a send already running, only calls `done`.
    if (to.empty() || state_.sendingEmail) {
        if (done) done();
        return;
    }
    state_.sendingEmail = true;
    state_.emailResult.reset();
    changed();
    deps_.requests.post("/test-email", {{"to", to}}, whileOpen(std::move(done), [this](HttpResult r) {
                            state_.sendingEmail = false;
                            // Success shows for `kTestEmailMessageTime`; a failure stays until
                            // replaced.
                            if (ok(r))
                                showFor(state_.emailResult, emailTimer_, {"Test email sent successfully", true},
                                        kTestEmailMessageTime);
                            else
                                showFor(state_.emailResult, emailTimer_, {errorOf(r, "Failed to send"), false},
                                        std::nullopt);
                            changed();
                        }));
}

void AdminSettingsScreen::sendTestSupportAlert(Done done) {
    const auto addresses = draft_.setting("support_emails");
    // The check trims, but the addresses are sent as typed.
    if (trimmed(addresses).empty() || state_.sendingAlert) {
        if (done) done();
        return;
    }
    state_.sendingAlert = true;
    state_.alertResult.reset();
    changed();
    deps_.requests.post(
        "/test-support-email", {{"email", addresses}}, whileOpen(std::move(done), [this](HttpResult r) {
            state_.sendingAlert = false;
            const Json body = bodyOf(r);
            if (ok(r)) {
                std::string recipients;
                // Recipient strings are joined with ", ", skipping others: ["a@x","b@x"] gives
                // "a@x, b@x"; none gives "configured support emails".
                if (body.is_object() && body.contains("recipients") && body["recipients"].is_array())
                    for (const auto& address : body["recipients"])
                        if (address.is_string())
                            recipients += (recipients.empty() ? "" : ", ") + address.get<std::string>();
                showFor(state_.alertResult, alertTimer_,
                        {"Test alert dispatched successfully to " +
                             (recipients.empty() ? std::string("configured support emails") : recipients),
                         true},
                        kSupportAlertMessageTime);
            } else {
                // The network error text is used only when no answer arrived and that text is
                // non-empty; a server `error` still takes precedence.
                const std::string fallback =
                    r.sent() || r.networkError.empty() ? "Failed to send test support alert" : r.networkError;
                showFor(state_.alertResult, alertTimer_, {errorOf(r, fallback), false}, std::nullopt);
            }
            changed();
        }));
}

void AdminSettingsScreen::testR2(Done done) {
    if (state_.testingR2) {
        if (done) done();
        return;
    }
    state_.testingR2 = true;
    state_.r2Result.reset();
    changed();
    // The server tests what it has stored: unsaved edits are not sent.
    deps_.requests.post("/storage/test-r2", Json::object(), whileOpen(std::move(done), [this](HttpResult r) {
                            state_.testingR2 = false;
                            // No answer: the network error's text, or a default when it is empty.
                            if (!r.sent()) {
                                state_.r2Result = ResultLine{
                                    r.networkError.empty() ? "Network error testing R2 connection" : r.networkError,
                                    false};
                                return changed();
                            }
                            const Json body = bodyOf(r);
                            // Only a boolean `success` of true counts: "true" as a string is a
                            // failure.
                            const bool success = body.is_object() && body.value("success", Json(false)) == Json(true);
                            std::string message;
                            if (body.is_object() && body.contains("message") && body["message"].is_string())
                                message = body["message"].get<std::string>();
                            if (message.empty())
                                message = success ? "R2 connection successful" : "R2 connection failed";
                            // R2 results have no timer and stay until the next test or close.
                            state_.r2Result = ResultLine{message, success};
                            changed();
                        }));
}

} // namespace quavel::admin::settings
