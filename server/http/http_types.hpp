#pragma once
// What a route handler sees and returns, free of any HTTP library.
#include <nlohmann/json.hpp>

#include <cstddef>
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

    std::optional<std::string> header(const std::string& lowerCaseName) const;
    std::optional<std::string> queryValue(const std::string& name) const;
    // The token of an "Authorization: Bearer …" header, empty when absent.
    std::string bearerToken() const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static Response json(const nlohmann::json& value, int status = 200);
    static Response error(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object());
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
