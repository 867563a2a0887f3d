#pragma once
// tests/services/s3-server.mjs on a free loopback port: an S3-compatible
// store with one bucket in a temporary folder, accepting one key pair and
// checking every request's signature with it.
#include "node_service_process.hpp"

#include "cloud/s3_client.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace quavel::server::testing {

class S3StoreProcess {
public:
    // `https`: served with the test-only certificate of tests/services/certs,
    // which no system trusts.
    S3StoreProcess(std::string bucket, std::string accessKeyId, std::string secretAccessKey, bool https = false);
    S3StoreProcess(const S3StoreProcess&) = delete;
    S3StoreProcess& operator=(const S3StoreProcess&) = delete;
    ~S3StoreProcess();

    std::string endpoint() const {
        return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(process_->port());
    }
    const std::string& bucket() const { return bucket_; }
    const std::string& accessKeyId() const { return accessKeyId_; }
    const std::string& secretAccessKey() const { return secretAccessKey_; }
    // A client of the bucket with the store's own keys, for looking at what the server stored.
    S3Client client() const;
    // The keys of the objects in the bucket (read from the store's folder).
    std::vector<std::string> objectKeys() const;

private:
    std::string bucket_;
    std::string accessKeyId_;
    std::string secretAccessKey_;
    bool https_;
    std::filesystem::path folder_;
    std::unique_ptr<NodeServiceProcess> process_;
};

} // namespace quavel::server::testing
