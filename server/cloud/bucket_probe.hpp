#pragma once
// The console's storage test: whether the configured bucket can be reached
// and written with the stored keys. Blocking: run it off the main loop.
#include "cloud/s3_client.hpp"

#include <string>

namespace quavel::server {

struct BucketProbe {
    bool success = false;
    std::string message;
};

// Writes a small object, reads it back and deletes it. The message says
// which step failed and what the store answered.
BucketProbe probeBucket(const S3Config& config);

} // namespace quavel::server
