#pragma once
// The route table: method + path pattern ("/api/data/{table}") → handler,
// each with what its body holds and how large it may be.
#include "http/http_types.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

using Handler = std::function<Reply(const Request&)>;
// Asked before every route runs, with the route's pattern ("/api/data/{table}"):
// an answer given here is the request's answer and the handler never runs.
using Gate = std::function<std::optional<Response>(const std::string& pattern)>;

// Bodies of ordinary JSON requests; routes taking files state their own.
inline constexpr std::size_t kDefaultBodyLimit = 64 * 1024;

// What a route's request body holds. A JSON body must say so in its
// Content-Type: a web page can send text/plain (or no type) to a local server
// without the browser asking first, but never application/json.
enum class BodyKind { Json, Bytes, None };

struct BodyRule {
    BodyKind kind = BodyKind::Json;
    std::size_t maxBytes = kDefaultBodyLimit;
    // The 413 text for a body past the limit; a generic one when empty.
    std::string tooLargeText = {};
};

class Router {
public:
    void add(std::string method, std::string pattern, Handler handler, BodyRule body = {});
    // One gate for every route (such as maintenance); replaces an earlier one.
    void setGate(Gate gate) { gate_ = std::move(gate); }

    // The body rule for a request, before its body has been read. Unknown
    // paths get the default so a stray upload is still bounded.
    BodyRule bodyRuleFor(const std::string& method, const std::string& path) const;

    // Finds the route, fills the path parameters and runs the handler; every
    // failure, now or in work done off the loop, becomes a JSON error answer.
    Reply dispatch(Request request, const std::function<void(const std::string&)>& logFailure) const;

private:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;
        Handler handler;
        BodyRule body;
    };
    const Route* find(const std::string& method, const std::string& path, Request* request, bool* pathKnown) const;
    std::vector<Route> routes_;
    Gate gate_;
};

} // namespace quavel::server
