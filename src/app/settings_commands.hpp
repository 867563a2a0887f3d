#pragma once
// The settings screen's commands:
//   settings.chooseAvatar      → image chooser, the picture shrunk to an avatar
//                                and stored on the signed-in user; {avatar}
//   settings.backup            → the stored ledger written where the user chose;
//                                {saved, fileName}
//   settings.chooseRestoreFile → open dialog; the file is held; {file}
//   settings.restore {passphrase?} → decrypt, open in place, store; {restored}
//   settings.cancelRestore     → the held file is let go
//   settings.passwordStrength {password} → {lit, label}
//   settings.changePassword {currentPassword, newPassword, confirmPassword}
//                              → {error?}
//   settings.pathLabel         → {shown, badge, editText}
//   settings.setPathLabel {text} → the same with the stored {location}
// The cloud and disconnect actions of the screen are storage.* commands.
#include "bridge/bridge.hpp"

#include <string>

namespace quavel::platform {
class Clock;
class EventLoop;
class FileDialogs;
class Logger;
} // namespace quavel::platform

namespace quavel::ledger {
class LedgerDatabase;
}

namespace quavel::storage {
class StorageLayer;
}

namespace quavel::account {
class ApiClient;
class AuthSession;
} // namespace quavel::account

namespace quavel::app {

struct SettingsDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    platform::Logger& logger;
    ledger::LedgerDatabase& db;
    storage::StorageLayer& layer;
    platform::FileDialogs* dialogs; // none: no file dialogs
    std::string documentsDir;       // where the dialogs open
    account::AuthSession& session;
    account::ApiClient& api;
};

void registerSettingsCommands(bridge::CommandRegistry& registry, SettingsDeps deps);

} // namespace quavel::app
