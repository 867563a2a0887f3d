/*
 * Turns one latest-release request into the settings screen's result line. On any failure it sets
 * failed with the failure text and no version or URL. Otherwise it compares the published version
 * with the running one and fills in the version, the message and a download link. to_json writes
 * absent optionals as JSON null.
 */
#include "account/updates/update_check.hpp"

#include "account/api_client.hpp"
#include "account/updates/release_request.hpp"
#include "account/updates/version_order.hpp"

namespace quavel::account::updates {

void to_json(nlohmann::json& j, const UpdateCheckResult& r) {
    j = {{"newer", r.newer},
         {"failed", r.failed},
         {"version", r.version ? nlohmann::json(*r.version) : nlohmann::json()},
         {"message", r.message},
         {"downloadUrl", r.downloadUrl ? nlohmann::json(*r.downloadUrl) : nlohmann::json()}};
}

std::string newVersionText(std::string_view version) {
    // Example: "v1.0.6" and "1.0.6" both give "New version v1.0.6 is available!".
    return "New version v" + std::string(withoutLeadingV(version)) + " is available!";
}

void checkForUpdate(ApiClient& api, const PlatformKinds& platform, std::function<void(UpdateCheckResult)> done) {
    // The origin is read once here, so the link uses the origin as it was when the check started.
    const std::string origin = api.config().apiOrigin();
    requestLatestRelease(api, [platform, origin, done = std::move(done)](ReleaseAnswer answer) {
        UpdateCheckResult result;
        if (!answer.release) {
            result.failed = true;
            result.message = kCheckFailedText;
            return done(std::move(result));
        }
        const ReleaseInfo& release = *answer.release;
        result.newer = isNewerVersion(release.version, platform.appVersion);
        result.version = release.version;
        // SettingsCheck sends macOS to the download page rather than to the disk image.
        result.downloadUrl = downloadUrl(release, platform.desktopPlatformName, origin, DownloadUse::SettingsCheck);
        result.message = result.newer ? newVersionText(release.version) : kLatestVersionText;
        done(std::move(result));
    });
}

} // namespace quavel::account::updates
