#include "http/router.hpp"

#include <exception>
#include <sstream>

namespace quavel::server {

namespace {
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) segments.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) segments.push_back(std::move(current));
    return segments;
}

bool isParameter(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}
} // namespace

void Router::add(std::string method, std::string pattern, Handler handler, std::size_t maxBodyBytes) {
    routes_.push_back(Route{std::move(method), splitPath(pattern), std::move(handler), maxBodyBytes});
}

const Router::Route* Router::find(const std::string& method, const std::string& path, Request* request,
                                  bool* pathKnown) const {
    const auto segments = splitPath(path);
    for (const auto& route : routes_) {
        if (route.segments.size() != segments.size()) continue;
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i)
            matches = isParameter(route.segments[i]) || route.segments[i] == segments[i];
        if (!matches) continue;
        if (pathKnown) *pathKnown = true;
        if (route.method != method) continue;
        if (request) {
            for (std::size_t i = 0; i < segments.size(); ++i)
                if (isParameter(route.segments[i]))
                    request->pathParams[route.segments[i].substr(1, route.segments[i].size() - 2)] = segments[i];
        }
        return &route;
    }
    return nullptr;
}

std::size_t Router::bodyLimitFor(const std::string& method, const std::string& path) const {
    const Route* route = find(method, path, nullptr, nullptr);
    return route ? route->maxBodyBytes : kDefaultBodyLimit;
}

Response Router::dispatch(Request request, const std::function<void(const std::string&)>& logFailure) const {
    bool pathKnown = false;
    const Route* route = find(request.method, request.path, &request, &pathKnown);
    if (!route) return pathKnown ? Response::error(405, "Method not allowed") : Response::error(404, "Not found");
    try {
        return route->handler(request);
    } catch (const ApiError& error) {
        return error.toResponse();
    } catch (const std::exception& error) {
        logFailure(error.what());
        return Response::error(500, "Internal server error");
    }
}

} // namespace quavel::server
