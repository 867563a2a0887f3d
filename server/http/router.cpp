/*
 * Keeps routes in the order they were added and matches a path segment by segment; the first route
 * whose segments and method both match is used. dispatch runs the gate, then the JSON Content-Type
 * check, then the handler. It wraps awaited and off-loop replies so that failures thrown later
 * also end as JSON answers: an ApiError becomes its own answer, and any other std::exception is
 * logged and answered with a 500.
 */
#include "http/router.hpp"

#include <exception>

namespace quavel::server {

namespace {
// Empty segments are dropped, so "/a//b/" and "/a/b" both give {"a", "b"}, and "/" gives none.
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

// Both braces must enclose at least one character, so "{}" is an ordinary literal segment.
bool isParameter(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

bool carriesBody(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

// Runs one step of a handler and turns whatever it throws into an answer.
Response answerOf(const std::function<Response()>& step, const std::function<void(const std::string&)>& logFailure) {
    // An exception not derived from std::exception is not caught here and passes on to the caller.
    try {
        return step();
    } catch (const ApiError& error) {
        return error.toResponse();
    } catch (const std::exception& error) {
        logFailure(error.what());
        return Response::error(500, "Internal server error");
    }
}

// The same guard around work done off the loop: a failure on the worker is
// carried back and answered on the loop like any other.
OffLoop guarded(OffLoop later, std::function<void(const std::string&)> logFailure) {
    return OffLoop{[work = std::move(later.work), logFailure = std::move(logFailure)]() -> OffLoop::Finish {
        OffLoop::Finish finish;
        try {
            // An exception from work on the worker is stored and rethrown inside finish, so it is
            // answered on the loop through answerOf, like a failure of finish itself.
            finish = work();
        } catch (...) {
            finish = [failure = std::current_exception()]() -> Response { std::rethrow_exception(failure); };
        }
        return [finish = std::move(finish), logFailure] { return answerOf(finish, logFailure); };
    }};
}
// An awaited answer that fails to start is answered like any other failure.
Awaited guarded(Awaited awaited, std::function<void(const std::string&)> logFailure) {
    return Awaited{[start = std::move(awaited.start), logFailure = std::move(logFailure)](Awaited::Answer answer) {
        try {
            // Only exceptions that start throws before returning are caught; a failure reported
            // later must arrive through `answer`.
            start(answer);
        } catch (...) {
            answer(answerOf([failure = std::current_exception()]() -> Response { std::rethrow_exception(failure); },
                            logFailure));
        }
    }};
}
} // namespace

void Router::add(std::string method, std::string pattern, Handler handler, BodyRule body) {
    auto segments = splitPath(pattern);
    routes_.push_back(Route{std::move(method), std::move(pattern), std::move(segments), std::move(handler), body});
}

// pathKnown is set as soon as a route's segments match, whatever its method, which lets dispatch
// tell 405 from 404. A parameter segment matches any segment: "/api/data/{table}" against
// "/api/data/notes" sets pathParams["table"] to "notes". An earlier route of the same shape and
// method hides a later one.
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

// No Request is passed, so no parameters are filled. Without a matching route the default rule
// applies: a JSON body of at most 64 KiB.
BodyRule Router::bodyRuleFor(const std::string& method, const std::string& path) const {
    const Route* route = find(method, path, nullptr, nullptr);
    return route ? route->body : BodyRule{};
}

Reply Router::dispatch(Request request, const std::function<void(const std::string&)>& logFailure) const {
    bool pathKnown = false;
    const Route* route = find(request.method, request.path, &request, &pathKnown);
    // 405 when the path matches a route of another method, 404 when no route has that path.
    if (!route) return pathKnown ? Response::error(405, "Method not allowed") : Response::error(404, "Not found");
    try {
        // The gate receives the route's pattern, not the requested path.
        if (gate_)
            if (auto refused = gate_(route->pattern)) return std::move(*refused);
        // Only POST, PUT and PATCH on JSON routes need the header; other methods pass without a
        // Content-Type check.
        if (route->body.kind == BodyKind::Json && carriesBody(request.method) && !request.hasJsonContentType())
            return Response::error(415, "The request body must be JSON, sent with Content-Type: application/json");
        Reply reply = route->handler(request);
        if (reply.now()) return reply;
        if (Awaited* awaited = reply.awaited()) return guarded(std::move(*awaited), logFailure);
        return guarded(std::move(reply.later()), logFailure);
    } catch (...) {
        // Exceptions from the gate and from the handler are answered through the same path as
        // failures that come later.
        return answerOf([failure = std::current_exception()]() -> Response { std::rethrow_exception(failure); },
                        logFailure);
    }
}

} // namespace quavel::server
