#pragma once
// The plain pieces of talking to an S3-compatible object store: object
// addresses, the service's XML error body, entity tags and how a failure
// reads. Nothing here touches the network.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quavel::server {

// A refused or failed object-store request. `status` is the service's HTTP
// status, 0 when no answer came; `code` and `serviceMessage` come from its
// XML error body when it sent one.
class S3Failure : public std::runtime_error {
public:
    S3Failure(int status, std::string code, std::string serviceMessage);
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::string& serviceMessage() const { return serviceMessage_; }

private:
    int status_;
    std::string code_;
    std::string serviceMessage_;
};

// "HTTP 403 SignatureDoesNotMatch: The request signature …", "HTTP 404 (not
// found)" for an answer without a body, or "no answer: <transport failure>".
std::string describeS3Failure(int status, std::string_view code, std::string_view serviceMessage);

struct S3ErrorBody {
    std::string code;
    std::string message;
};
// <Code> and <Message> of an S3 <Error> document, entities decoded; empty
// fields when the body holds none (HEAD answers have no body at all).
S3ErrorBody readS3ErrorBody(std::string_view xml);

// Path-style address of an object: {endpoint}/{bucket}/{key}, the key
// percent-encoded segment by segment (its slashes kept). An empty key gives
// the bucket's own address.
std::string s3ObjectUrl(std::string_view endpoint, std::string_view bucket, std::string_view key);

// An ETag header's value without the surrounding quotes (and without a weak "W/").
std::string unquotedEtag(std::string_view header);

// An HTTP date (Last-Modified) in milliseconds since 1970; nullopt when unreadable.
std::optional<std::int64_t> httpDateMs(std::string_view header);

} // namespace quavel::server
