#pragma once
// The background update check: asks the account server 2 s after start and
// every 4 hours, and keeps the notice the page shows. Dismissing hides the
// notice for the rest of the page's life; the dismissed version is remembered
// for this run of the program only, so a reloaded page offers a newer release
// but never that one, and a restart offers every newer release again.
#include "account/api_config.hpp"
#include "account/updates/release_info.hpp"
#include "platform/event_loop.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quavel::platform {
class Logger;
}

namespace quavel::account {
class ApiClient;
}

namespace quavel::account::updates {

inline constexpr std::chrono::milliseconds kFirstCheckDelay{2000};
inline constexpr std::chrono::milliseconds kCheckPeriod{std::chrono::hours(4)};

// What the page's notice shows.
struct UpdateNotice {
    std::string version; // as published
    std::string currentVersion;
    std::string platformName;
    std::optional<std::string> size;
    std::string downloadUrl;

    bool operator==(const UpdateNotice&) const = default;
};

// {notice: {...} | null}, the shape of "updates.state" and "updates.changed".
nlohmann::json updateStateJson(const std::optional<UpdateNotice>& notice);

class UpdateDetector {
public:
    // `platform` gives the running version and the platform's download.
    UpdateDetector(ApiClient& api, platform::EventLoop& loop, platform::Logger& logger, PlatformKinds platform);
    UpdateDetector(const UpdateDetector&) = delete;
    UpdateDetector& operator=(const UpdateDetector&) = delete;

    // Arms the first check and the periodic ones; timers end with the detector.
    void start();
    // The notice to show now, if any.
    std::optional<UpdateNotice> notice() const;
    // "Later" or the close control.
    void dismiss();
    // The page was loaded afresh: a release other than the dismissed one shows again.
    void pageReloaded();
    // Runs after every change of notice().
    void onNoticeChanged(std::function<void()> listener) { noticeChanged_ = std::move(listener); }

private:
    void check();
    void found(ReleaseInfo release);
    // Runs `change`, then tells the listener when the notice differs.
    template <typename Change>
    void changing(Change change);

    ApiClient& api_;
    platform::Logger& logger_;
    PlatformKinds platform_;
    platform::Timer firstCheck_;
    platform::RepeatingTimer periodicCheck_;
    // The latest newer release found.
    std::optional<ReleaseInfo> newest_;
    std::optional<std::string> dismissedVersion_;
    bool hiddenOnThisPage_ = false;
    std::function<void()> noticeChanged_;
    platform::LifeToken life_;
};

} // namespace quavel::account::updates
