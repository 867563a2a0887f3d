#pragma once
// The route table: method + path pattern ("/api/data/{table}") → handler,
// each with its own request body limit.
#include "http/http_types.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quavel::server {

using Handler = std::function<Response(const Request&)>;

// Bodies of ordinary JSON requests; routes taking files state their own.
inline constexpr std::size_t kDefaultBodyLimit = 64 * 1024;

class Router {
public:
    void add(std::string method, std::string pattern, Handler handler, std::size_t maxBodyBytes = kDefaultBodyLimit);

    // The body limit for a request, before its body has been read. Unknown
    // paths get the default so a stray upload is still bounded.
    std::size_t bodyLimitFor(const std::string& method, const std::string& path) const;

    // Finds the route, fills the path parameters and runs the handler; every
    // failure becomes a JSON error answer.
    Response dispatch(Request request, const std::function<void(const std::string&)>& logFailure) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
        std::size_t maxBodyBytes;
    };
    const Route* find(const std::string& method, const std::string& path, Request* request, bool* pathKnown) const;
    std::vector<Route> routes_;
};

} // namespace quavel::server
