#pragma once
// The settings screen's "Check Updates": one release request, answered as the
// result line. A check that could not be made says so; it never claims the
// program is up to date.
#include "account/api_config.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quavel::account {
class ApiClient;
}

namespace quavel::account::updates {

inline constexpr const char* kLatestVersionText = "You are running the latest version of Quavel.";
inline constexpr const char* kCheckFailedText =
    "Could not check for updates. Please check your connection and try again.";

struct UpdateCheckResult {
    bool newer = false;
    bool failed = false;
    std::optional<std::string> version;
    std::string message;
    std::optional<std::string> downloadUrl;
};
void to_json(nlohmann::json& j, const UpdateCheckResult& r);

// "New version v1.0.6 is available!" for "1.0.6" and "v1.0.6" alike.
std::string newVersionText(std::string_view version);

void checkForUpdate(ApiClient& api, const PlatformKinds& platform, std::function<void(UpdateCheckResult)> done);

} // namespace quavel::account::updates
