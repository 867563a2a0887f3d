#pragma once
// Per-OS-user folders of the program (XDG base directories).
#include <string>

namespace quavel::platform {

struct AppPaths {
    std::string dataDir;      // $XDG_DATA_HOME/quavel
    std::string stateDir;     // $XDG_STATE_HOME/quavel
    std::string documentsDir; // the user's Documents folder (or home)

    std::string settingsFile() const { return dataDir + "/settings.sqlite"; }
    std::string webviewDir() const { return dataDir + "/webview"; }
    std::string logFile() const { return stateDir + "/quavel.log"; }
};

// Reads XDG_DATA_HOME, XDG_STATE_HOME, XDG_DOCUMENTS_DIR and HOME, with the
// standard fallbacks (~/.local/share, ~/.local/state, ~/Documents).
AppPaths appPathsFromEnvironment();

} // namespace quavel::platform
