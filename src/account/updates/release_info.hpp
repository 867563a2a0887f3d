#pragma once
// The account server's release information, and what this platform makes of
// it: where to download, what the notice calls the platform, the size.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quavel::account::updates {

struct ReleaseInfo {
    std::string version; // as published: "1.0.6" or "v1.0.6"
    std::optional<std::string> windowsInstallerSize;
    std::optional<std::string> macDiskImageUrl; // relative to the origin
    std::optional<std::string> macDiskImageSize;
    std::optional<std::string> linuxPackageSize;
};

// The fields read from GET "/api/releases/latest"; none when `version` is not
// a non-empty text. Other fields that are not texts are left out.
std::optional<ReleaseInfo> parseReleaseInfo(const nlohmann::json& answer);

// The notice's download may name the macOS disk image itself; the settings
// check always points at the download page.
enum class DownloadUse { Notice, SettingsCheck };

// `platformName` is "darwin", "win32" or "other"; `origin` has no trailing "/".
std::string downloadUrl(const ReleaseInfo& release, std::string_view platformName, std::string_view origin,
                        DownloadUse use);
// "macOS (iMac/Mac)", "Windows" or "Linux".
std::string platformLine(std::string_view platformName);
// The display size of this platform's download, when the release names one.
std::optional<std::string> downloadSize(const ReleaseInfo& release, std::string_view platformName);

} // namespace quavel::account::updates
