#pragma once
// How the storage layer reaches the account server: the HTTP seam, the
// service's address, and the session token held by the account client.
// Storage requests carry the bearer token themselves and read the statuses
// on their own (they are not subject to the shared 401/403 rules).
#include "platform/http_client.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace quavel::storage {

struct ServerAccess {
    platform::HttpClient& http;
    // The full address of an "/api/..." path.
    std::function<std::string(std::string_view path)> apiUrl;
    // The session token, or "" when signed out; may answer later.
    std::function<void(std::function<void(std::string token)>)> getToken;
};

// A request to `path` with "Authorization: Bearer <token>".
platform::HttpRequest bearerRequest(const ServerAccess& server, std::string method, std::string_view path,
                                    const std::string& token);

} // namespace quavel::storage
