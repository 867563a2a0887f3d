/*
 * Implements the Request helpers for headers and the query string, and the two builders that turn
 * a JSON value or an error message into a Response.
 */
#include "http/http_types.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::server {

// The name must already be lower-case, because onRequest stores header names lower-cased; a
// mixed-case lookup finds nothing.
std::optional<std::string> Request::header(const std::string& lowerCaseName) const {
    const auto found = headers.find(lowerCaseName);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
    const auto found = query.find(name);
    if (found == query.end()) return std::nullopt;
    return found->second;
}

// The scheme is matched case-insensitively, and the value must be longer than "bearer ", so
// "Bearer " on its own gives an empty token. Whitespace around the token is trimmed: "BEARER  abc
// " gives "abc", and "Bearer    " gives empty.
std::string Request::bearerToken() const {
    const auto value = header("authorization");
    if (!value) return {};
    constexpr std::string_view scheme = "bearer ";
    if (value->size() <= scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>((*value)[i])) != scheme[i]) return {};
    std::string token = value->substr(scheme.size());
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    token.erase(token.begin(), std::find_if(token.begin(), token.end(), notSpace));
    token.erase(std::find_if(token.rbegin(), token.rend(), notSpace).base(), token.end());
    return token;
}

// Parameters after ';' and surrounding spaces are dropped and case is ignored, so
// "Application/JSON; charset=utf-8" matches, while "application/json-patch+json" does not.
bool Request::hasJsonContentType() const {
    const auto value = header("content-type");
    if (!value) return false;
    std::string mediaType = value->substr(0, value->find(';'));
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    mediaType.erase(mediaType.begin(), std::find_if(mediaType.begin(), mediaType.end(), notSpace));
    mediaType.erase(std::find_if(mediaType.rbegin(), mediaType.rend(), notSpace).base(), mediaType.end());
    std::transform(mediaType.begin(), mediaType.end(), mediaType.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return mediaType == "application/json";
}

// Indent -1 dumps compact JSON on one line, and false leaves non-ASCII characters unescaped.
Response Response::json(const nlohmann::json& value, int status) {
    Response response;
    response.status = status;
    // Replacement keeps an answer well-formed even if stored text is not UTF-8.
    response.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

Response Response::error(int status, const std::string& message, nlohmann::json extra) {
    // An `extra` that is not an object is discarded, and "error" is written last, so it replaces
    // any "error" key that `extra` carried.
    nlohmann::json body = extra.is_object() ? std::move(extra) : nlohmann::json::object();
    body["error"] = message;
    return json(body, status);
}

} // namespace quavel::server
