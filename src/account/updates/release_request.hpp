#pragma once
// GET "/api/releases/latest" without a token, read into ReleaseInfo.
#include "account/updates/release_info.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quavel::account {
class ApiClient;
}

namespace quavel::account::updates {

// Either the release or why there is none: the network error, the status of
// a non-2xx answer, an answer that is not JSON or names no version.
struct ReleaseAnswer {
    std::optional<ReleaseInfo> release;
    std::string failure;
};

inline constexpr const char* kLatestReleasePath = "/api/releases/latest";

// `done` runs on the loop; the caller guards against having gone meanwhile.
void requestLatestRelease(ApiClient& api, std::function<void(ReleaseAnswer)> done);

} // namespace quavel::account::updates
