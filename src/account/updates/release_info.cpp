/*
 * Reads the release answer into ReleaseInfo and derives per-platform values from it. textAt walks
 * a key path through nested objects and yields only non-empty strings, so a malformed field ends
 * up absent rather than failing the parse. downloadUrl, platformLine and downloadSize branch on
 * the same platform names, and each treats everything but "darwin" and "win32" as Linux.
 */
#include "account/updates/release_info.hpp"

#include <initializer_list>

namespace quavel::account::updates {

namespace {

// The non-empty text at `path`, or none when any step is missing or not the
// expected kind.
std::optional<std::string> textAt(const nlohmann::json& root, std::initializer_list<const char*> path) {
    const nlohmann::json* node = &root;
    for (const char* key : path) {
        // A step into a non-object, such as an array, number or null, ends the walk with nothing.
        if (!node->is_object()) return std::nullopt;
        const auto it = node->find(key);
        if (it == node->end()) return std::nullopt;
        node = &*it;
    }
    // get_ref tests the string without copying it; an empty string counts as absent.
    if (!node->is_string() || node->get_ref<const std::string&>().empty()) return std::nullopt;
    return node->get<std::string>();
}

bool isAbsoluteUrl(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

} // namespace

std::optional<ReleaseInfo> parseReleaseInfo(const nlohmann::json& answer) {
    auto version = textAt(answer, {"version"});
    // Only the version is required; every size and the image URL stay optional.
    if (!version) return std::nullopt;
    ReleaseInfo release;
    release.version = std::move(*version);
    release.windowsInstallerSize = textAt(answer, {"platforms", "windows", "installer", "sizeFormatted"});
    release.macDiskImageUrl = textAt(answer, {"platforms", "mac", "dmg", "url"});
    release.macDiskImageSize = textAt(answer, {"platforms", "mac", "dmg", "sizeFormatted"});
    release.linuxPackageSize = textAt(answer, {"platforms", "linux", "package", "sizeFormatted"});
    return release;
}

std::string downloadUrl(const ReleaseInfo& release, std::string_view platformName, std::string_view origin,
                        DownloadUse use) {
    const std::string base(origin);
    // Windows always downloads through the server's endpoint, whatever the use.
    if (platformName == "win32") return base + "/api/download/windows";
    if (platformName == "darwin" && use == DownloadUse::Notice && release.macDiskImageUrl) {
        const std::string& url = *release.macDiskImageUrl;
        // A release may name the image on another host; only a path is relative.
        if (isAbsoluteUrl(url)) return url;
        return base + (url.starts_with('/') ? "" : "/") + url;
    }
    // Every other case, including macOS without an image URL or for the settings check, points at
    // the page's download section.
    return base + "/#download";
}

std::string platformLine(std::string_view platformName) {
    if (platformName == "darwin") return "macOS (iMac/Mac)";
    if (platformName == "win32") return "Windows";
    return "Linux";
}

std::optional<std::string> downloadSize(const ReleaseInfo& release, std::string_view platformName) {
    if (platformName == "darwin") return release.macDiskImageSize;
    if (platformName == "win32") return release.windowsInstallerSize;
    return release.linuxPackageSize;
}

} // namespace quavel::account::updates
