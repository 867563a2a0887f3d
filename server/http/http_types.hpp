#pragma once
// What a route handler sees and returns, free of any HTTP library.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quavel::server {

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> pathParams;
    std::map<std::string, std::string> query;
    // Header names lower-cased.
    std::map<std::string, std::string> headers;
    std::string body;
    // The client's IP address as text.
    std::string peerAddress;

    std::optional<std::string> header(const std::string& lowerCaseName) const;
    std::optional<std::string> queryValue(const std::string& name) const;
    // The token of an "Authorization: Bearer …" header, empty when absent.
    std::string bearerToken() const;
    // True when Content-Type names application/json (parameters allowed).
    bool hasJsonContentType() const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static Response json(const nlohmann::json& value, int status = 200);
    static Response error(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object());
};

// The answer of a route whose work is too slow for the main loop (password
// hashing): `work` runs on a worker thread, touches nothing the loop owns,
// and returns the step that finishes the answer back on the loop.
struct OffLoop {
    using Finish = std::function<Response()>;
    std::function<Finish()> work;
};

// The answer of a route that waits, on the loop, for another service (an AI
// provider): `start` runs at once on the loop and calls `answer` exactly once,
// later and on the loop. The request stays paused meanwhile.
struct Awaited {
    using Answer = std::function<void(Response)>;
    std::function<void(Answer)> start;
};

// What a route handler gives back: an answer now, work to do off the loop,
// or an answer awaited on the loop.
class Reply {
public:
    Reply(Response response) : now_(std::move(response)) {} // NOLINT: a plain answer is a reply
    Reply(OffLoop later) : later_(std::move(later)) {}      // NOLINT: so is work for later
    Reply(Awaited awaited) : awaited_(std::move(awaited)) {} // NOLINT: and an answer awaited

    const Response* now() const { return now_ ? &*now_ : nullptr; }
    OffLoop& later() { return later_; }
    Awaited* awaited() { return awaited_.start ? &awaited_ : nullptr; }

private:
    std::optional<Response> now_;
    OffLoop later_;
    Awaited awaited_;
};

// Thrown by handlers and helpers; becomes {"error": message, ...extra}.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object())
        : std::runtime_error(message), status_(status), extra_(std::move(extra)) {}
    int status() const { return status_; }
    const nlohmann::json& extra() const { return extra_; }
    Response toResponse() const { return Response::error(status_, what(), extra_); }

private:
    int status_;
    nlohmann::json extra_;
};

} // namespace quavel::server
