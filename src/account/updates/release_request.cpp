#include "account/updates/release_request.hpp"

#include "account/api_client.hpp"

namespace quavel::account::updates {

namespace {

// A small answer: a server that has not answered in this time is as good as
// unreachable for a check the user waits on.
constexpr std::chrono::milliseconds kReleaseTimeout{20000};

ReleaseAnswer readAnswer(const platform::HttpResult& result) {
    if (!result.sent()) return {std::nullopt, result.networkError.empty() ? "no answer" : result.networkError};
    const auto& response = *result.response;
    if (!response.ok()) return {std::nullopt, "HTTP " + std::to_string(response.status)};
    const auto json = Json::parse(response.body, nullptr, false);
    if (json.is_discarded()) return {std::nullopt, "the answer is not JSON"};
    auto release = parseReleaseInfo(json);
    if (!release) return {std::nullopt, "the answer names no version"};
    return {std::move(release), {}};
}

} // namespace

void requestLatestRelease(ApiClient& api, std::function<void(ReleaseAnswer)> done) {
    ApiRequest request;
    request.timeout = kReleaseTimeout;
    api.sendWithoutToken(kLatestReleasePath, std::move(request),
                         [done = std::move(done)](platform::HttpResult result) { done(readAnswer(result)); });
}

} // namespace quavel::account::updates
