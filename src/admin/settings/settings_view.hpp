#pragma once
// Every text and figure of the console's settings screen, computed from the
// draft and the screen's own state (what is loading, sending or shown for a
// while) into the one view the page draws (ui/src/bridge/adminSettings.ts).
#include "admin/settings/settings_draft.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quavel::admin::settings {

struct ResultLine {
    std::string text;
    bool ok = false;
};

// The screen's state beside the draft.
struct ScreenState {
    std::string tab = "ai";
    bool loading = false; // first load: placeholder blocks
    bool loaded = false;
    bool saving = false;
    std::optional<ResultLine> status; // beside "Save Settings"
    std::set<std::string> loadingModels;           // by Provider::listKey
    std::map<std::string, std::string> modelErrors; // by Provider::listKey
    std::string testEmailTo;
    bool sendingEmail = false;
    std::optional<ResultLine> emailResult;
    bool sendingAlert = false;
    std::optional<ResultLine> alertResult;
    bool testingR2 = false;
    std::optional<ResultLine> r2Result;
};

// The address's `tab` parameter: "ai", "email" or "system"; anything else "ai".
std::string tabOf(const std::optional<std::string>& parameter);

// The line under a secret field, by the stored value's source.
std::string secretStatusLine(const SecretStatus& status);

struct SupportChip {
    std::string text;
    bool valid = false;
};
// One chip per comma-separated, trimmed, non-empty entry.
std::vector<SupportChip> supportChips(const std::string& addresses);
bool wellFormedAddress(const std::string& address);

struct Readiness {
    std::string text;
    bool ready = false;
    std::optional<std::string> note; // "Save changes to verify this selection with the server."
};
// The server's verified selection counts while the task still names the
// provider and model it checked; after a local change the line is worked out
// here and asks for a save.
Readiness taskReadiness(const SettingsDraft& draft, Task task);

// Whether a provider can be called: a key stored, typed, or none needed.
bool keyReady(const Provider& p);

Json adminSettingsView(const SettingsDraft& draft, const ScreenState& state);

} // namespace quavel::admin::settings
