/*
 * Builds the program's folders from the environment. Each XDG variable is used only when it is
 * set, non-empty and starts with '/'. A missing or empty HOME becomes /tmp.
 */
#include "platform/xdg_paths.hpp"

#include <cstdlib>
#include <filesystem>

namespace quavel::platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// XDG paths must be absolute; relative ones are ignored by the standard.
std::string absoluteOr(const std::string& value, const std::string& fallback) {
    return !value.empty() && value.front() == '/' ? value : fallback;
}

} // namespace

AppPaths appPathsFromEnvironment() {
    std::string home = env("HOME");
    if (home.empty()) home = "/tmp";
    AppPaths p;
    p.dataDir = absoluteOr(env("XDG_DATA_HOME"), home + "/.local/share") + "/quavel";
    p.stateDir = absoluteOr(env("XDG_STATE_HOME"), home + "/.local/state") + "/quavel";
    std::string docs = absoluteOr(env("XDG_DOCUMENTS_DIR"), home + "/Documents");
    std::error_code ec;
    // Documents falls back to home when the chosen folder is no existing directory. The error_code
    // overload makes a failed check count as false instead of throwing.
    p.documentsDir = std::filesystem::is_directory(docs, ec) ? docs : home;
    return p;
}

} // namespace quavel::platform
