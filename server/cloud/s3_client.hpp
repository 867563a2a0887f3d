#pragma once
// A small client for one bucket of an S3-compatible object store, on
// libcurl with its own request signing (AWS Signature V4) and path-style
// addresses {endpoint}/{bucket}/{key}. Every call blocks until the store
// answers or its time bound passes: call it off the main loop. Failures are
// thrown as S3Failure with the store's status and error code.
#include "cloud/s3_wire.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::server {

struct S3Limits {
    long connectTimeoutMs = 10'000;
    // A call without a body to move (HEAD, DELETE, the bucket check).
    long shortCallTimeoutMs = 30'000;
    // A download or upload: bounded as a whole, and given up sooner when
    // fewer than `slowBytesPerSecond` move for `slowSeconds`.
    long transferTimeoutMs = 10 * 60 * 1000;
    long slowBytesPerSecond = 4 * 1024;
    long slowSeconds = 30;
    // A larger object is not read into memory.
    std::size_t maxDownloadBytes = std::size_t{4096} * 1024 * 1024;
};

struct S3Config {
    std::string endpoint; // "https://host[:port][/path]"
    std::string bucket;
    std::string accessKeyId;
    std::string secretAccessKey;
    S3Limits limits;
};

struct S3ObjectInfo {
    std::string etag; // without quotes
    std::int64_t size = 0;
    std::int64_t lastModifiedMs = 0;
};

struct S3Object {
    S3ObjectInfo info;
    std::string bytes;
};

class S3Client {
public:
    explicit S3Client(S3Config config);

    const std::string& bucket() const { return config_.bucket; }
    // The object's own size, tag and time; nullopt when there is none (a
    // missing bucket is a failure, NoSuchBucket).
    std::optional<S3ObjectInfo> head(const std::string& key) const;
    std::optional<S3Object> get(const std::string& key) const;
    // Stores the bytes under `key`, replacing what was there; the new tag.
    std::string put(const std::string& key, std::string_view bytes) const;
    // Removing an object that is not there is no failure.
    void remove(const std::string& key) const;
    // Throws unless the bucket exists and these keys may reach it.
    void checkBucket() const;

private:
    S3Config config_;
};

} // namespace quavel::server
