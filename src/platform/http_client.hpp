#pragma once
// HTTP client seam: one asynchronous request at a time per call, answered
// exactly once on the event loop with the response or a network error.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quavel::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Requests without a time limit of their own still end: nothing may hang forever.
inline constexpr std::chrono::milliseconds kDefaultHttpTimeout{60000};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers; // sent in this order
    std::optional<std::string> body;
    std::chrono::milliseconds timeout = kDefaultHttpTimeout;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }
    // First header of that name (case-insensitive), or none.
    std::optional<std::string> header(std::string_view name) const;
};

// Either a response (any status) or the reason the request could not be made
// (refused, unreachable, TLS failure, timed out).
struct HttpResult {
    std::optional<HttpResponse> response;
    std::string networkError;

    bool sent() const { return response.has_value(); }
};

class HttpClient {
public:
    using Done = std::function<void(HttpResult result)>;
    virtual ~HttpClient() = default;
    // `done` runs on the loop, never inside send() itself.
    virtual void send(HttpRequest request, Done done) = 0;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

inline std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return std::nullopt;
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace quavel::platform
