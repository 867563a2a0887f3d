#pragma once
// The accounts' cloud files as objects of an S3-compatible bucket, one per
// account under databases/<account id>.db. Size, tag and time are the
// object's own. Every call is a blocking request to the store: use it off
// the main loop. It holds nothing but its settings, so each request makes
// its own from the settings of that moment.
#include "cloud/cloud_store.hpp"
#include "cloud/s3_client.hpp"

#include <string>

namespace quavel::server {

// "databases/<account id>.db"
std::string cloudObjectKey(const std::string& accountId);

class BucketCloudStore final : public CloudStore {
public:
    explicit BucketCloudStore(S3Config config);

    std::optional<CloudFileInfo> info(const std::string& accountId) override;
    std::optional<CloudFile> read(const std::string& accountId) override;
    // The answer describes the stored object as the store reports it.
    CloudFileInfo write(const std::string& accountId, std::string_view bytes) override;
    void remove(const std::string& accountId) override;

private:
    S3Client client_;
};

} // namespace quavel::server
