/*
 * Builds an HTTP request to an API path on the account server, carrying the given session token as
 * a bearer credential.
 */
#include "storage/server_access.hpp"

namespace quavel::storage {

platform::HttpRequest bearerRequest(const ServerAccess& server, std::string method, std::string_view path,
                                    const std::string& token) {
    platform::HttpRequest request;
    request.method = std::move(method);
    request.url = server.apiUrl(path);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    return request;
}

} // namespace quavel::storage
