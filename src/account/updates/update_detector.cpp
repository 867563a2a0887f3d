/*
 * Keeps the background update notice. Timed checks fetch the latest release, and found keeps it
 * only when it is newer than the running version. notice() derives what to show from that release,
 * the dismissed version and the per-page hidden flag. Every change to that state goes through
 * changing, which compares notice() before and after and calls the listener only when the two
 * differ.
 */
#include "account/updates/update_detector.hpp"

#include "account/api_client.hpp"
#include "account/updates/release_request.hpp"
#include "account/updates/version_order.hpp"
#include "platform/logger.hpp"

namespace quavel::account::updates {

nlohmann::json updateStateJson(const std::optional<UpdateNotice>& notice) {
    if (!notice) return {{"notice", nullptr}};
    return {{"notice",
             {{"version", notice->version},
              {"currentVersion", notice->currentVersion},
              {"platformName", notice->platformName},
              {"size", notice->size ? nlohmann::json(*notice->size) : nlohmann::json()},
              {"downloadUrl", notice->downloadUrl}}}};
}

UpdateDetector::UpdateDetector(ApiClient& api, platform::EventLoop& loop, platform::Logger& logger,
                               PlatformKinds platform)
    : api_(api), logger_(logger), platform_(std::move(platform)), firstCheck_(loop), periodicCheck_(loop) {}

void UpdateDetector::start() {
    // The periodic timer is armed inside the first check's callback, so its four-hour period
    // counts from the first check.
    firstCheck_.start(kFirstCheckDelay, [this] {
        check();
        periodicCheck_.start(kCheckPeriod, [this] { check(); });
    });
}

std::optional<UpdateNotice> UpdateDetector::notice() const {
    // None when the notice is hidden for this page, when nothing newer was found, or when the
    // newest release is the dismissed one.
    if (hiddenOnThisPage_ || !newest_ || newest_->version == dismissedVersion_) return std::nullopt;
    return UpdateNotice{newest_->version, platform_.appVersion, platformLine(platform_.desktopPlatformName),
                        downloadSize(*newest_, platform_.desktopPlatformName),
                        downloadUrl(*newest_, platform_.desktopPlatformName, api_.config().apiOrigin(),
                                    DownloadUse::Notice)};
}

template <typename Change>
void UpdateDetector::changing(Change change) {
    const auto before = notice();
    change();
    // Example: dismissing while no notice is shown leaves notice() none both times, so no event is
    // sent.
    if (notice() != before && noticeChanged_) noticeChanged_();
}

void UpdateDetector::dismiss() {
    changing([this] {
        // Only a shown notice records its version; the page is hidden even when nothing was shown.
        if (const auto shown = notice()) dismissedVersion_ = shown->version;
        hiddenOnThisPage_ = true;
    });
}

void UpdateDetector::pageReloaded() {
    changing([this] { hiddenOnThisPage_ = false; });
}

void UpdateDetector::check() {
    requestLatestRelease(api_, [this, alive = life_.watch()](ReleaseAnswer answer) {
        // The watch token makes a reply that arrives after the detector is gone do nothing.
        if (alive.expired()) return;
        // A failed check is only logged; any notice already found stays.
        if (!answer.release) return logger_.debug("[DesktopUpdateDetector] Check failed:", answer.failure);
        found(std::move(*answer.release));
    });
}

void UpdateDetector::found(ReleaseInfo release) {
    if (!isNewerVersion(release.version, platform_.appVersion)) return;
    changing([&] { newest_ = std::move(release); });
}

} // namespace quavel::account::updates
