/*
 * Helpers that never touch the network: failure text, a plain string scan of the S3 XML error
 * body, path-style URLs with percent-encoded keys, ETag unquoting and HTTP date parsing through
 * curl_getdate. The error body is not parsed as XML. The scan finds the first <Error>, then the
 * first <Code> and <Message> after it.
 */
#include "cloud/s3_wire.hpp"

#include <curl/curl.h>

#include <array>
#include <cstdio>

namespace quavel::server {

namespace {
// Gives the fallback text, used only when an answer has neither a code nor a message.
std::string reasonOf(int status) {
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "access denied";
    case 404: return "not found";
    case 409: return "conflict";
    case 411: return "length required";
    case 413: return "too large";
    case 500: return "internal error";
    case 501: return "not implemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    default: return "unexpected answer";
    }
}

// Only these five named entities are decoded. A numeric one such as "&#38;", or a lone "&", is
// copied unchanged.
std::string decodedEntities(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, character] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += character;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The text of the first <tag>…</tag> inside the <Error> element.
std::string elementText(std::string_view xml, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    // No nesting is tracked: the first opening tag and the first closing tag after it bound the
    // text, and if either is missing the result is empty.
    const std::size_t start = xml.find(open);
    if (start == std::string_view::npos) return {};
    const std::size_t from = start + open.size();
    const std::size_t end = xml.find(close, from);
    if (end == std::string_view::npos) return {};
    return decodedEntities(xml.substr(from, end - from));
}

// These characters stay as they are in a key. Every other byte, including each byte of a
// multi-byte character, becomes "%XX", so a space gives "%20".
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::string withoutTrailingSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}
} // namespace

// what() carries the describeS3Failure text.
S3Failure::S3Failure(int status, std::string code, std::string serviceMessage)
    : std::runtime_error(describeS3Failure(status, code, serviceMessage)), status_(status), code_(std::move(code)),
      serviceMessage_(std::move(serviceMessage)) {}

std::string describeS3Failure(int status, std::string_view code, std::string_view serviceMessage) {
    if (status == 0) return "no answer: " + std::string(serviceMessage);
    std::string text = "HTTP " + std::to_string(status);
    // Example: status 404 with no code or message gives "HTTP 404 (not found)"; status 403 with
    // code AccessDenied and no message gives "HTTP 403 AccessDenied".
    if (code.empty() && serviceMessage.empty()) return text + " (" + reasonOf(status) + ")";
    if (!code.empty()) text += " " + std::string(code);
    if (!serviceMessage.empty()) text += ": " + std::string(serviceMessage);
    return text;
}

S3ErrorBody readS3ErrorBody(std::string_view xml) {
    const std::size_t error = xml.find("<Error>");
    if (error == std::string_view::npos) return {};
    // Dropping everything before <Error> keeps a Code or Message outside it from being picked.
    xml.remove_prefix(error);
    return {elementText(xml, "Code"), elementText(xml, "Message")};
}

std::string s3ObjectUrl(std::string_view endpoint, std::string_view bucket, std::string_view key) {
    std::string url = withoutTrailingSlashes(endpoint) + "/" + std::string(bucket);
    if (key.empty()) return url;
    url += '/';
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte) || c == '/') {
            url += c;
        } else {
            // Room for "%XX" and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    return url;
}

std::string unquotedEtag(std::string_view header) {
    if (header.substr(0, 2) == "W/") header.remove_prefix(2);
    // Example: W/"abc" gives abc, while a value that is a single quote mark stays as it is.
    if (header.size() >= 2 && header.front() == '"' && header.back() == '"') header = header.substr(1, header.size() - 2);
    return std::string(header);
}

std::optional<std::int64_t> httpDateMs(std::string_view header) {
    const std::string text(header);
    // The copy gives curl_getdate the zero-terminated text it needs; curl_getdate returns -1 when
    // the date cannot be read.
    const time_t seconds = curl_getdate(text.c_str(), nullptr);
    if (seconds < 0) return std::nullopt;
    return static_cast<std::int64_t>(seconds) * 1000;
}

} // namespace quavel::server
