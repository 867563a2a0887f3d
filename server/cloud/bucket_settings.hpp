#pragma once
// The object store the cloud copies go to, as the console sets it: the four
// R2 settings (account id, bucket, access key id and its secret). The bucket
// serves only when all four are there; they are read again for every request,
// since the operator may change them while the server runs.
#include "cloud/s3_client.hpp"
#include "settings/server_settings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server {

struct BucketSettings {
    std::string accountId;
    std::string bucketName;
    std::string accessKeyId;
    std::string secretAccessKey;
};

// The stored settings, blanks trimmed; the secret from the environment when set there.
BucketSettings storedBucketSettings(const ServerSettings& settings);

// The console's names of the settings still empty, in its order
// ("Account ID", "Bucket Name", "Access Key ID", "Secret Access Key").
std::vector<std::string> missingBucketSettings(const BucketSettings& settings);

// "R2 is not configured: missing Bucket Name, Secret Access Key."
std::string notConfiguredMessage(const std::vector<std::string>& missing);

// An endpoint given to the server (--s3-endpoint) made ready for use:
// http(s)://host[:port][/path] without a trailing slash. Throws
// std::invalid_argument with a sentence for anything else.
std::string checkedS3Endpoint(std::string_view endpoint);

// Where the requests go and with which keys: the given endpoint, else the
// account's own https://{account id}.r2.cloudflarestorage.com. nullopt while
// a setting is missing; std::invalid_argument (with a sentence naming the
// setting) for an account id or bucket name that cannot be put in an address.
std::optional<S3Config> bucketConfig(const BucketSettings& settings, const std::string& endpointOverride);

} // namespace quavel::server
